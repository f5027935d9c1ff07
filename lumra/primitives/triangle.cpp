// Flat triangle, two-sided; the polygon's crossing count over three edges.
#include <cstdio>
#include <cstdlib>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

namespace {
// Extents of a three-vertex face, widened by the tolerance so that a face
// lying in a coordinate plane still has a box of some thickness.
// The smallest and largest of three coordinates, starting from the
// unbounded extents; a coordinate that is not a number fails both
// comparisons and is passed over. Written as selections, which compile to
// min/max instructions.
inline void CornerRange(double a, double b, double c, double& low, double& high) {
    double lo = kUnbounded;
    double hi = -kUnbounded;
    lo = a < lo ? a : lo;
    hi = a > hi ? a : hi;
    lo = b < lo ? b : lo;
    hi = b > hi ? b : hi;
    lo = c < lo ? c : lo;
    hi = c > hi ? c : hi;
    low = lo - kSurfaceTolerance;
    high = hi + kSurfaceTolerance;
}

void FaceExtents(Primitive* record, const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    CornerRange(v0.x, v1.x, v2.x, record->slabMin[0], record->slabMax[0]);
    CornerRange(v0.y, v1.y, v2.y, record->slabMin[1], record->slabMax[1]);
    CornerRange(v0.z, v1.z, v2.z, record->slabMin[2], record->slabMax[2]);
}
}  // namespace

void TriangleExtents(Primitive* record, const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    FaceExtents(record, v0, v1, v2);
}

void SetTriangleGeometry(Triangle* tr, const Vector3 v[3]) {
    tr->faceNormal = Cross(Sub(v[0], v[1]), Sub(v[2], v[1]));
    Normalize(tr->faceNormal);
    tr->planeOffset = -Dot(tr->faceNormal, v[0]);
    ProjectionAxes(tr->faceNormal, tr->axisU, tr->axisV);
    tr->edgeCount = ProjectEdges(v, 3, tr->axisU, tr->axisV, tr->edgeStore);
    tr->edges = tr->edgeStore;
}

void SetTexturedTriangleGeometry(TexturedTriangle* tr, const Vector3 v[3], const double uv[6]) {
    tr->corner0 = v[0];
    tr->edge1 = Sub(v[1], v[0]);
    tr->edge2 = Sub(v[2], v[0]);
    SetCornerCoordinates(tr->corners, uv);
    SetTriangleGeometry(tr, v);
}

Primitive* NewTriangle(Scene& scene, Vector3* vertices) {
    Triangle* tr = AllocRecord<Triangle>(scene);
    // On failure the array stays with the caller.
    if (tr == nullptr) return nullptr;
    SetTriangleGeometry(tr, vertices);
    FaceExtents(tr, vertices[0], vertices[1], vertices[2]);
    std::free(vertices);
    RegisterPrimitive(scene, tr, kTriangle, TriangleIntersect, PolygonNormal, TrianglePrint,
                      FaceCoordinates);
    return tr;
}

Primitive* NewTexturedTriangle(Scene& scene, Vector3* vertices, const double uv[6]) {
    TexturedTriangle* tr = AllocRecord<TexturedTriangle>(scene);
    if (tr == nullptr) return nullptr;
    SetTexturedTriangleGeometry(tr, vertices, uv);
    FaceExtents(tr, vertices[0], vertices[1], vertices[2]);
    std::free(vertices);
    RegisterPrimitive(scene, tr, kTexturedTriangle, TriangleIntersect, PolygonNormal, TrianglePrint,
                      TexturedTriangleCoordinates);
    return tr;
}

// The point's weights of V1 and V2 from the projections on the two edges.
void TexturedTriangleCoordinates(const Primitive* primitive, const Vector3& point, double& u,
                                 double& v) {
    const TexturedTriangle* tr = static_cast<const TexturedTriangle*>(primitive);
    const Vector3 q = Sub(point, tr->corner0);
    const double d11 = Dot(tr->edge1, tr->edge1);
    const double d12 = Dot(tr->edge1, tr->edge2);
    const double d22 = Dot(tr->edge2, tr->edge2);
    const double q1 = Dot(q, tr->edge1);
    const double q2 = Dot(q, tr->edge2);
    const double det = d11 * d22 - d12 * d12;
    const double w1 = (d22 * q1 - d12 * q2) / det;
    const double w2 = (d11 * q2 - d12 * q1) / det;
    InterpolateCorners(tr->corners, w1, w2, u, v);
}

int TriangleIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Triangle* tr = static_cast<const Triangle*>(primitive);
    const Vector3& n = tr->faceNormal;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    hit.entering = 0;
    double dn = d.x * n.x + d.y * n.y + d.z * n.z;
    // Also rejects non-numbers (vertices on one line).
    if (!(std::fabs(dn) >= kSurfaceTolerance)) return 0;
    double t = (n.x * o.x + n.y * o.y + n.z * o.z + tr->planeOffset) * (-1 / dn);
    if (!(t >= kSurfaceTolerance)) return 0;
    Vector3 point = {o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
    if (!CrossingParity(tr->edges, tr->edgeCount, Coordinate(point, tr->axisU),
                        Coordinate(point, tr->axisV)))
        return 0;
    hit.distance = t;
    hit.entering = 1;
    hit.primitive = primitive;
    return 1;
}

void TrianglePrint(const Primitive*, std::FILE* out) { std::fputs("triangle\n", out); }
