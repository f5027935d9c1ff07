// Tracing a ray and shading what it hits.
#pragma once

#include "lumra/driver/scene.h"

// Fills `color` with the light arriving along `ray`; returns the distance of
// the hit (1e10 on a miss, 0 when refused by depth).
double TraceRay(const Ray& ray, Color& color, int& depth);
