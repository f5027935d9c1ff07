// Plane polygon of any number of vertices, convex or not, two-sided. Its
// plane and projection come from the first three vertices.
#include <cstdio>
#include <cstdlib>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

Primitive* NewPolygon(Scene& scene, Vector3* vertices, int count) {
    if (count < 0) count = 0;
    // The projected edges live behind the record, so the polygon is released
    // with the record itself.
    std::size_t size = sizeof(Polygon) + static_cast<std::size_t>(count) * sizeof(ProjectedEdge);
    Polygon* p = static_cast<Polygon*>(AllocRecordBytes(scene, size));
    // On failure the array stays with the caller.
    if (p == nullptr) return nullptr;
    ProjectedEdge* edges = reinterpret_cast<ProjectedEdge*>(p + 1);
    p->edges = edges;

    const Vector3* v = vertices;
    if (count >= 3) {
        p->faceNormal = Cross(Sub(v[0], v[1]), Sub(v[2], v[1]));
        Normalize(p->faceNormal);
        p->planeOffset = -Dot(p->faceNormal, v[0]);
    } else {
        // Fewer than three vertices: no plane; a zero normal is never hit.
        p->faceNormal = {0, 0, 0};
        p->planeOffset = 0;
    }
    ProjectionAxes(p->faceNormal, p->axisU, p->axisV);
    p->edgeCount = ProjectEdges(v, count, p->axisU, p->axisV, edges);

    for (int i = 0; i < 3; ++i) {
        p->slabMin[i] = kUnbounded;
        p->slabMax[i] = -kUnbounded;
    }
    for (int j = 0; j < count; ++j) {
        for (int i = 0; i < 3; ++i) {
            double c = Coordinate(v[j], i);
            if (c < p->slabMin[i]) p->slabMin[i] = c;
            if (c > p->slabMax[i]) p->slabMax[i] = c;
        }
    }
    std::free(vertices);
    RegisterPrimitive(scene, p, kPolygon, PolygonIntersect, PolygonNormal, PolygonPrint,
                      FaceCoordinates);
    return p;
}

int PolygonIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Polygon* p = static_cast<const Polygon*>(primitive);
    const Vector3& n = p->faceNormal;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    hit.entering = 0;
    double dn = n.x * d.x + n.y * d.y + n.z * d.z;
    // Also rejects non-numbers (first three vertices on one line).
    if (!(std::fabs(dn) >= kSurfaceTolerance)) return 0;
    double t = -(n.x * o.x + n.y * o.y + n.z * o.z + p->planeOffset) / dn;
    if (!(t >= kSurfaceTolerance)) return 0;
    Vector3 point = {o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
    if (!CrossingParity(p->edges, p->edgeCount, Coordinate(point, p->axisU),
                        Coordinate(point, p->axisV)))
        return 0;
    hit.distance = t;
    hit.entering = 1;
    hit.primitive = primitive;
    return 1;
}

Vector3 PolygonNormal(const Primitive* primitive, const Vector3&, const Scene&) {
    // Polygons and triangles both keep their face normal in FlatFace.
    return static_cast<const FlatFace*>(primitive)->faceNormal;
}

void PolygonPrint(const Primitive*, std::FILE* out) { std::fputs("polygon\n", out); }

void FaceCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    PlanarCoordinates(static_cast<const FlatFace*>(primitive)->faceNormal, point, u, v);
}
