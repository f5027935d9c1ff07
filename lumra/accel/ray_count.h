// Rays traced so far, for the progress of long renders. Each render thread
// counts into its own slot, so counting is one plain store per ray and no
// thread writes where another one does.
#pragma once

#include <atomic>
#include <cstdint>

struct alignas(64) RayCounter {
    std::atomic<std::uint64_t> rays{0};
};

// The slot of the calling thread: a render thread's own once it called
// UseRayCounter, a shared spare slot that nobody reads otherwise.
extern constinit thread_local RayCounter* threadRayCounter;

// Makes render thread `index` (0..kMaxThreads-1) count into its slot.
void UseRayCounter(int index);
// Rays counted in the render threads' slots since the last reset.
std::uint64_t RaysCounted();
void ResetRayCounters();

inline void CountRays(int count) {
    std::atomic<std::uint64_t>& rays = threadRayCounter->rays;
    rays.store(rays.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

inline void CountRay() { CountRays(1); }
