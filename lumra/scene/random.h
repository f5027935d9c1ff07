// The renderer's random generator: one state per thread, seeded with 1, so
// a render is repeatable for a given thread count.
#pragma once

int NextRandom();
// Seeds the calling thread's generator with 1 again (tests).
void ResetRandom();
