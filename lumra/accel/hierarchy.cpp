#include "lumra/accel/hierarchy.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"

int topCount;
int splitAxis;
double splitValue;

namespace {

// Building never goes on with a missing node: without memory for one the run
// ends here, before any rendering starts.
[[noreturn]] void OutOfNodeMemory() {
    std::fflush(stdout);
    std::fputs("\n\n LUMRA is out of memory while building the bounding hierarchy...\n", stderr);
    FatalExit(1);
}

// The n records after a link cell are always there on a list built from
// scene.primitives with primitiveCount records; a shorter list means the
// count and the list disagree, and the build stops instead of reading past
// the end.
[[noreturn]] void ShortList(const char* where, int missing) {
    std::fflush(stdout);
    std::fprintf(stderr, "NULL top in %s, count = %ld\n", where, static_cast<long>(missing));
    FatalExit(1);
}

// Wraps the n (2..leafSize) records after `link` into a new bounding node
// that takes their place on the list.
void MakeNode(Primitive** link, int n) {
    Primitive* first = *link;
    Primitive* last = first;
    for (int i = 1; i < n; ++i) {
        if (last == nullptr) ShortList("BuildLevel", n - i);
        last = last->next;
    }
    if (last == nullptr) ShortList("BuildLevel", 0);

    // Groups come from their own aligned blocks, one after the other in the
    // order the nodes are made, so the groups of neighbouring nodes lie side
    // by side. Like the records, they live as long as the scene.
    Primitive* node = AllocRecord<Primitive>(*renderScene);
    void* block = AllocRecordBytes(*renderScene, sizeof(NodeChildren), alignof(NodeChildren));
    if (node == nullptr || block == nullptr) OutOfNodeMemory();
    auto* children = new (block) NodeChildren{};
    node->type = kBoundingNode;
    children->count = n;
    children->first = first;
    // n never exceeds scene.leafSize, which is kPackedChildren: every group
    // holds its copies.
    int k = 0;
    for (Primitive* child = first; k < n; child = child->next, ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            children->slabMin[axis][k] = child->slabMin[axis];
            children->slabMax[axis][k] = child->slabMax[axis];
        }
        children->refs[k] = ChildRef(child);
    }
    node->children = children;

    // The node takes the group's place; the group keeps its order as the
    // child list.
    node->next = last->next;
    last->next = nullptr;
    *link = node;

    // The node's box is the union of its children's boxes. A child extent
    // that is not a number fails both comparisons and is passed over.
    for (int axis = 0; axis < 3; ++axis) {
        double low = kUnbounded;
        double high = -kUnbounded;
        for (Primitive* child = first; child != nullptr; child = child->next) {
            if (child->slabMin[axis] < low) low = child->slabMin[axis];
            if (child->slabMax[axis] > high) high = child->slabMax[axis];
        }
        node->slabMin[axis] = low;
        node->slabMax[axis] = high;
    }

    topCount -= n - 1;
    renderScene->primitiveCount += 1;
}

}  // namespace

void FindAxis(Primitive* first, int n) {
    double smallest[3] = {kUnbounded, kUnbounded, kUnbounded};
    double largest[3] = {-kUnbounded, -kUnbounded, -kUnbounded};
    double sum[3] = {0, 0, 0};

    // The axes are written out and the updates are selections (a value that
    // is not a number fails both comparisons and changes nothing), which
    // compile to min/max instructions instead of branches.
    double small0 = smallest[0], small1 = smallest[1], small2 = smallest[2];
    double large0 = largest[0], large1 = largest[1], large2 = largest[2];
    double sum0 = sum[0], sum1 = sum[1], sum2 = sum[2];
    Primitive* record = first;
    for (int found = 0; found < n; ++found) {
        if (record == nullptr) ShortList("FindAxis", n - found - 1);
        const double s0 = record->slabMin[0] + record->slabMax[0];
        const double s1 = record->slabMin[1] + record->slabMax[1];
        const double s2 = record->slabMin[2] + record->slabMax[2];
        small0 = s0 < small0 ? s0 : small0;
        small1 = s1 < small1 ? s1 : small1;
        small2 = s2 < small2 ? s2 : small2;
        large0 = s0 > large0 ? s0 : large0;
        large1 = s1 > large1 ? s1 : large1;
        large2 = s2 > large2 ? s2 : large2;
        sum0 += s0;
        sum1 += s1;
        sum2 += s2;
        record = record->next;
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

int BuildLevel(Primitive** link, int n) {
    if (n <= 0) return 0;
    // A single record stays where it is on the list.
    if (n == 1) return 0;
    if (n <= renderScene->leafSize) {
        MakeNode(link, n);
        return 0;
    }

    FindAxis(*link, n);
    const int axis = splitAxis;
    const double value = splitValue;

    // Partition by the doubled center: strictly below the split value goes
    // left, anything else (equal, above, not a number) goes right. Each record
    // goes to the front of its group, so both groups come out reversed, and
    // the first record a group receives is its last.
    Primitive* left = nullptr;
    Primitive* right = nullptr;
    Primitive* leftLast = nullptr;
    Primitive* rightLast = nullptr;
    int leftCount = 0;
    int rightCount = 0;
    Primitive* record = *link;
    for (int i = 0; i < n; ++i) {
        Primitive* following = record->next;
        if (record->slabMin[axis] + record->slabMax[axis] < value) {
            if (left == nullptr) leftLast = record;
            record->next = left;
            left = record;
            ++leftCount;
        } else {
            if (right == nullptr) rightLast = record;
            record->next = right;
            right = record;
            ++rightCount;
        }
        record = following;
    }
    Primitive* rest = record;

    // Balance an empty side with half the records, moved one at a time from
    // the front of the other group to the front of the empty one.
    if (leftCount == 0) {
        for (int moved = 0; moved < n / 2; ++moved) {
            Primitive* taken = right;
            right = taken->next;
            if (left == nullptr) leftLast = taken;
            taken->next = left;
            left = taken;
            ++leftCount;
            --rightCount;
        }
    } else if (rightCount == 0) {
        for (int moved = 0; moved < n / 2; ++moved) {
            Primitive* taken = left;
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

void BuildHierarchy() {
    topCount = renderScene->primitiveCount;
    while (BuildLevel(&renderScene->primitives, topCount) != 0) {
    }
}
