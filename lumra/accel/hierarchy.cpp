#include "lumra/accel/hierarchy.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/mapped_memory.h"

namespace {

// Cell blocks this large are backed by huge pages: a 20,000-sphere scene's
// 1.3 MB of cells then take no 4 KB page faults, which cost it 1 ms more than
// clearing a huge page. Below it the rounding up to whole huge pages would
// cost more than the page faults saved.
constexpr std::size_t kHugeCells = std::size_t{1} << 20;

void* MapCells(std::size_t count) {
    const std::size_t bytes = count * sizeof(BuildCell);
    return MapBlock(bytes, bytes >= kHugeCells);
}

void UnmapCells(void* cells, std::size_t count) {
    const std::size_t bytes = count * sizeof(BuildCell);
    UnmapBlock(cells, bytes, bytes >= kHugeCells);
}

// Building never goes on without a cell or a node: without memory for them
// the run ends here, before any rendering starts.
[[noreturn]] void OutOfNodeMemory() {
    std::fflush(stdout);
    std::fputs("\n\n LUMRA is out of memory while building the bounding hierarchy...\n", stderr);
    FatalExit(1);
}

// The n cells after a link are always there on a list made from
// scene.primitives with primitiveCount records; a shorter list means the
// count and the list disagree, and the build stops instead of reading past
// the end.
[[noreturn]] void ShortList(const char* where, int missing) {
    std::fflush(stdout);
    std::fprintf(stderr, "NULL top in %s, count = %ld\n", where, static_cast<long>(missing));
    FatalExit(1);
}

}  // namespace

HierarchyBuilder::HierarchyBuilder(const Scene& scene, RecordArena& groups)
    : scene_(scene), groups_(groups) {
    if (scene.primitives == nullptr) return;
    // The build reads no further than the first primitiveCount records, nor
    // past the end of a shorter list, which the cells end with it; a count
    // of zero still leaves the first record to answer alone.
    recordCells_ = scene.primitiveCount > 1 ? static_cast<std::size_t>(scene.primitiveCount) : 1;
    records_ = static_cast<BuildCell*>(MapCells(recordCells_));
    // Room for every node (fewer than the records) and for the records a
    // first pass leaves alone; only what is used is ever touched.
    nodeCells_ = 2 * recordCells_;
    nodes_ = static_cast<BuildCell*>(MapCells(nodeCells_));
    if (records_ == nullptr || nodes_ == nullptr) OutOfNodeMemory();
    BuildCell* cell = records_;
    BuildCell* const end = records_ + recordCells_;
    for (const Primitive* p = scene.primitives; p != nullptr && cell != end; p = p->next) {
        cell->next = cell + 1;
        cell->ref = RecordRef(p);
        for (int axis = 0; axis < 3; ++axis) {
            cell->slabMin[axis] = p->slabMin[axis];
            cell->slabMax[axis] = p->slabMax[axis];
        }
        ++cell;
    }
    cell[-1].next = nullptr;
    head_ = records_;
}

HierarchyBuilder::~HierarchyBuilder() {
    UnmapCells(records_, recordCells_);
    UnmapCells(nodes_, nodeCells_);
}

// Wraps the n (2..leafSize) cells after `link` into a new bounding node that
// takes their place on the list.
void HierarchyBuilder::MakeNode(BuildCell** link, int n) {
    BuildCell* first = *link;
    BuildCell* last = first;
    for (int i = 1; i < n; ++i) {
        if (last == nullptr) ShortList("BuildLevel", n - i);
        last = last->next;
    }
    if (last == nullptr) ShortList("BuildLevel", 0);

    // Groups come one after the other in the order the nodes are made, so
    // the groups of neighbouring nodes lie side by side. The arena's memory
    // reads as zeroes, which the unused lanes keep.
    void* block = groups_.Alloc(sizeof(NodeChildren), alignof(NodeChildren));
    if (block == nullptr) OutOfNodeMemory();
    auto* children = new (block) NodeChildren;
    children->count = n;

    // n never exceeds scene.leafSize, which is kPackedChildren: every group
    // holds its copies. The node's box is the union of its children's boxes,
    // taken in child order; a child extent that is not a number fails both
    // comparisons and is passed over.
    double low[3] = {kUnbounded, kUnbounded, kUnbounded};
    double high[3] = {-kUnbounded, -kUnbounded, -kUnbounded};
    int k = 0;
    for (const BuildCell* child = first; k < n; child = child->next, ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            const double childMin = child->slabMin[axis];
            const double childMax = child->slabMax[axis];
            children->slabMin[axis][k] = childMin;
            children->slabMax[axis][k] = childMax;
            if (childMin < low[axis]) low[axis] = childMin;
            if (childMax > high[axis]) high[axis] = childMax;
        }
        children->refs[k] = child->ref;
    }

    // Node cells, like the groups, come one after the other as the nodes
    // are made: the partition makes them in the reverse of list order, so
    // the passes after the first walk them backwards through memory.
    BuildCell* node = nodes_ + nodesUsed_++;
    node->next = last->next;
    *link = node;
    node->ref = GroupRef(children);
    for (int axis = 0; axis < 3; ++axis) {
        node->slabMin[axis] = low[axis];
        node->slabMax[axis] = high[axis];
    }

    topCount -= n - 1;
}

