// What the fast engine's Embree callbacks share: the query a ray carries
// through Embree and the test that decides a candidate with the primitive's
// own double-precision arithmetic (the float steps between our distances and
// Embree's are in float_bounds.h).
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>

#include "lumra/fast/float_bounds.h"
#include "lumra/scene/records.h"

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
    // How far back along the direction Embree's ray starts (EmbreeSegment).
    double back;
};

// Embree's distances, from corners and a ray rounded to floats, stray from
// ours by a few float steps of the coordinates over the cosine of the
// angle the ray meets a face at: beyond one unit from the origin a hit
// 0.001 away can come out behind Embree's origin, and one at the limit
// beyond the end of its segment. Embree's segment starts `back` before our
// origin and reaches past the limit by as much again and a share of the
// distance: 2^-14 of the coordinates holds strays of some 500 float steps.
// The faces' own tests then decide every candidate as before.
constexpr double kSegmentSlack = 0x1p-14;

// Where Embree's segment ends for a hit at `distance` from our origin.
inline float SegmentEnd(double distance, double back) {
    return FloatAbove(distance + back + (back + distance * kSegmentSlack));
}

inline Query& QueryOf(RTCIntersectContext* context) { return *reinterpret_cast<Query*>(context); }

// What a packet of rays (rtcIntersect8) carries through Embree: a query for
// each lane. Embree hands its callbacks all the packet's lanes (N = 8) with
// the valid mask, a single ray's (rtcIntersect1, rtcOccluded1) alone
// (N = 1, a Query).
struct QueryLanes {
    static constexpr int kLanes = 8;
    RTCIntersectContext embree;
    Query lane[kLanes];
};

inline QueryLanes& LanesOf(RTCIntersectContext* context) {
    return *reinterpret_cast<QueryLanes*>(context);
}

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
