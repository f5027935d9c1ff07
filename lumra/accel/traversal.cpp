#include "traversal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hierarchy.h"
#include "lumra/driver/fatal.h"
#include "priority_queue.h"
#include "ray_count.h"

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

// Narrows [tNear, tFar] by the slab of one axis. Only a strictly nearer exit
// or a strictly farther entry counts; a value that is not a number fails its
// comparison and changes nothing. In full:
//   t1 = (slabMin - origin) * r, t2 = (slabMax - origin) * r
//   enter = t1 < t2 ? t1 : t2,   leave = t2 > t1 ? t2 : t1
//   tFar = leave < tFar ? leave : tFar,   tNear = enter > tNear ? enter : tNear
#if defined(__SSE2__)
// The SSE2 scalar min/max instructions compute a < b ? a : b and
// a > b ? a : b exactly, operand order included (with a not-a-number or two
// zeros the second operand is the result). Using them directly keeps the
// compiler from turning the selections into branches, which the box data
// make hard to predict; the arithmetic is the same scalar double arithmetic.
using Interval = __m128d;
inline Interval Start(double value) { return _mm_set_sd(value); }
inline double Value(Interval v) { return _mm_cvtsd_f64(v); }

template <class Box>
inline void ClipSlab(const Box* box, const SlabRay& ray, int axis, Interval& tNear,
                     Interval& tFar) {
    const __m128d r = _mm_load_sd(&ray.inverse[axis]);
    const __m128d o = _mm_load_sd(&ray.origin[axis]);
    const __m128d t1 = _mm_mul_sd(_mm_sub_sd(_mm_load_sd(&box->slabMin[axis]), o), r);
    const __m128d t2 = _mm_mul_sd(_mm_sub_sd(_mm_load_sd(&box->slabMax[axis]), o), r);
    const __m128d enter = _mm_min_sd(t1, t2);
    const __m128d leave = _mm_max_sd(t2, t1);
    tFar = _mm_min_sd(leave, tFar);
    tNear = _mm_max_sd(enter, tNear);
}
#else
using Interval = double;
inline Interval Start(double value) { return value; }
inline double Value(Interval v) { return v; }

template <class Box>
inline void ClipSlab(const Box* box, const SlabRay& ray, int axis, Interval& tNear,
                     Interval& tFar) {
    double r = ray.inverse[axis];
    double t1 = (box->slabMin[axis] - ray.origin[axis]) * r;
    double t2 = (box->slabMax[axis] - ray.origin[axis]) * r;
    double enter = t1 < t2 ? t1 : t2;
    double leave = t2 > t1 ? t2 : t1;
    tFar = leave < tFar ? leave : tFar;
    tNear = enter > tNear ? enter : tNear;
}
#endif

// Pushes `entry` with the distance at which the ray enters `box` when the
// ray crosses the box between 0.001 and the limit.
template <bool kAllAxes, class Box, class Record>
inline void TestBox(const Box* box, std::type_identity_t<Record>* entry, const SlabRay& ray,
                    BasicPriorityQueue<Record>& queue) {
    Interval nearBound = Start(-1e10);
    Interval farBound = Start(ray.limit);
    if constexpr (kAllAxes) {
        ClipSlab(box, ray, 0, nearBound, farBound);
        ClipSlab(box, ray, 1, nearBound, farBound);
        ClipSlab(box, ray, 2, nearBound, farBound);
    } else {
        for (int k = 0; k < ray.axisCount; ++k)
            ClipSlab(box, ray, ray.axes[k], nearBound, farBound);
    }
    const double tNear = Value(nearBound);
    const double tFar = Value(farBound);
    // tNear only grows and tFar only shrinks, so testing once after the
    // three axes gives the same answer as testing after each.
    if (tNear > tFar || tFar < 0.001) return;
    QueuePush(queue, tNear, entry);
}

