#include "lumra/accel/traversal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMRA_QUAD_LANES 1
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

// Each thread keeps one queue array for all its calls and grows it when a
// tree asks for a larger queue; the capacity rule itself always follows the
// tree's size. Per thread, so that every render thread walks without a lock.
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

// What the walk queues: a group's child reference (ChildRef): a child group,
// tagged with the low bit, or a primitive.
struct PackedRef;
using RefQueue = BasicPriorityQueue<const PackedRef>;

// Where a queued reference's group or record starts.
inline const char* RefAddress(std::uintptr_t ref) {
    return reinterpret_cast<const char*>(ref & ~std::uintptr_t{1});
}

// Loading hints, which change nothing but timing: on a large scene the boxes
// the walk opens are rarely cached. The queue's top is most often the next
// one opened: all four lines of a group, or the lines of a record that hold
// its box and its Intersect. The walk also asks for the first line of every
// child it queues.
inline void PrefetchTop(const RefQueue& queue) {
    if (queue.count == 0) return;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(queue.entries[1].record);
    const char* at = RefAddress(next);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    if (next & 1) {
        __builtin_prefetch(at + 128);
        __builtin_prefetch(at + 192);
    }
}

// The slab test and the walk are written once, in slab_walk.inc, over a lane
// type and its operations; they are compiled twice: over pairs of lanes for
// every x86-64 processor, and over four lanes in one pass for processors with
// AVX2, chosen once at run time. Both give the same results bit for bit: each
// lane does the same double arithmetic.
//
// The SSE2 and AVX min/max instructions compute a < b ? a : b and
// a > b ? a : b exactly, operand order included (with a not-a-number or two
// zeros the second operand is the result). Using them directly keeps the
// compiler from turning the selections into branches, which the box data make
// hard to predict.
namespace pairs {
#if defined(__SSE2__)
using Lanes = __m128d;
inline Lanes Splat(double value) { return _mm_set1_pd(value); }
inline Lanes LoadLanes(const double* values) { return _mm_load_pd(values); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_pd(a, b); }
inline Lanes Min(Lanes a, Lanes b) { return _mm_min_pd(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm_max_pd(a, b); }
// Bit k set when lane k is missed.
inline int Missed(Lanes tNear, Lanes tFar) {
    return _mm_movemask_pd(
        _mm_or_pd(_mm_cmpgt_pd(tNear, tFar), _mm_cmplt_pd(tFar, Splat(kSurfaceTolerance))));
}
inline void Store(double* to, Lanes v) { _mm_store_pd(to, v); }
#else
struct Lanes {
    double lane[2];
};
inline Lanes Splat(double value) { return {{value, value}}; }
inline Lanes LoadLanes(const double* values) { return {{values[0], values[1]}}; }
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
constexpr int kLaneCount = 2;
#include "lumra/accel/slab_walk.inc"
}  // namespace pairs

#if defined(LUMRA_QUAD_LANES)
// Everything in this block, the walk included, is compiled for AVX2 (and not
// for FMA: every product stays rounded on its own).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace quads {
using Lanes = __m256d;
inline Lanes Splat(double value) { return _mm256_set1_pd(value); }
inline Lanes LoadLanes(const double* values) { return _mm256_load_pd(values); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm256_mul_pd(a, b); }
inline Lanes Min(Lanes a, Lanes b) { return _mm256_min_pd(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm256_max_pd(a, b); }
// The ordered comparisons are false for a not-a-number, as `>` and `<` are.
inline int Missed(Lanes tNear, Lanes tFar) {
    return _mm256_movemask_pd(
        _mm256_or_pd(_mm256_cmp_pd(tNear, tFar, _CMP_GT_OQ),
                     _mm256_cmp_pd(tFar, Splat(kSurfaceTolerance), _CMP_LT_OQ)));
}
inline void Store(double* to, Lanes v) { _mm256_store_pd(to, v); }
constexpr int kLaneCount = 4;
#include "lumra/accel/slab_walk.inc"
}  // namespace quads
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Asked once: whether this processor (and its system) runs AVX2. Process-wide,
// as the processor is; quadLanes is the tests' choice (UseQuadSlabTest).
const bool quadLanesAvailable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool quadLanes = quadLanesAvailable;
#endif

}  // namespace

bool QuadSlabTestAvailable() {
#if defined(LUMRA_QUAD_LANES)
    return quadLanesAvailable;
#else
    return false;
#endif
}

void UseQuadSlabTest(bool use) {
#if defined(LUMRA_QUAD_LANES)
    quadLanes = use && quadLanesAvailable;
#else
    (void)use;
#endif
}

int FindNearest(const Hierarchy& tree, const Ray& ray, double limit, Hit& hit,
                const Primitive* skip) {
    CountRay();
    const ChildRef root = tree.Root();
    // A scene of one primitive has no node: that primitive answers alone.
    if (!IsGroup(root)) return root != 0 ? Intersect(RecordOf(root), ray, hit) : 0;

    const int size = tree.QueueSize();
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
    RefQueue queue{reinterpret_cast<HeapEntry<const PackedRef>*>(entries), 0, size};
#if defined(LUMRA_QUAD_LANES)
    if (quadLanes) return quads::Walk(tree, ray, slab, queue, hit, skip);
#endif
    return pairs::Walk(tree, ray, slab, queue, hit, skip);
}
