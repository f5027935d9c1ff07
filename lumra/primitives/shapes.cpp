// Steps shared by the constructors of every shape.
#include "lumra/primitives/shapes.h"

void RegisterPrimitive(Scene& scene, Primitive* primitive, int type, IntersectFn intersect,
                       NormalFn normal, PrintFn print, CoordinatesFn coordinates) {
    primitive->type = type;
    RegisterKind(type, intersect, normal, print, coordinates);
    primitive->surface = BlankSurface();
    ListPush(scene.primitives, primitive);
    scene.primitiveCount += 1;
}

void PlanarCoordinates(const Vector3& normal, const Vector3& point, double& u, double& v) {
    const double ax = std::fabs(normal.x);
    const double ay = std::fabs(normal.y);
    const double az = std::fabs(normal.z);
    const bool alongX = ax >= ay && ax >= az;
    const bool alongY = !alongX && ay >= az;
    u = alongX ? point.z : point.x;
    v = alongY ? point.z : point.y;
}

void SetCornerCoordinates(CornerCoordinates& corners, const double uv[6]) {
    for (int k = 0; k < 3; ++k) {
        corners.uv[k][0] = uv[2 * k];
        corners.uv[k][1] = uv[2 * k + 1];
    }
}

void InterpolateCorners(const CornerCoordinates& corners, double w1, double w2, double& u,
                        double& v) {
    const double w0 = 1 - w1 - w2;
    const auto& c = corners.uv;
    u = w0 * c[0][0] + w1 * c[1][0] + w2 * c[2][0];
    v = w0 * c[0][1] + w1 * c[1][1] + w2 * c[2][1];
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
