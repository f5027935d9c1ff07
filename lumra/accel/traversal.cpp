#include "lumra/accel/traversal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumra/accel/hierarchy.h"
#include "lumra/accel/priority_queue.h"
#include "lumra/accel/ray_count.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"

// The fatal messages come after whatever the run has printed so far, so
// standard output is flushed before they are written.

void QueueOutOfMemory() {
    std::fflush(stdout);
    std::fputs("\n\n LUMRA is out of memory...\n", stderr);
    FatalExit(1);
}

void QueueOutOfSpace() {
    std::fflush(stdout);
    std::fputs(
        "\n\n LUMRA is out of space...\n Please use the -pqs or --pqsize switch to increase the "
        "priority queue size\n",
        stderr);
    FatalExit(1);
}

void QueueEmpty() {
    std::fputs(
        " Priority queue is empty, dying...\n Please use the -pqs or --pqsize switch to increase "
        "the priority queue size\n",
        stdout);
    FatalExit(1);
}

namespace {

// Each thread keeps one queue array for all its calls and grows it when the
// queue size setting grows; the capacity rule itself always follows the
// current setting.
struct QueueStore {
    QueueEntry* entries = nullptr;
    int capacity = 0;
    ~QueueStore() { std::free(entries); }
};

thread_local QueueStore queueStore;

[[gnu::noinline]] QueueEntry* GrowQueue(QueueStore& store, int size) {
    std::free(store.entries);
    store.entries = nullptr;
    store.capacity = 0;
    // Room for at least the unused entry 0 and one entry, whatever the
    // setting says; a smaller setting still ends at the first push.
    int capacity = size < 2 ? 2 : size;
    auto* entries = static_cast<QueueEntry*>(std::malloc(sizeof(QueueEntry) * capacity));
    if (entries == nullptr) QueueOutOfMemory();
    store.entries = entries;
    store.capacity = capacity;
    return entries;
}

// The ray as the slab test needs it. The slab normals are the coordinate
// axes, so the ray's own components are its projections. An axis whose
// direction component is exactly zero is not tested (the ray is parallel to
// that slab); `axes` lists the tested ones in x, y, z order.
struct SlabRay {
    double origin[3];
    double inverse[3];
    int axes[3];
    int axisCount;
    double limit;
};

// The slab test, written once over two lanes: lane k tests box k. In full,
// for each tested axis:
//   t1 = (slabMin - origin) * r, t2 = (slabMax - origin) * r
//   enter = t1 < t2 ? t1 : t2,   leave = t2 > t1 ? t2 : t1
//   tFar = leave < tFar ? leave : tFar,   tNear = enter > tNear ? enter : tNear
// starting from tNear = -kUnbounded and tFar = the ray's limit. Only a
// strictly nearer exit or a strictly farther entry counts; a value that is
// not a number fails its comparison and changes nothing. A box is missed when
// tNear > tFar or tFar < kSurfaceTolerance, tested once after all axes since
// tNear only grows and tFar only shrinks.
#if defined(__SSE2__)
// The SSE2 min/max instructions compute a < b ? a : b and a > b ? a : b
// exactly, operand order included (with a not-a-number or two zeros the
// second operand is the result). Using them directly keeps the compiler from
// turning the selections into branches, which the box data make hard to
// predict; the arithmetic is the same double arithmetic in each lane.
using Lanes = __m128d;
inline Lanes Splat(double value) { return _mm_set1_pd(value); }
inline Lanes LoadPair(const double* values) { return _mm_load_pd(values); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_pd(a, b); }
inline Lanes Min(Lanes a, Lanes b) { return _mm_min_pd(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm_max_pd(a, b); }
// Bit k set when lane k is missed.
inline int Missed(Lanes tNear, Lanes tFar) {
    return _mm_movemask_pd(
        _mm_or_pd(_mm_cmpgt_pd(tNear, tFar), _mm_cmplt_pd(tFar, Splat(kSurfaceTolerance))));
}
inline void Store(double* to, Lanes v) { _mm_storeu_pd(to, v); }
#else
struct Lanes {
    double lane[2];
};
inline Lanes Splat(double value) { return {{value, value}}; }
inline Lanes LoadPair(const double* values) { return {{values[0], values[1]}}; }
template <class Op>
inline Lanes EachLane(Lanes a, Lanes b, Op op) {
    return {{op(a.lane[0], b.lane[0]), op(a.lane[1], b.lane[1])}};
}
inline Lanes Sub(Lanes a, Lanes b) {
    return EachLane(a, b, [](double x, double y) { return x - y; });
}
inline Lanes Mul(Lanes a, Lanes b) {
    return EachLane(a, b, [](double x, double y) { return x * y; });
}
inline Lanes Min(Lanes a, Lanes b) {
    return EachLane(a, b, [](double x, double y) { return x < y ? x : y; });
}
inline Lanes Max(Lanes a, Lanes b) {
    return EachLane(a, b, [](double x, double y) { return x > y ? x : y; });
}
inline int Missed(Lanes tNear, Lanes tFar) {
    int missed = 0;
    for (int k = 0; k < 2; ++k)
        if (tNear.lane[k] > tFar.lane[k] || tFar.lane[k] < kSurfaceTolerance) missed |= 1 << k;
    return missed;
}
inline void Store(double* to, Lanes v) {
    to[0] = v.lane[0];
    to[1] = v.lane[1];
}
#endif

// Narrows [tNear, tFar] of both lanes by every tested slab; `boxMin(axis)`
// and `boxMax(axis)` give the lanes' box bounds on an axis.
template <bool kAllAxes, class BoxMin, class BoxMax>
inline void ClipLanes(const SlabRay& ray, BoxMin boxMin, BoxMax boxMax, Lanes& tNear, Lanes& tFar) {
    auto clip = [&](int axis) {
        const Lanes r = Splat(ray.inverse[axis]);
        const Lanes o = Splat(ray.origin[axis]);
        const Lanes t1 = Mul(Sub(boxMin(axis), o), r);
        const Lanes t2 = Mul(Sub(boxMax(axis), o), r);
        const Lanes enter = Min(t1, t2);
        const Lanes leave = Max(t2, t1);
        tFar = Min(leave, tFar);
        tNear = Max(enter, tNear);
    };
    if constexpr (kAllAxes) {
        clip(0);
        clip(1);
        clip(2);
    } else {
        for (int k = 0; k < ray.axisCount; ++k) clip(ray.axes[k]);
    }
}

// The slab test of the children `lane` and `lane + 1` of a group; adds the
// bits of the missed ones (shifted to their child numbers) and stores the
// entry distances in tNear[lane], tNear[lane + 1].
template <bool kAllAxes>
inline int ClipPair(const NodeChildren* group, int lane, const SlabRay& ray, double* tNear) {
    Lanes nearBound = Splat(-kUnbounded);
    Lanes farBound = Splat(ray.limit);
    ClipLanes<kAllAxes>(
        ray, [&](int axis) { return LoadPair(&group->slabMin[axis][lane]); },
        [&](int axis) { return LoadPair(&group->slabMax[axis][lane]); }, nearBound, farBound);
    Store(&tNear[lane], nearBound);
    return Missed(nearBound, farBound) << lane;
}

// The slab test of every child of a group, child k in lane k of a pair.
// Returns a bit per missed child and stores every child's entry distance in
// tNear.
template <bool kAllAxes>
inline int ClipGroup(const NodeChildren* group, const SlabRay& ray, double* tNear) {
    int missed = ClipPair<kAllAxes>(group, 0, ray, tNear);
    if (group->count > 2) missed |= ClipPair<kAllAxes>(group, 2, ray, tNear);
    return missed;
}

// What the walk queues: a group's child reference (ChildRef): a child group,
// tagged with the low bit, or a primitive.
struct PackedRef;

inline const PackedRef* GroupRef(const NodeChildren* group) {
    return reinterpret_cast<const PackedRef*>(reinterpret_cast<std::uintptr_t>(group) | 1);
}

// Queues the root group with the distance at which the ray enters the
// root's box (the same box in both lanes) when the ray crosses it between
// kSurfaceTolerance and the limit.
template <bool kAllAxes>
inline void PushRoot(const Primitive* root, const SlabRay& ray,
                     BasicPriorityQueue<const PackedRef>& queue) {
    Lanes nearBound = Splat(-kUnbounded);
    Lanes farBound = Splat(ray.limit);
    ClipLanes<kAllAxes>(
        ray, [&](int axis) { return Splat(root->slabMin[axis]); },
        [&](int axis) { return Splat(root->slabMax[axis]); }, nearBound, farBound);
    if (Missed(nearBound, farBound) & 1) return;
    alignas(16) double tNear[2];
    Store(tNear, nearBound);
    QueuePush(queue, tNear[0], GroupRef(root->children));
}

// The best-first walk over the groups' child copies. Opening a node tests
// all its children's boxes together, then pushes the crossed ones in child
// order; node records are never touched.
template <bool kAllAxes>
int Traverse(const Primitive* root, const Ray& ray, const SlabRay& slab,
             BasicPriorityQueue<const PackedRef>& queue, Hit& hit, const Primitive* skip) {
    double best = slab.limit;
    const Primitive* bestRecord = nullptr;

    PushRoot<kAllAxes>(root, slab, queue);
    while (queue.count != 0) {
        HeapEntry<const PackedRef> entry = QueuePop(queue);
        // Every box still queued starts at least this far away; a box that
        // starts exactly at the best distance is still opened.
        if (entry.key > best) break;
        const std::uintptr_t ref = reinterpret_cast<std::uintptr_t>(entry.record);
        if (ref & 1) {
            const auto* group = reinterpret_cast<const NodeChildren*>(ref - 1);
            alignas(16) double tNear[kPackedChildren];
            const int missed = ClipGroup<kAllAxes>(group, slab, tNear);
            const int count = group->count;
            for (int k = 0; k < count; ++k) {
                if (missed & (1 << k)) continue;
                // A group reference is tagged and never equals `skip`, which
                // is a primitive.
                const std::uintptr_t child = group->refs[k];
                if (child == reinterpret_cast<std::uintptr_t>(skip)) continue;
                QueuePush(queue, tNear[k], reinterpret_cast<const PackedRef*>(child));
            }
        } else {
            const auto* record = reinterpret_cast<const Primitive*>(ref);
            Hit local;
            if (Intersect(record, ray, local) != 0 && local.distance < best) {
                hit = local;
                best = local.distance;
                bestRecord = record;
            }
        }
    }
    return bestRecord != nullptr ? 1 : 0;
}

}  // namespace

int FindNearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) {
    CountRay();
    Primitive* root = scene.primitives;
    if (root == nullptr) return 0;
    // A scene of one primitive has no node: that primitive answers alone.
    if (root->type != kBoundingNode) return Intersect(root, ray, hit);

    const int size = scene.settings.queueSize;
    QueueStore& store = queueStore;
    QueueEntry* entries = store.capacity >= size ? store.entries : GrowQueue(store, size);

    SlabRay slab;
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    slab.axisCount = 0;
    for (int axis = 0; axis < 3; ++axis) {
        slab.origin[axis] = origin[axis];
        slab.inverse[axis] = 0;
        if (direction[axis] != 0) {
            slab.inverse[axis] = 1 / direction[axis];
            slab.axes[slab.axisCount++] = axis;
        }
    }
    slab.limit = limit;

    // The queue array holds plain entries of the same size either way.
    static_assert(sizeof(HeapEntry<const PackedRef>) == sizeof(QueueEntry));
    BasicPriorityQueue<const PackedRef> queue{
        reinterpret_cast<HeapEntry<const PackedRef>*>(entries), 0, size};
    if (slab.axisCount == 3) return Traverse<true>(root, ray, slab, queue, hit, skip);
    return Traverse<false>(root, ray, slab, queue, hit, skip);
}
