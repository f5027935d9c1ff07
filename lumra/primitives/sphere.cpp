// Sphere: center and radius.
#include <cstdio>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

Primitive* NewSphere(Scene& scene, const Vector3& center, double radius) {
    Sphere* s = AllocRecord<Sphere>(scene);
    if (s == nullptr) return nullptr;
    s->center = center;
    s->radius = radius;
    s->radiusSquared = radius * radius;
    double extent = std::fabs(radius);
    for (int i = 0; i < 3; ++i) {
        double p = Dot(center, scene.SlabNormals[i]);
        s->slabMin[i] = p - extent;
        s->slabMax[i] = p + extent;
    }
    RegisterPrimitive(scene, s, kSphere, SphereIntersect, SphereNormal, SpherePrint,
                      SphereCoordinates);
    return s;
}

int SphereIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Sphere* s = static_cast<const Sphere*>(primitive);
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    double lx = s->center.x - o.x;
    double ly = s->center.y - o.y;
    double lz = s->center.z - o.z;
    double b = lx * d.x + ly * d.y + lz * d.z;
    double c = lx * lx + ly * ly + lz * lz;
    double delta = b * b - c + s->radiusSquared;
    if (!(delta >= 0)) return 0;
    double root = std::sqrt(delta);
    double t = b - root;
    if (!(t >= kSurfaceTolerance)) {
        t = b + root;
        if (!(t >= kSurfaceTolerance)) return 0;
    }
    hit.distance = t;
    hit.entering = c > s->radiusSquared + kSurfaceTolerance ? 1 : 0;
    hit.primitive = primitive;
    return 1;
}

namespace {

Vector3 Outward(const Primitive* primitive, const Vector3& point) {
    const Sphere* s = static_cast<const Sphere*>(primitive);
    Vector3 n = Sub(point, s->center);
    Normalize(n);
    return n;
}

}  // namespace

Vector3 SphereNormal(const Primitive* primitive, const Vector3& point, const Scene&) {
    return Outward(primitive, point);
}

// Longitude and latitude about the z axis (the up axis of the examples
// and of converted models): u turns once around it from the -x side
// (u = 0) through -y, +x (u = 0.5) and +y; v runs from 0 at the bottom pole
// to 1 at the top.
void SphereCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    const Vector3 d = Outward(primitive, point);
    u = 0.5 + std::atan2(d.y, d.x) / (2 * M_PI);
    const double z = d.z < -1 ? -1 : (d.z > 1 ? 1 : d.z);
    v = 1 - std::acos(z) / M_PI;
}

void SpherePrint(const Primitive* primitive, std::FILE* out) {
    const Sphere* s = static_cast<const Sphere*>(primitive);
    std::fprintf(out, "Sphere: Cx = %g, Cy = %g, Cz = %g, R = %g\n", s->center.x, s->center.y,
                 s->center.z, s->radius);
}
