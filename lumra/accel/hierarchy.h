// The bounding hierarchy built in place over scene.primitives.
//
// A bounding node is a Primitive record of type kBoundingNode that takes the
// place of a group of two to four records on a list; the group, in its
// original order, becomes the node's child list. After BuildHierarchy the
// scene list holds the root only (or the single primitive of a one-primitive
// scene, or nothing for an empty scene).
#pragma once

#include "lumra/driver/scene.h"

// The child group of a bounding node.
struct NodeChildren {
    int count;         // number of children the node was made with (2 to 4)
    Primitive* first;  // first child; the children are linked through `next`
};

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
