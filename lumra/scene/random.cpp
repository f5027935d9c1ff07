#include "lumra/scene/random.h"

#include <cstdint>

namespace {
// Every thread, the main thread included, starts its generator at 1.
thread_local std::uint32_t randomState = 1;
}  // namespace

int NextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void ResetRandom() { randomState = 1; }
