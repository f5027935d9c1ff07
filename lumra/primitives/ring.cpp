// Ring (and disc, inner radius 0): the flat area between two circles around
// a center, two-sided.
#include <algorithm>
#include <cstdio>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

Primitive* NewRing(Scene& scene, const Vector3& center, const Vector3& normal, double innerRadius,
                   double outerRadius) {
    Ring* r = AllocRecord<Ring>(scene);
    if (r == nullptr) return nullptr;
    r->center = center;
    r->ringNormal = normal;
    Normalize(r->ringNormal);
    r->planeOffset = -Dot(r->ringNormal, center);
    r->innerSquared = innerRadius * innerRadius;
    r->outerSquared = outerRadius * outerRadius;
    // Exact box of the outer circle. A ring without a normal (never hit)
    // gets the box of a sphere around it so that the box stays a number.
    bool hasNormal = IsFinite(r->ringNormal);
    double re = std::fabs(outerRadius);
    for (int i = 0; i < 3; ++i) {
        const Vector3& ni = scene.SlabNormals[i];
        double nn = Dot(r->ringNormal, ni);
        double s = hasNormal ? std::sqrt(std::max(0.0, 1 - nn * nn)) : 1.0;
        double ci = Dot(center, ni);
        r->slabMin[i] = ci - re * s;
        r->slabMax[i] = ci + re * s;
    }
    RegisterPrimitive(scene, r, kRing, RingIntersect, RingNormal, RingPrint, RingCoordinates);
    return r;
}

int RingIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Ring* r = static_cast<const Ring*>(primitive);
    const Vector3& n = r->ringNormal;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    hit.entering = 0;
    double dn = d.x * n.x + d.y * n.y + d.z * n.z;
    if (dn == 0) return 0;
    double t = -(n.x * o.x + n.y * o.y + n.z * o.z + r->planeOffset) / dn;
    // Also rejects non-numbers (a ring without a normal).
    if (!(t >= kSurfaceTolerance)) return 0;
    double qx = r->center.x - (o.x + t * d.x);
    double qy = r->center.y - (o.y + t * d.y);
    double qz = r->center.z - (o.z + t * d.z);
    double q = qx * qx + qy * qy + qz * qz;
    if (q > r->outerSquared || q < r->innerSquared) return 0;
    hit.distance = t;
    hit.entering = 1;
    hit.primitive = primitive;
    return 1;
}

Vector3 RingNormal(const Primitive* primitive, const Vector3&, const Scene&) {
    return static_cast<const Ring*>(primitive)->ringNormal;
}

void RingPrint(const Primitive* primitive, std::FILE* out) {
    const Ring* r = static_cast<const Ring*>(primitive);
    std::fprintf(out, "Ring: Nx = %g, Ny = %g, Nz = %g\n Cx = %g, Cy = %g, Cz = %g\n",
                 r->ringNormal.x, r->ringNormal.y, r->ringNormal.z, r->center.x, r->center.y,
                 r->center.z);
}

void RingCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    PlanarCoordinates(static_cast<const Ring*>(primitive)->ringNormal, point, u, v);
}
