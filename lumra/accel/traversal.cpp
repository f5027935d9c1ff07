#include "traversal.h"

#include <cstdio>
#include <cstdlib>

#include "hierarchy.h"
#include "lumra/driver/fatal.h"
#include "priority_queue.h"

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
// comparison and changes nothing.
inline void ClipSlab(const Primitive* record, const SlabRay& ray, int axis, double& tNear,
                     double& tFar) {
    double r = ray.inverse[axis];
    double t1 = (record->slabMin[axis] - ray.origin[axis]) * r;
    double t2 = (record->slabMax[axis] - ray.origin[axis]) * r;
    double enter = t2;
    double leave = t1;
    if (t1 < t2) {
        enter = t1;
        leave = t2;
    }
    tFar = leave < tFar ? leave : tFar;
    tNear = enter > tNear ? enter : tNear;
}

// Pushes `record` with the distance at which the ray enters its box when the
// ray crosses the box between 0.001 and the limit.
template <bool kAllAxes>
inline void TestBox(Primitive* record, const SlabRay& ray, PriorityQueue& queue) {
    double tNear = -1e10;
    double tFar = ray.limit;
    if constexpr (kAllAxes) {
        ClipSlab(record, ray, 0, tNear, tFar);
        ClipSlab(record, ray, 1, tNear, tFar);
        ClipSlab(record, ray, 2, tNear, tFar);
    } else {
        for (int k = 0; k < ray.axisCount; ++k) ClipSlab(record, ray, ray.axes[k], tNear, tFar);
    }
    // tNear only grows and tFar only shrinks, so testing once after the
    // three axes gives the same answer as testing after each.
    if (tNear > tFar || tFar < 0.001) return;
    QueuePush(queue, tNear, record);
}

// The best-first walk from the root node.
template <bool kAllAxes>
int Traverse(Primitive* root, const Ray& ray, const SlabRay& slab, PriorityQueue& queue,
             Hit& hit, const Primitive* skip) {
    double best = slab.limit;
    const Primitive* bestRecord = nullptr;

    TestBox<kAllAxes>(root, slab, queue);
    while (queue.count != 0) {
        QueueEntry entry = QueuePop(queue);
        // Every box still queued starts at least this far away; a box that
        // starts exactly at the best distance is still opened.
        if (entry.key > best) break;
        Primitive* record = entry.record;
        if (record->type == kBoundingNode) {
            for (Primitive* child = record->children->first; child != nullptr;
                 child = child->next) {
                if (child != skip) TestBox<kAllAxes>(child, slab, queue);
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

}  // namespace

int FindNearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) {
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

    if (slab.axisCount == 3) return Traverse<true>(root, ray, slab, queue, hit, skip);
    return Traverse<false>(root, ray, slab, queue, hit, skip);
}
