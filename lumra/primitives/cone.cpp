// Finite open cone between a base circle and a cap circle; a cylinder is a
// cone with equal radii. The end circles are not closed.
#include <algorithm>
#include <cstdio>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

Primitive* NewCone(Scene& scene, const Vector3& base, double base_radius, const Vector3& cap,
                   double cap_radius) {
    Cone* c = AllocRecord<Cone>(scene);
    if (c == nullptr) return nullptr;
    c->base = base;
    c->base_radius = base_radius;
    c->cap = cap;
    c->cap_radius = cap_radius;
    Vector3 a = Sub(cap, base);
    c->length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    Normalize(a);
    c->axis = a;
    c->slope = (cap_radius - base_radius) / c->length;
    c->baseOffset = -Dot(a, base);
    c->slopeSquared = c->slope * c->slope;
    c->slopeBaseRadius = c->slope * base_radius;

    const Vector3 zAxis = {0, 0, 1};
    Vector3 w = zAxis;
    if (1 - std::fabs(Dot(a, zAxis)) < kSurfaceTolerance) w = {0, 1, 0};
    Vector3 u = Cross(a, w);
    Normalize(u);
    c->crossU = u;
    c->crossV = Cross(u, a);

    double hb = Dot(a, base);
    double ht = Dot(a, cap);
    c->heightMin = hb;
    c->heightMax = ht;
    if (ht < hb) std::swap(c->heightMin, c->heightMax);

    // Exact box of the two end circles. When base and cap coincide there is
    // no axis (non-numbers, the cone is never hit); the box then covers the
    // larger circle in every direction so that it stays a number.
    bool hasAxis = IsFinite(a);
    double r0 = std::fabs(base_radius);
    double r1 = std::fabs(cap_radius);
    for (int i = 0; i < 3; ++i) {
        const Vector3& ni = scene.SlabNormals[i];
        double an = Dot(a, ni);
        double s = hasAxis ? std::sqrt(std::max(0.0, 1 - an * an)) : 1.0;
        double bi = Dot(base, ni);
        double ti = Dot(cap, ni);
        c->slabMin[i] = bi - r0 * s;
        c->slabMax[i] = bi + r0 * s;
        if (ti - r1 * s < c->slabMin[i]) c->slabMin[i] = ti - r1 * s;
        if (ti + r1 * s > c->slabMax[i]) c->slabMax[i] = ti + r1 * s;
    }
    RegisterPrimitive(scene, c, kCone, ConeIntersect, ConeNormal, ConePrint, ConeCoordinates);
    return c;
}

namespace {
// True when the point at distance t lies between the two end planes.
// False for non-numbers.
inline bool WithinHeight(const Cone* c, const Vector3& o, const Vector3& d, double t) {
    const Vector3& a = c->axis;
    double h = a.x * (o.x + t * d.x) + a.y * (o.y + t * d.y) + a.z * (o.z + t * d.z);
    return c->heightMin <= h && h <= c->heightMax;
}
}  // namespace

int ConeIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Cone* c = static_cast<const Cone*>(primitive);
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    Vector3 q = Sub(o, c->base);
    double qu = Dot(q, c->crossU);
    double qv = Dot(q, c->crossV);
    double qa = Dot(q, c->axis);
    double du = Dot(d, c->crossU);
    double dv = Dot(d, c->crossV);
    double da = Dot(d, c->axis);
    double k2 = c->slopeSquared;
    double a = du * du + dv * dv - k2 * da * da;
    double bq = 2 * (du * qu + dv * qv - k2 * da * qa - c->slopeBaseRadius * da);
    double rq = c->base_radius + c->slope * qa;
    double cq = qu * qu + qv * qv - rq * rq;
    double t;
    if (a == 0) {
        t = -cq / bq;
    } else {
        double delta = bq * bq - 4 * a * cq;
        // Non-numbers (a cone without an axis) fail here and below.
        if (!(delta >= 0)) return 0;
        double root = std::sqrt(delta);
        double t1 = (-bq - root) / (2 * a);
        double t2 = (-bq + root) / (2 * a);
        if (t1 < 0 && t2 < 0) return 0;
        double tNear = t1 < t2 ? t1 : t2;
        double tFar = t1 < t2 ? t2 : t1;
        if (tNear > kSurfaceTolerance && WithinHeight(c, o, d, tNear)) {
            hit.distance = tNear;
            hit.entering = 0;
            hit.primitive = primitive;
            return 1;
        }
        t = tFar;
    }
    if (!(t > kSurfaceTolerance) || !WithinHeight(c, o, d, t)) return 0;
    hit.distance = t;
    hit.entering = 0;  // a cone always reports a leaving hit
    hit.primitive = primitive;
    return 1;
}

Vector3 ConeNormal(const Primitive* primitive, const Vector3& point, const Scene&) {
    const Cone* c = static_cast<const Cone*>(primitive);
    const Vector3& a = c->axis;
    double h = Dot(a, point) + c->baseOffset;
    Vector3 r = {point.x - h * a.x - c->base.x, point.y - h * a.y - c->base.y,
                 point.z - h * a.z - c->base.z};
    // At the apex (radius 0) there is no radial direction: the normal is
    // then along the axis.
    double rr = r.x * r.x + r.y * r.y + r.z * r.z;
    if (rr > 0) {
        Normalize(r);
    } else {
        r = {0, 0, 0};
    }
    const double k = c->slope;
    Vector3 n = {r.x - k * a.x, r.y - k * a.y, r.z - k * a.z};
    if (n.x == 0 && n.y == 0 && n.z == 0) return a;
    Normalize(n);
    return n;
}

void ConePrint(const Primitive* primitive, std::FILE* out) {
    const Cone* c = static_cast<const Cone*>(primitive);
    std::fprintf(out, "Cone: %g %g %g %g %g %g %g %g\n", c->base.x, c->base.y, c->base.z,
                 c->base_radius, c->cap.x, c->cap.y, c->cap.z, c->cap_radius);
}

// Around and along the axis: u turns once around it, starting from crossU
// towards crossV; v is 0 at the base circle and 1 at the cap circle.
void ConeCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    const Cone* c = static_cast<const Cone*>(primitive);
    const Vector3 q = Sub(point, c->base);
    u = 0.5 + std::atan2(-Dot(q, c->crossV), -Dot(q, c->crossU)) / (2 * M_PI);
    v = Dot(q, c->axis) / c->length;
}
