#include "lumra/accel/accelerator.h"

#include "lumra/accel/hierarchy.h"
#include "lumra/accel/traversal.h"

void HierarchyAccelerator::Build() { BuildHierarchy(); }

int HierarchyAccelerator::Nearest(const Ray& ray, double limit, Hit& hit,
                                  const Primitive* skip) const {
    return FindNearest(ray, limit, hit, skip);
}

int HierarchyAccelerator::Any(const Ray& ray, double limit, const Primitive* skip) const {
    Hit hit;
    return FindNearest(ray, limit, hit, skip);
}
