// Nearest-hit search through the bounding hierarchy.
#pragma once

#include "lumra/accel/hierarchy.h"
#include "lumra/scene/scene.h"

// Returns 1 when a primitive of `tree` other than `skip` is hit at a distance
// strictly below `limit`, with `hit` filled from the nearest such hit; 0
// otherwise. The queue holds tree.QueueSize() entries; a ray that needs more
// ends the run.
int FindNearest(const Hierarchy& tree, const Ray& ray, double limit, Hit& hit,
                const Primitive* skip);

// FindNearest tests the boxes of a node's children four at once where the
// processor runs AVX2, two at once elsewhere; both open the same boxes in the
// same order. UseQuadSlabTest(false) keeps to pairs (for the tests); true
// returns to the default where it is available.
bool QuadSlabTestAvailable();
void UseQuadSlabTest(bool use);
