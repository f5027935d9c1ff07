// Steps shared by the constructors of every shape.
#include "lumra/primitives/shapes.h"

void RegisterPrimitive(Primitive* primitive, int type, IntersectFn intersect, NormalFn normal,
                       PrintFn print) {
    primitive->type = type;
    RegisterKind(type, intersect, normal, print);
    primitive->surface = BlankSurface();
    ListPush(scene.primitives, primitive);
    scene.primitiveCount += 1;
}

void ProjectionAxes(const Vector3& n, int& axisU, int& axisV) {
    double ax = std::fabs(n.x);
    double ay = std::fabs(n.y);
    double az = std::fabs(n.z);
    if (ax >= ay && ax >= az) {
        axisU = 1;
        axisV = 2;
    } else if (ay >= ax && ay >= az) {
        axisU = 0;
        axisV = 2;
    } else {
        axisU = 0;
        axisV = 1;
    }
}

int ProjectEdges(const Vector3* vertices, int count, int axisU, int axisV, ProjectedEdge* edges) {
    int kept = 0;
    for (int j = 0; j < count; ++j) {
        const Vector3& vj = vertices[j];
        const Vector3& vk = vertices[(j + 1) % count];
        ProjectedEdge e;
        e.ju = Coordinate(vj, axisU);
        e.jv = Coordinate(vj, axisV);
        e.ku = Coordinate(vk, axisU);
        e.kv = Coordinate(vk, axisV);
        // An edge of constant v never straddles the line through the point.
        if (e.jv == e.kv) continue;
        // A vertical edge (equal u) gets an infinite slope; the crossing test
        // never reaches it, since both its ends lie on the same side in u.
        e.slope = (e.kv - e.jv) / (e.ku - e.ju);
        e.negInvSlope = -1 / e.slope;
        edges[kept++] = e;
    }
    return kept;
}
