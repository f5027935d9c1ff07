// The renderer's random numbers, whole numbers from 0 to 32767.
//
// The exact engine draws from one generator state per thread, seeded with 1,
// so its render is repeatable for a given thread count and band split.
//
// The fast engine draws from keyed sequences instead: the row renderers key
// every sample with its point on the sample grid, and the n-th draw after the
// key is a hash of the key and n. A sample's numbers (its jitter, lens,
// soft-shadow and fuzzy-reflection draws, in the order the trace makes them)
// then depend only on where the sample lies, never on the thread that takes
// it or on what that thread rendered before.
#pragma once

int NextRandom();
// Seeds the calling thread's generator with 1 again (tests).
void ResetRandom();

// Makes the calling thread draw keyed sequences (the fast engine) or from
// its own generator (the exact engine, the default of every thread).
void UseKeyedRandom(bool keyed);
// Starts the keyed sequence of the sample at point (x, y) of the sample grid
// `grid` (samples per pixel side); the next draw is its first. Harmless for a
// thread that does not draw keyed sequences.
void KeyRandom(int x, int y, int grid);
