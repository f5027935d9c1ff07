// Nearest-hit search through the bounding hierarchy.
#pragma once

#include "lumra/scene/scene.h"

// Returns 1 when a primitive other than `skip` is hit at a distance strictly
// below `limit`, with `hit` filled from the nearest such hit; 0 otherwise.
int FindNearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip);
