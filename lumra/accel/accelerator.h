// The structure that answers the renderer's ray queries over the scene's
// shapes. The bounding hierarchy is one; the fast engine's kernel another.
#pragma once

#include "lumra/accel/hierarchy.h"
#include "lumra/scene/scene.h"

// What Accelerator::Walk shows of a structure, depth first and children in
// order: each node's box, then its children until Leave, and each primitive
// with the box the structure keeps for it.
class BoxVisitor {
  public:
    virtual ~BoxVisitor() = default;
    virtual void Enter(const double* slabMin, const double* slabMax) = 0;
    virtual void Leave() = 0;
    virtual void Reach(const Primitive* primitive, const double* slabMin,
                       const double* slabMax) = 0;
};

class Accelerator {
  public:
    virtual ~Accelerator() = default;
    // Builds over the records on scene.primitives, beside the list: the scene
    // is only read, and the structure lives in storage of its own, released
    // with the accelerator. The records must outlive it. Runs on the main
    // thread before rendering; ends the run with its own message when it
    // cannot.
    virtual void Build(const Scene& scene) = 0;
    // Returns 1 when a primitive other than `skip` is hit at a distance
    // strictly below `limit`, with `hit` filled from the nearest such hit;
    // 0 otherwise (`hit` may then be anything). The hit primitive may be a
    // record built in the hit's room (a compact face of the fast engine).
    virtual int Nearest(const Ray& ray, double limit, FaceHit& hit,
                        const Primitive* skip) const = 0;
    // Nearest for rays[0..count-1] (count at most kBatchRays), each with its
    // own hit and found[i] its answer; the hits are the ones Nearest gives,
    // ray by ray. Meant for rays aimed together (a camera row's), which a
    // structure may trace as a packet; by default it is Nearest on each ray
    // in turn.
    static constexpr int kBatchRays = 8;
    virtual void NearestBatch(const Ray* rays, int count, double limit, FaceHit* hits, int* found,
                              const Primitive* skip) const {
        for (int i = 0; i < count; ++i) found[i] = Nearest(rays[i], limit, hits[i], skip);
    }
    // Returns 1 when any primitive other than `skip` is hit at a distance
    // strictly below `limit` (shadow rays).
    virtual int Any(const Ray& ray, double limit, const Primitive* skip) const = 0;
    // Any for rays[0..count-1] (count at most kBatchRays), each with its own
    // limit and primitive to skip, answers[i] its answer; by default Any on
    // each ray in turn.
    virtual void AnyBatch(const Ray* rays, const double* limits, const Primitive* const* skips,
                          int count, int* answers) const {
        for (int i = 0; i < count; ++i) answers[i] = Any(rays[i], limits[i], skips[i]);
    }
    // Whether AnyBatch traces its rays together, so that gathering them
    // pays.
    virtual bool BatchesAny() const { return false; }
    // Shows the built structure's boxes to `visitor`, for checks and tools;
    // returns false, showing nothing, when the structure keeps none it can
    // show.
    virtual bool Walk(BoxVisitor& visitor) const {
        (void)visitor;
        return false;
    }
};

// The bounding hierarchy behind the interface: Hierarchy and FindNearest.
// Its any-hit is FindNearest itself, so that every ray keeps the queue's rule
// and its fatal ends. Build may be called again; each build replaces the
// last.
class HierarchyAccelerator final : public Accelerator {
  public:
    constexpr HierarchyAccelerator() = default;
    void Build(const Scene& scene) override;
    int Nearest(const Ray& ray, double limit, FaceHit& hit, const Primitive* skip) const override;
    int Any(const Ray& ray, double limit, const Primitive* skip) const override;
    bool Walk(BoxVisitor& visitor) const override;

    const Hierarchy& Tree() const { return tree_; }

  private:
    Hierarchy tree_;
};
