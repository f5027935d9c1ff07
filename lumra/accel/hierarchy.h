// The bounding hierarchy built in place over scene.primitives.
//
// A bounding node is a Primitive record of type kBoundingNode that takes the
// place of a group of two to four records on a list; the group, in its
// original order, becomes the node's child list. After BuildHierarchy the
// scene list holds the root only (or the single primitive of a one-primitive
// scene, or nothing for an empty scene).
#pragma once

#include <cstdint>

#include "lumra/scene/scene.h"

// Most children a group can keep copies of (the usual leaf size).
constexpr int kPackedChildren = 4;

// The child group of a bounding node.
//
// Besides the child list, every group keeps a copy of what
// the traversal reads of its children, child k in lane k: the box and a
// reference that is either the child record or, for a child that is a
// bounding node, that child's own group (tagged with the low bit, which the
// group's alignment leaves free). A group fills four cache lines exactly.
// Opening a node then reads one block of memory instead of following the
// list through every child record, and the boxes of all children can be
// tested together. Boxes and links of records under a node never change
// once the node exists, so the copies stay exact. The boxes come first so
// that each row of four lanes is one aligned 32-byte load.
struct alignas(64) NodeChildren {
    double slabMin[3][kPackedChildren];  // [axis][child]; unused lanes are 0
    double slabMax[3][kPackedChildren];
    std::uintptr_t refs[kPackedChildren];  // ChildRef of each child
    int count;                             // number of children the node was made with (2 to 4)
    Primitive* first;                      // first child; the children are linked through `next`
};
static_assert(sizeof(NodeChildren) == 256);

// The reference a group keeps of a child: its group for a bounding node,
// else the record itself.
inline std::uintptr_t ChildRef(const Primitive* child) {
    if (child->type == kBoundingNode) return reinterpret_cast<std::uintptr_t>(child->children) | 1;
    return reinterpret_cast<std::uintptr_t>(child);
}

// Builds the tree over scene.primitives. Runs once, on the main thread,
// before rendering. Adds one to scene.primitiveCount per node it creates.
void BuildHierarchy();

// Rearranges the n records that follow the link cell `link` (the list head,
// or the `next` field of the record before the group). Returns 1 when the
// group was split, 0 when it was left alone or wrapped into one node.
int BuildLevel(Primitive** link, int n);

// Looks at the n records from `first` and sets splitAxis and splitValue: the
// axis on which the doubled box centers (slabMin + slabMax) spread most, and
// their mean on that axis.
void FindAxis(Primitive* first, int n);

// Build state, meaningful only while building (and read by the tests).
extern int topCount;       // records on the top-level list
extern int splitAxis;      // 0 x, 1 y, 2 z: the result of the last FindAxis
extern double splitValue;  // mean doubled center along splitAxis
