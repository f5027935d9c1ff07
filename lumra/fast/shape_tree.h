// The fast engine's own hierarchy over the shapes it decides with their own
// tests: a tree of eight boxes a node, built by the surface area heuristic.
// The boxes are single precision, rounded outward, and the walk's slab test
// widens its crossings by more than its rounding can take away, so that
// every box the exact engine's double-precision test crosses is crossed
// here too. A crossed box of a primitive calls its Intersect straight from
// the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/records.h"

constexpr int kTreeLanes = 8;

// One node: its children's boxes, child k in lane k, [0] the low and [1]
// the high bound, and each child's reference: the record, or a child node
// tagged with the low bit, or 0 in an empty lane (whose box, from +infinity
// to -infinity, no ray crosses). Four cache lines exactly; the boxes
// first, so that each row of eight lanes is one aligned 32-byte load.
struct alignas(64) ShapeNode {
    float bounds[2][3][kTreeLanes];  // [low or high][axis][child]
    std::uintptr_t refs[kTreeLanes];
};
static_assert(sizeof(ShapeNode) == 256);

class ShapeTree;

// The walks, chosen for the processor when the tree is built.
using NearestWalkFn = int (*)(const ShapeTree& tree, const Ray& ray, double& best, Hit& hit,
                              const Primitive* skip);
using AnyWalkFn = const Primitive* (*)(const ShapeTree& tree, const Ray& ray, double limit,
                                       const Primitive* skip);
using NearestBatchFn = int (*)(const ShapeTree& tree, const Ray* rays, int lanes, double* best,
                               Hit* const* hits, const Primitive* skip);
using RootGateFn = int (*)(const ShapeTree& tree, const Ray* rays, const double* bounds, int count);

class ShapeTree {
  public:
    ShapeTree();
    ShapeTree(const ShapeTree&) = delete;
    ShapeTree& operator=(const ShapeTree&) = delete;

    // Builds over `records`, whose boxes must be finite and within
    // kUnbounded; replaces any tree built before. The records must outlive
    // the tree.
    void Build(const std::vector<const Primitive*>& records);
    bool Empty() const { return nodes_.empty(); }

    // Lowers `best` to the nearest hit strictly below it of a record other
    // than `skip`, filling `hit`; returns 1 when there was one (never in an
    // empty tree). Any ray will
    // do: one the single-precision walk cannot take (a point beyond float
    // range, a coordinate that is not a number) has every record tested.
    int Nearest(const Ray& ray, double& best, Hit& hit, const Primitive* skip) const {
        return nearest_(*this, ray, best, hit, skip);
    }
    // A record other than `skip` hit strictly below `limit`, or nullptr.
    const Primitive* Any(const Ray& ray, double limit, const Primitive* skip) const {
        return any_(*this, ray, limit, skip);
    }

    // Bit i set for each of rays[0..count-1] (count at most kTreeLanes)
    // whose walk below bounds[i] may go past the root's test: the rays left
    // out would find nothing. The root's test for all of them at once, a ray
    // a lane, with each lane's arithmetic the walk's own.
    int MayCross(const Ray* rays, const double* bounds, int count) const {
        return gate_(*this, rays, bounds, count);
    }

    // Nearest for each ray i whose bit `lanes` holds, with best[i] and
    // *hits[i]; returns the bits of the rays that found a hit. The rays walk
    // the tree together; each answer is its ray's alone.
    int NearestBatch(const Ray* rays, int lanes, double* best, Hit* const* hits,
                     const Primitive* skip) const {
        return batch_(*this, rays, lanes, best, hits, skip);
    }

    // Shows the tree depth first, as Accelerator::Walk does.
    void Walk(BoxVisitor& visitor) const;

    // The walks test eight lanes at once where the processor runs AVX2, four
    // elsewhere, with the same results; tests keep a built tree to fours.
    void KeepToFours();

    // What the walks read.
    const ShapeNode* Root() const { return nodes_.data(); }
    const std::vector<const Primitive*>& Records() const { return records_; }
    // The root node's box as floats: x, y, z and a fourth lane no ray
    // leaves (-infinity to +infinity).
    const float* RootLow() const { return rootLow_; }
    const float* RootHigh() const { return rootHigh_; }

  private:
    std::vector<ShapeNode> nodes_;  // the root first
    std::vector<const Primitive*> records_;
    double rootMin_[3] = {0, 0, 0};
    double rootMax_[3] = {0, 0, 0};
    alignas(16) float rootLow_[4] = {0, 0, 0, 0};
    alignas(16) float rootHigh_[4] = {0, 0, 0, 0};
    NearestWalkFn nearest_ = nullptr;
    AnyWalkFn any_ = nullptr;
    RootGateFn gate_ = nullptr;
    NearestBatchFn batch_ = nullptr;
};
