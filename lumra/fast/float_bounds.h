// Single-precision bounds of double-precision values: a float at least or at
// most the value, so that a test in floats never passes over what the double
// test would still accept.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

// The float after `f` towards +infinity and towards -infinity, as
// std::nextafter gives them, without its library call (one per ray
// otherwise, and 36 per face in the build).
inline float NextUp(float f) {
    if (!(f < kFloatInfinity)) return f;  // +infinity and NaN stay
    if (f == 0) return std::numeric_limits<float>::denorm_min();
    std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    bits = f > 0 ? bits + 1 : bits - 1;
    return std::bit_cast<float>(bits);
}

inline float NextDown(float f) { return -NextUp(-f); }

// A float at least `value`. Whether the rounding went down is a coin toss on
// every ray: for the positive distances of the rays the step up is taken
// without a branch, which mispredicted half the time and cost a twelfth of
// the render of the bench's spheres.
inline float FloatAbove(double value) {
    const float f = static_cast<float>(value);
    if (f > 0 && f < kFloatInfinity) {
        const std::uint32_t up = static_cast<double>(f) < value ? 1 : 0;
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) + up);
    }
    return static_cast<double>(f) >= value ? f : NextUp(f);
}

inline float FloatBelow(double value) {
    const float f = static_cast<float>(value);
    return static_cast<double>(f) <= value ? f : NextDown(f);
}
