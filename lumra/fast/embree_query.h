// What the fast engine's callbacks share: the query a ray carries through
// Embree, the test that decides a candidate with the primitive's own
// double-precision arithmetic, and the float steps between our distances
// and Embree's.
#pragma once

#include <embree3/rtcore.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "lumra/scene/records.h"

inline constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

// What one query carries through Embree to the callbacks. Embree hands back
// the pointer to `embree`, the first member. Each query lives on its
// thread's stack: no allocation and nothing shared between threads.
struct Query {
    RTCIntersectContext embree;
    const Ray* ray;
    const Primitive* skip;
    // The compact face `skip` was built from (BuiltFaceKey), kNoFaceKey
    // when it was none.
    std::uint64_t skipFace;
    // The nearest distance accepted so far, starting at the limit; only
    // nearer hits count.
    double best;
    // Where a nearest-hit query puts its hit; nullptr for an any-hit query,
    // which stops at the first hit below the limit.
    FaceHit* hit;
    int found;
    // Whether the hit's room holds the record of the compact face accepted
    // last, which a later candidate must not be built over.
    bool roomTaken;
    // The shape of the user geometry that ended an any-hit query.
    const Primitive* occluder;
};

inline Query& QueryOf(RTCIntersectContext* context) { return *reinterpret_cast<Query*>(context); }

// Decides a candidate with the primitive's own test: a hit other than `skip`
// strictly nearer than every hit accepted before. Returns 1 when accepted.
inline int Accept(Query& query, const Primitive* record) {
    if (record == query.skip) return 0;
    Hit local;
    if (Intersect(record, *query.ray, local) == 0 || !(local.distance < query.best)) return 0;
    query.found = 1;
    if (query.hit != nullptr) {
        *query.hit = local;
        query.best = local.distance;
    }
    return 1;
}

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

// A float at least `value`, so that Embree's single-precision culling never
// passes over what the double test would still accept. Whether the rounding
// went down is a coin toss on every ray: for the positive distances of the
// rays the step up is taken without a branch, which mispredicted half the
// time and cost a twelfth of the render of the bench's spheres.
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