void HierarchyBuilder::FindAxis(const BuildCell* first, int n) {
    double smallest[3] = {kUnbounded, kUnbounded, kUnbounded};
    double largest[3] = {-kUnbounded, -kUnbounded, -kUnbounded};
    double sum[3] = {0, 0, 0};

    // The axes are written out and the updates are selections (a value that
    // is not a number fails both comparisons and changes nothing), which
    // compile to min/max instructions instead of branches.
    double small0 = smallest[0], small1 = smallest[1], small2 = smallest[2];
    double large0 = largest[0], large1 = largest[1], large2 = largest[2];
    double sum0 = sum[0], sum1 = sum[1], sum2 = sum[2];
    const BuildCell* cell = first;
    for (int found = 0; found < n; ++found) {
        if (cell == nullptr) ShortList("FindAxis", n - found - 1);
        const double s0 = cell->slabMin[0] + cell->slabMax[0];
        const double s1 = cell->slabMin[1] + cell->slabMax[1];
        const double s2 = cell->slabMin[2] + cell->slabMax[2];
        small0 = s0 < small0 ? s0 : small0;
        small1 = s1 < small1 ? s1 : small1;
        small2 = s2 < small2 ? s2 : small2;
        large0 = s0 > large0 ? s0 : large0;
        large1 = s1 > large1 ? s1 : large1;
        large2 = s2 > large2 ? s2 : large2;
        sum0 += s0;
        sum1 += s1;
        sum2 += s2;
        cell = cell->next;
    }
    smallest[0] = small0, smallest[1] = small1, smallest[2] = small2;
    largest[0] = large0, largest[1] = large1, largest[2] = large2;
    sum[0] = sum0, sum[1] = sum1, sum[2] = sum2;

    // Ties go to x, then y, then z.
    double spread[3];
    for (int axis = 0; axis < 3; ++axis) spread[axis] = largest[axis] - smallest[axis];
    int axis = 0;
    if (spread[1] > spread[axis]) axis = 1;
    if (spread[2] > spread[axis]) axis = 2;
    splitAxis = axis;
    splitValue = sum[axis] / n;
}

int HierarchyBuilder::BuildLevel(BuildCell** link, int n) {
    if (n <= 0) return 0;
    // A single cell stays where it is on the list.
    if (n == 1) return 0;
    if (n <= scene_.leafSize) {
        MakeNode(link, n);
        return 0;
    }

    FindAxis(*link, n);
    const int axis = splitAxis;
    const double value = splitValue;

    // Partition by the doubled center: strictly below the split value goes
    // left, anything else (equal, above, not a number) goes right. Each cell
    // goes to the front of its group, so both groups come out reversed, and
    // the first cell a group receives is its last.
    BuildCell* left = nullptr;
    BuildCell* right = nullptr;
    BuildCell* leftLast = nullptr;
    BuildCell* rightLast = nullptr;
    int leftCount = 0;
    int rightCount = 0;
    BuildCell* cell = *link;
    for (int i = 0; i < n; ++i) {
        BuildCell* following = cell->next;
        if (cell->slabMin[axis] + cell->slabMax[axis] < value) {
            if (left == nullptr) leftLast = cell;
            cell->next = left;
            left = cell;
            ++leftCount;
        } else {
            if (right == nullptr) rightLast = cell;
            cell->next = right;
            right = cell;
            ++rightCount;
        }
        cell = following;
    }
    BuildCell* rest = cell;

    // Balance an empty side with half the cells, moved one at a time from
    // the front of the other group to the front of the empty one.
    if (leftCount == 0) {
        for (int moved = 0; moved < n / 2; ++moved) {
            BuildCell* taken = right;
            right = taken->next;
            if (left == nullptr) leftLast = taken;
            taken->next = left;
            left = taken;
            ++leftCount;
            --rightCount;
        }
    } else if (rightCount == 0) {
        for (int moved = 0; moved < n / 2; ++moved) {
            BuildCell* taken = left;
            left = taken->next;
            if (right == nullptr) rightLast = taken;
            taken->next = right;
            right = taken;
            ++rightCount;
            --leftCount;
        }
    }

    // The right group comes first, then the left group, then the rest.
    *link = right;
    rightLast->next = left;
    leftLast->next = rest;

    BuildLevel(&rightLast->next, leftCount);
    BuildLevel(link, rightCount);
    return 1;
}

void HierarchyBuilder::Run() {
    topCount = scene_.primitiveCount;
    if (BuildLevel(&head_, topCount) == 0) return;
    ReleaseRecordCells();
    while (BuildLevel(&head_, topCount) != 0) {
    }
}

// After the first pass every record's cell but those left alone on the top
// list is copied into a group: those few move next to the nodes, and the
// record cells, most of the build's memory, are released.
void HierarchyBuilder::ReleaseRecordCells() {
    const auto first = reinterpret_cast<std::uintptr_t>(records_);
    const std::uintptr_t end = first + recordCells_ * sizeof(BuildCell);
    for (BuildCell** link = &head_; *link != nullptr; link = &(*link)->next) {
        const auto at = reinterpret_cast<std::uintptr_t>(*link);
        if (at < first || at >= end) continue;
        BuildCell* moved = nodes_ + nodesUsed_++;
        *moved = **link;
        *link = moved;
    }
    UnmapCells(records_, recordCells_);
    records_ = nullptr;
    recordCells_ = 0;
}

void Hierarchy::Build(const Scene& scene) {
    root_ = 0;
    groups_.Release();
    queueSize_ = scene.settings.queueSize;
    HierarchyBuilder builder(scene, groups_);
    builder.Run();
    const BuildCell* root = builder.Head();
    if (root == nullptr) return;
    root_ = root->ref;
    for (int axis = 0; axis < 3; ++axis) {
        rootMin_[axis] = root->slabMin[axis];
        rootMax_[axis] = root->slabMax[axis];
    }
}
