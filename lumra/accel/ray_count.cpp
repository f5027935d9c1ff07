#include "lumra/accel/ray_count.h"

#include "lumra/scene/constants.h"

namespace {
// Process-wide, one slot per render thread: the innermost loops count
// without being handed anything, and the watch thread reads the sum.
RayCounter slots[kMaxThreads];
// Threads other than the render threads (tests, the main thread) count here.
RayCounter spare;
}  // namespace

// Constant-initialised, so reaching it needs no per-call initialisation check.
constinit thread_local RayCounter* threadRayCounter = &spare;

void UseRayCounter(int index) { threadRayCounter = &slots[index]; }

std::uint64_t RaysCounted() {
    std::uint64_t total = 0;
    for (const RayCounter& slot : slots) total += slot.rays.load(std::memory_order_relaxed);
    return total;
}

void ResetRayCounters() {
    for (RayCounter& slot : slots) slot.rays.store(0, std::memory_order_relaxed);
}
