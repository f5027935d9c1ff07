// The structure that answers the renderer's ray queries over the scene's
// shapes. The bounding hierarchy is one; the fast engine's kernel another.
#pragma once

#include "lumra/scene/scene.h"

class Accelerator {
  public:
    virtual ~Accelerator() = default;
    // Builds over scene.primitives. Runs once, on the main thread, before
    // rendering; ends the run with its own message when it cannot.
    virtual void Build() = 0;
    // Returns 1 when a primitive other than `skip` is hit at a distance
    // strictly below `limit`, with `hit` filled from the nearest such hit;
    // 0 otherwise (`hit` may then be anything).
    virtual int Nearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) const = 0;
    // Returns 1 when any primitive other than `skip` is hit at a distance
    // strictly below `limit` (shadow rays).
    virtual int Any(const Ray& ray, double limit, const Primitive* skip) const = 0;
};

// The bounding hierarchy behind the interface: BuildHierarchy and
// FindNearest. Its any-hit is FindNearest itself, so that every ray keeps
// the queue's rule and its fatal ends.
class HierarchyAccelerator final : public Accelerator {
  public:
    constexpr HierarchyAccelerator() = default;
    void Build() override;
    int Nearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) const override;
    int Any(const Ray& ray, double limit, const Primitive* skip) const override;
};