// The best-first walk from the root node, following the child lists.
template <bool kAllAxes>
int Traverse(Primitive* root, const Ray& ray, const SlabRay& slab, PriorityQueue& queue,
             Hit& hit, const Primitive* skip) {
    double best = slab.limit;
    const Primitive* bestRecord = nullptr;

    TestBox<kAllAxes>(root, root, slab, queue);
    while (queue.count != 0) {
        QueueEntry entry = QueuePop(queue);
        // Every box still queued starts at least this far away; a box that
        // starts exactly at the best distance is still opened.
        if (entry.key > best) break;
        Primitive* record = entry.record;
        if (record->type == kBoundingNode) {
            for (Primitive* child = record->children->first; child != nullptr;
                 child = child->next) {
                if (child != skip) TestBox<kAllAxes>(child, child, slab, queue);
            }
        } else {
            Hit local;
            if (record->intersect(record, ray, local) != 0 && local.distance < best) {
                hit = local;
                best = local.distance;
                bestRecord = record;
            }
        }
    }
    return bestRecord != nullptr ? 1 : 0;
}

// What the packed walk queues: a child group (a bounding node, tagged with
// the low bit, which the group's alignment leaves free) or a primitive.
struct PackedRef;

inline const PackedRef* GroupRef(const NodeChildren* group) {
    return reinterpret_cast<const PackedRef*>(reinterpret_cast<std::uintptr_t>(group) | 1);
}
inline const PackedRef* PrimitiveRef(const Primitive* record) {
    return reinterpret_cast<const PackedRef*>(record);
}

// The slab test of every child of a group at once, lane k for child k:
// the same operations as ClipSlab, in the same order, on each lane. Returns
// a bit per child that the ray misses (tNear > tFar or tFar < 0.001, tested
// once after all axes since tNear only grows and tFar only shrinks) and
// stores every child's entry distance in tNear.
#if defined(__SSE2__)
template <bool kAllAxes>
inline void ClipPair(const NodeChildren* group, int lane, const SlabRay& ray, __m128d& nearBound,
                     __m128d& farBound) {
    auto clip = [&](int axis) {
        const __m128d r = _mm_set1_pd(ray.inverse[axis]);
        const __m128d o = _mm_set1_pd(ray.origin[axis]);
        const __m128d t1 = _mm_mul_pd(_mm_sub_pd(_mm_load_pd(&group->slabMin[axis][lane]), o), r);
        const __m128d t2 = _mm_mul_pd(_mm_sub_pd(_mm_load_pd(&group->slabMax[axis][lane]), o), r);
        const __m128d enter = _mm_min_pd(t1, t2);
        const __m128d leave = _mm_max_pd(t2, t1);
        farBound = _mm_min_pd(leave, farBound);
        nearBound = _mm_max_pd(enter, nearBound);
    };
    if constexpr (kAllAxes) {
        clip(0);
        clip(1);
        clip(2);
    } else {
        for (int k = 0; k < ray.axisCount; ++k) clip(ray.axes[k]);
    }
}

