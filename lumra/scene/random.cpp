#include "lumra/scene/random.h"

#include <cstdint>

namespace {

struct RandomState {
    std::uint32_t generator = 1;  // the exact engine's state
    bool keyed = false;
    std::uint64_t key = 0;
    std::uint64_t count = 0;  // keyed draws since the key
};

// Every thread, the main thread included, starts its generator at 1. Per
// thread, not per scene: each render thread draws its own sequence.
thread_local RandomState state;

// The SplitMix64 finaliser: a bijection of 64-bit words whose every output
// bit depends on every input bit. SplitMix64 returns Mix(seed + n * gamma)
// as its n-th number, so the keyed sequence is SplitMix64 seeded with the
// sample's key: counter-based by construction, with no state but the key and
// the count, and known to pass BigCrush.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15u;  // 2^64 / golden ratio, odd

}  // namespace

int NextRandom() {
    if (state.keyed) {
        ++state.count;
        // The top 15 bits: the same 0..32767 scale as the exact engine.
        return static_cast<int>(Mix(state.key + state.count * kGamma) >> 49);
    }
    state.generator = state.generator * 214013u + 2531011u;
    return static_cast<int>((state.generator >> 16) & 0x7FFF);
}

void ResetRandom() { state.generator = 1; }

void UseKeyedRandom(bool keyed) { state.keyed = keyed; }

void KeyRandom(int x, int y, int grid) {
    if (!state.keyed) return;  // the exact engine's samples need no key
    // Rows above the picture (y = -1) and every grid get keys of their own.
    const std::uint64_t point = static_cast<std::uint32_t>(x) |
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32;
    state.key = Mix(Mix(point) + static_cast<std::uint64_t>(grid));
    state.count = 0;
}
