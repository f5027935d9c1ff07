// One-sided infinite plane n . P = offset, seen from the side n points away
// from: only rays travelling along n hit it.
#include <cstdio>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

Primitive* NewPlane(Scene& scene, const Vector3& normal, double offset) {
    Plane* p = AllocRecord<Plane>(scene);
    if (p == nullptr) return nullptr;
    p->planeNormal = normal;
    Normalize(p->planeNormal);
    p->planeOffset = -offset;
    for (int i = 0; i < 3; ++i) {
        p->slabMin[i] = -kUnbounded;
        p->slabMax[i] = kUnbounded;
    }
    RegisterPrimitive(scene, p, kPlane, PlaneIntersect, PlaneNormal, PlanePrint, PlaneCoordinates);
    return p;
}

int PlaneIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Plane* p = static_cast<const Plane*>(primitive);
    const Vector3& n = p->planeNormal;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    hit.entering = 0;
    double dn = d.x * n.x + d.y * n.y + d.z * n.z;
    // Written so that a plane without a normal (non-numbers) is never hit.
    if (!(dn >= kSurfaceTolerance)) return 0;
    double t = -(n.x * o.x + n.y * o.y + n.z * o.z + p->planeOffset) / dn;
    // Every distance from 0 up counts for the plane.
    if (!(t >= 0)) return 0;
    hit.distance = t;
    hit.entering = 1;
    hit.primitive = primitive;
    return 1;
}

Vector3 PlaneNormal(const Primitive* primitive, const Vector3&, const Scene&) {
    return static_cast<const Plane*>(primitive)->planeNormal;
}

void PlanePrint(const Primitive* primitive, std::FILE* out) {
    const Plane* p = static_cast<const Plane*>(primitive);
    std::fprintf(out, "Plane: Nx = %g, Ny = %g, Nz = %g, D = %g\n", p->planeNormal.x,
                 p->planeNormal.y, p->planeNormal.z, p->planeOffset);
}

void PlaneCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    PlanarCoordinates(static_cast<const Plane*>(primitive)->planeNormal, point, u, v);
}