template <bool kAllAxes>
inline int ClipGroup(const NodeChildren* group, const SlabRay& ray, double* tNear) {
    const __m128d limit = _mm_set1_pd(ray.limit);
    const __m128d start = _mm_set1_pd(-1e10);
    const __m128d tolerance = _mm_set1_pd(0.001);
    __m128d nearBound = start;
    __m128d farBound = limit;
    ClipPair<kAllAxes>(group, 0, ray, nearBound, farBound);
    _mm_store_pd(&tNear[0], nearBound);
    int missed = _mm_movemask_pd(
        _mm_or_pd(_mm_cmpgt_pd(nearBound, farBound), _mm_cmplt_pd(farBound, tolerance)));
    if (group->count > 2) {
        nearBound = start;
        farBound = limit;
        ClipPair<kAllAxes>(group, 2, ray, nearBound, farBound);
        _mm_store_pd(&tNear[2], nearBound);
        missed |= _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(nearBound, farBound),
                                            _mm_cmplt_pd(farBound, tolerance)))
                  << 2;
    }
    return missed;
}
#else
template <bool kAllAxes>
inline int ClipGroup(const NodeChildren* group, const SlabRay& ray, double* tNear) {
    int missed = 0;
    for (int lane = 0; lane < group->count; ++lane) {
        double nearBound = -1e10;
        double farBound = ray.limit;
        const int axisCount = kAllAxes ? 3 : ray.axisCount;
        for (int k = 0; k < axisCount; ++k) {
            const int axis = kAllAxes ? k : ray.axes[k];
            double r = ray.inverse[axis];
            double t1 = (group->slabMin[axis][lane] - ray.origin[axis]) * r;
            double t2 = (group->slabMax[axis][lane] - ray.origin[axis]) * r;
            double enter = t1 < t2 ? t1 : t2;
            double leave = t2 > t1 ? t2 : t1;
            farBound = leave < farBound ? leave : farBound;
            nearBound = enter > nearBound ? enter : nearBound;
        }
        tNear[lane] = nearBound;
        if (nearBound > farBound || farBound < 0.001) missed |= 1 << lane;
    }
    return missed;
}
#endif

// The same walk over the groups' packed child copies. Opening a node tests
// all its children's boxes together, then pushes the crossed ones in child
// order, so boxes are pushed and popped in exactly the order of the walk
// above; node records are never touched.
template <bool kAllAxes>
int TraversePacked(Primitive* root, const Ray& ray, const SlabRay& slab,
                   BasicPriorityQueue<const PackedRef>& queue, Hit& hit, const Primitive* skip) {
    double best = slab.limit;
    const Primitive* bestRecord = nullptr;

    TestBox<kAllAxes>(root, GroupRef(root->children), slab, queue);
    while (queue.count != 0) {
        HeapEntry<const PackedRef> entry = QueuePop(queue);
        if (entry.key > best) break;
        const std::uintptr_t ref = reinterpret_cast<std::uintptr_t>(entry.record);
        if (ref & 1) {
            const auto* group = reinterpret_cast<const NodeChildren*>(ref - 1);
            alignas(16) double tNear[kPackedChildren];
            const int missed = ClipGroup<kAllAxes>(group, slab, tNear);
            const int count = group->count;
            for (int k = 0; k < count; ++k) {
                if (missed & (1 << k)) continue;
                const Primitive* child = group->records[k];
                if (child == skip) continue;
                const NodeChildren* below = group->groups[k];
                QueuePush(queue, tNear[k], below != nullptr ? GroupRef(below) : PrimitiveRef(child));
            }
        } else {
            const auto* record = reinterpret_cast<const Primitive*>(ref);
            Hit local;
            if (record->intersect(record, ray, local) != 0 && local.distance < best) {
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
    if (root->type != kBoundingNode) return root->intersect(root, ray, hit);

    const int size = scene.settings.queueSize;
    QueueStore& store = queueStore;
    QueueEntry* entries = store.capacity >= size ? store.entries : GrowQueue(store, size);
    PriorityQueue queue{entries, 0, size};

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

    static_assert(sizeof(HeapEntry<const PackedRef>) == sizeof(QueueEntry));
    const NodeChildren* group = root->children;
    if (group != nullptr && group->packed) {
        // The queue array holds plain entries of the same size either way.
        BasicPriorityQueue<const PackedRef> packed{
            reinterpret_cast<HeapEntry<const PackedRef>*>(entries), 0, size};
        if (slab.axisCount == 3) return TraversePacked<true>(root, ray, slab, packed, hit, skip);
        return TraversePacked<false>(root, ray, slab, packed, hit, skip);
    }
    if (slab.axisCount == 3) return Traverse<true>(root, ray, slab, queue, hit, skip);
    return Traverse<false>(root, ray, slab, queue, hit, skip);
}
