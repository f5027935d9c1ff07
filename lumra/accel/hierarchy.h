// The bounding hierarchy, built beside the scene's list.
//
// The builder regroups cells of its own, one per record of scene.primitives
// in list order: a group of two to four cells becomes a node cell that takes
// the group's place on the cell list, until one cell is left, the root. The
// scene is only read. What the walk needs is kept in the tree's child
// groups; the cells are released once the tree is built.
#pragma once

#include <cstdint>

#include "lumra/scene/record_arena.h"
#include "lumra/scene/scene.h"

// Most children a group can keep copies of (the usual leaf size).
constexpr int kPackedChildren = 4;

// A reference to a primitive or, tagged with the low bit, to a node's group.
using ChildRef = std::uintptr_t;

// The child group of a bounding node.
//
// Every group keeps a copy of what the traversal reads of its children, child
// k in lane k: the box and a reference that is either the child record or,
// for a child that is a bounding node, that child's own group (tagged with
// the low bit, which the group's alignment leaves free). A group fills four
// cache lines exactly. Opening a node then reads one block of memory, and the
// boxes of all children can be tested together. The boxes come first so that
// each row of four lanes is one aligned 32-byte load.
struct alignas(64) NodeChildren {
    double slabMin[3][kPackedChildren];  // [axis][child]; unused lanes are 0
    double slabMax[3][kPackedChildren];
    ChildRef refs[kPackedChildren];  // each child's reference
    int count;                       // number of children the node was made with (2 to 4)
};
static_assert(sizeof(NodeChildren) == 256);

inline ChildRef RecordRef(const Primitive* record) {
    return reinterpret_cast<std::uintptr_t>(record);
}
inline ChildRef GroupRef(const NodeChildren* group) {
    return reinterpret_cast<std::uintptr_t>(group) | 1;
}
inline bool IsGroup(ChildRef ref) { return (ref & 1) != 0; }
inline const NodeChildren* GroupOf(ChildRef ref) {
    return reinterpret_cast<const NodeChildren*>(ref - 1);
}
inline const Primitive* RecordOf(ChildRef ref) { return reinterpret_cast<const Primitive*>(ref); }

// One entry of the list the builder regroups: a record of the scene or a node
// made of a group of entries, with its box. 64 bytes, one cache line: the
// passes over the list read nothing else.
struct BuildCell {
    BuildCell* next;
    ChildRef ref;
    double slabMin[3];
    double slabMax[3];
};
static_assert(sizeof(BuildCell) == 64);

// The partition that builds the tree, with its state. The tests run its
// steps one by one; Hierarchy::Build runs it whole.
class HierarchyBuilder {
  public:
    // Makes a cell for each of the first scene.primitiveCount records on
    // scene.primitives (at least the first), in list order, its box copied;
    // the groups come from `groups`. Without memory for the cells the run
    // ends here, before anything is built.
    HierarchyBuilder(const Scene& scene, RecordArena& groups);
    HierarchyBuilder(const HierarchyBuilder&) = delete;
    HierarchyBuilder& operator=(const HierarchyBuilder&) = delete;
    ~HierarchyBuilder();

    // Regroups the first scene.primitiveCount cells, pass after pass, until
    // one is left.
    void Run();

    // The head of the cell list.
    BuildCell*& Head() { return head_; }

    // Rearranges the n cells that follow the link `link` (the list head, or
    // the `next` field of the cell before the group). Returns 1 when the group
    // was split, 0 when it was left alone or wrapped into one node.
    int BuildLevel(BuildCell** link, int n);

    // Looks at the n cells from `first` and sets splitAxis and splitValue: the
    // axis on which the doubled box centers (slabMin + slabMax) spread most,
    // and their mean on that axis.
    void FindAxis(const BuildCell* first, int n);

    int topCount = 0;       // cells on the top-level list
    int splitAxis = 0;      // 0 x, 1 y, 2 z: the result of the last FindAxis
    double splitValue = 0;  // mean doubled center along splitAxis

  private:
    void MakeNode(BuildCell** link, int n);
    void ReleaseRecordCells();

    const Scene& scene_;
    RecordArena& groups_;
    BuildCell* records_ = nullptr;  // a cell per counted record, in list order
    std::size_t recordCells_ = 0;
    BuildCell* nodes_ = nullptr;  // the node cells, in the order they are made
    std::size_t nodeCells_ = 0;
    std::size_t nodesUsed_ = 0;
    BuildCell* head_ = nullptr;
};

// A built tree over a scene's primitives and the groups it owns; empty until
// Build. The tree refers to the scene's records, which must outlive it.
class Hierarchy {
  public:
    constexpr Hierarchy() = default;
    Hierarchy(const Hierarchy&) = delete;
    Hierarchy& operator=(const Hierarchy&) = delete;

    // Builds the tree over scene.primitives, in place of any earlier one, and
    // keeps the scene's queue size for the walks. Runs on one thread before
    // rendering; ends the run with its own message when it cannot.
    void Build(const Scene& scene);

    // The root: the root node's group, the only primitive of a scene without
    // nodes, or 0 for an empty scene.
    ChildRef Root() const { return root_; }
    // The root node's box, when the root is a group.
    const double* RootMin() const { return rootMin_; }
    const double* RootMax() const { return rootMax_; }
    // The size of the walk's queue (the -pqs setting).
    int QueueSize() const { return queueSize_; }

  private:
    ChildRef root_ = 0;
    int queueSize_ = 0;
    double rootMin_[3] = {0, 0, 0};
    double rootMax_[3] = {0, 0, 0};
    RecordArena groups_;
};
