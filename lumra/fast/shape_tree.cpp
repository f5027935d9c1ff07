#include "lumra/fast/shape_tree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMRA_TREE_EIGHTS 1
#endif

#include "lumra/accel/traversal.h"
#include "lumra/fast/float_bounds.h"
#include "lumra/fast/record_lists.h"
#include "lumra/scene/constants.h"

namespace {

// From this depth on the binary build halves by count, which keeps the
// tree (and so the walks' stacks) within bounds whatever the boxes: fewer
// than 2^31 records take at most 31 halvings more.
constexpr int kHalvingDepth = 40;
constexpr int kMaxDepth = kHalvingDepth + 32;
// Each node opened leaves at most seven more kept than before.
constexpr int kStackSize = (kTreeLanes - 1) * kMaxDepth + kTreeLanes;

// The widening of the slab test's crossings (shape_walk.inc).
constexpr float kWiden = 1 + 0x1p-20f;
// Below kSurfaceTolerance, which no shape's hit comes nearer than.
constexpr float kTreeTolerance = 0.000999f;
static_assert(kTreeTolerance < kSurfaceTolerance);

// The float bound a walk tests crossings against: at least `distance`
// widened as the crossings are. The conversion rounds by at most 2^-24 and
// the product by as much; 2^-19 leaves more than 2^-20. (No hit is nearer
// than kSurfaceTolerance, so that a distance too small for a float may
// become 0.)
inline float WalkBound(double distance) { return static_cast<float>(distance) * (1 + 0x1p-19f); }

// Rays whose coordinates all lie within this are walked; beyond it the
// floats could overflow.
constexpr double kWalkable = 1e30;

// Where in a node the planes of each axis lie, for each way the ray may go
// along the axes (bit k set when it goes down axis k): the offsets of the
// three planes it enters by, then of the three it leaves by. Going up an
// axis it enters by the low bound.
struct PlaneOffsets {
    int near[3];
    int far[3];
};

constexpr PlaneOffsets MakePlaneOffsets(int downward) {
    constexpr int kRow = kTreeLanes * static_cast<int>(sizeof(float));
    PlaneOffsets offsets{};
    for (int axis = 0; axis < 3; ++axis) {
        const int down = (downward >> axis) & 1;
        offsets.near[axis] = axis * kRow + down * 3 * kRow;
        offsets.far[axis] = axis * kRow + (1 - down) * 3 * kRow;
    }
    return offsets;
}

constexpr PlaneOffsets kPlaneOffsets[8] = {
    MakePlaneOffsets(0), MakePlaneOffsets(1), MakePlaneOffsets(2), MakePlaneOffsets(3),
    MakePlaneOffsets(4), MakePlaneOffsets(5), MakePlaneOffsets(6), MakePlaneOffsets(7)};

// The ray as the slab test needs it (shape_walk.inc): the points each
// axis's planes are measured from, the inverse direction and where the
// planes lie.
struct TreeRay {
    alignas(16) float nearOrigin[4];
    alignas(16) float farOrigin[4];
    alignas(16) float inverse[4];
    alignas(16) float farInverse[4];  // the inverse widened by kWiden
    alignas(16) float down[4];        // all ones on the axes the ray goes down
    const PlaneOffsets* offsets;
};

// Makes the tree ray of `ray`; returns false, making nothing, for a ray the
// floats cannot take: a coordinate beyond kWalkable or not a number.
//
// Each origin coordinate is rounded to a float f and moved out by a margin
// of |f| * 2^-22 (at least two float steps; f is within half a step of the
// coordinate) plus 2^-100 (for coordinates that round to zero): `low` at
// most, `high` at least the coordinate. The near plane of a ray going up an
// axis is its low bound, measured from `high`; the far one the high bound,
// measured from `low`; going down, the other way round. The sign bit
// decides, so that a direction of -0 (an inverse of -infinity) enters by
// the high plane.
inline bool MakeTreeRay(const Ray& ray, TreeRay& slab) {
    const __m128d originXY = _mm_loadu_pd(&ray.origin.x);
    const __m128d originZ = _mm_load_sd(&ray.origin.z);
    const __m128d directionXY = _mm_loadu_pd(&ray.direction.x);
    const __m128d directionZ = _mm_load_sd(&ray.direction.z);
    // Bounding the sums bounds each coordinate; a NaN or an infinity
    // anywhere fails the comparison.
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d sum =
        _mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, originXY), _mm_andnot_pd(sign, directionXY)),
                   _mm_add_pd(_mm_andnot_pd(sign, originZ), _mm_andnot_pd(sign, directionZ)));
    if (_mm_movemask_pd(_mm_cmple_pd(sum, _mm_set1_pd(kWalkable))) != 3) return false;

    const __m128 origin = _mm_movelh_ps(_mm_cvtpd_ps(originXY), _mm_cvtpd_ps(originZ));
    const __m128 direction = _mm_movelh_ps(_mm_cvtpd_ps(directionXY), _mm_cvtpd_ps(directionZ));
    // In floats: one division, and a shorter wait than the double's.
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1), direction);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), origin);
    const __m128 margin =
        _mm_add_ps(_mm_mul_ps(magnitude, _mm_set1_ps(0x1p-22f)), _mm_set1_ps(0x1p-100f));
    const __m128 low = _mm_sub_ps(origin, margin);
    const __m128 high = _mm_add_ps(origin, margin);
    // All ones in the lanes of the axes the ray goes down, from the direction
    // (whose signs the inverse keeps) rather than the inverse: where the
    // planes lie is then known before the divisions end.
    const __m128 down = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(direction), 31));
    _mm_store_ps(slab.nearOrigin, _mm_or_ps(_mm_and_ps(down, low), _mm_andnot_ps(down, high)));
    _mm_store_ps(slab.farOrigin, _mm_or_ps(_mm_and_ps(down, high), _mm_andnot_ps(down, low)));
    _mm_store_ps(slab.inverse, inverse);
    _mm_store_ps(slab.farInverse, _mm_mul_ps(inverse, _mm_set1_ps(kWiden)));
    _mm_store_ps(slab.down, down);
    slab.offsets = &kPlaneOffsets[_mm_movemask_pd(directionXY) | _mm_movemask_pd(directionZ) << 2];
    return true;
}

// Whether the ray crosses the root's box below `bound`: the lanes' slab
// test with one axis a lane (the fourth enters at -infinity and leaves at
// +infinity). The root's box holds every box below it, so that a ray it
// refuses would cross none of them either: such a ray ends before the walk
// sets up its stack and the values of its node tests.
inline bool CrossRoot(const ShapeTree& tree, const TreeRay& slab, float bound) {
    const __m128 low = _mm_load_ps(tree.RootLow());
    const __m128 high = _mm_load_ps(tree.RootHigh());
    const __m128 down = _mm_load_ps(slab.down);
    const __m128 nearPlane = _mm_or_ps(_mm_and_ps(down, high), _mm_andnot_ps(down, low));
    const __m128 farPlane = _mm_or_ps(_mm_and_ps(down, low), _mm_andnot_ps(down, high));
    const __m128 enter =
        _mm_mul_ps(_mm_sub_ps(nearPlane, _mm_load_ps(slab.nearOrigin)), _mm_load_ps(slab.inverse));
    const __m128 leave =
        _mm_mul_ps(_mm_sub_ps(farPlane, _mm_load_ps(slab.farOrigin)), _mm_load_ps(slab.farInverse));
    __m128 nearBound = _mm_max_ps(enter, _mm_shuffle_ps(enter, enter, _MM_SHUFFLE(2, 3, 0, 1)));
    nearBound = _mm_max_ps(nearBound, _mm_movehl_ps(nearBound, nearBound));
    __m128 farBound = _mm_min_ps(leave, _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(2, 3, 0, 1)));
    farBound = _mm_min_ps(farBound, _mm_movehl_ps(farBound, farBound));
    nearBound = _mm_max_ss(nearBound, _mm_set_ss(kTreeTolerance));
    farBound = _mm_min_ss(farBound, _mm_set_ss(bound));
    return _mm_comile_ss(nearBound, farBound);
}

// The answers for the rays MakeTreeRay refuses: every record tested.
[[gnu::noinline]] int NearestOfEach(const ShapeTree& tree, const Ray& ray, double& best, Hit& hit,
                                    const Primitive* skip) {
    return NearestAmong(tree.Records(), ray, best, hit, skip);
}

[[gnu::noinline]] const Primitive* AnyOfEach(const ShapeTree& tree, const Ray& ray, double limit,
                                             const Primitive* skip) {
    return AnyAmong(tree.Records(), ray, limit, skip);
}

// What the nearest-hit walk keeps of a crossed node to open later.
struct Pending {
    const ShapeNode* node;
    float tNear;
};

// The SSE and AVX min/max instructions compute a < b ? a : b and
// a > b ? a : b, operand order included: a not-a-number in the first operand
// gives the second.
namespace fours {
using Lanes = __m128;
inline Lanes Splat(float value) { return _mm_set1_ps(value); }
inline Lanes LoadLanes(const float* values) { return _mm_load_ps(values); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
inline Lanes Min(Lanes a, Lanes b) { return _mm_min_ps(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm_max_ps(a, b); }
// Bit k set when lane k is crossed.
inline int Crossed(Lanes tNear, Lanes tFar) { return _mm_movemask_ps(_mm_cmple_ps(tNear, tFar)); }
inline void Store(float* to, Lanes v) { _mm_store_ps(to, v); }
constexpr int kLaneCount = 4;
#include "lumra/fast/shape_walk.inc"
}  // namespace fours

#if defined(LUMRA_TREE_EIGHTS)
// Compiled for AVX2, not FMA: every product stays rounded on its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace eights {
using Lanes = __m256;
inline Lanes Splat(float value) { return _mm256_set1_ps(value); }
inline Lanes LoadLanes(const float* values) { return _mm256_load_ps(values); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_ps(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm256_mul_ps(a, b); }
inline Lanes Min(Lanes a, Lanes b) { return _mm256_min_ps(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm256_max_ps(a, b); }
inline int Crossed(Lanes tNear, Lanes tFar) {
    return _mm256_movemask_ps(_mm256_cmp_ps(tNear, tFar, _CMP_LE_OQ));
}
inline void Store(float* to, Lanes v) { _mm256_store_ps(to, v); }
constexpr int kLaneCount = 8;
#include "lumra/fast/shape_walk.inc"

// CrossRoot for up to eight rays, one a lane: MakeTreeRay's values and the
// root's slab test with the same operations in the same order, the four
// lanes' reductions in pairs as CrossRoot takes them (its fourth axis
// enters at -infinity and leaves at +infinity), so that a ray refused here
// is refused there. A ray MakeTreeRay might refuse is kept, and so is one
// whose comparison is unordered.
int CrossRootBatch(const ShapeTree& tree, const Ray* rays, const double* bounds, int count) {
    // Each ray as two rows of four floats, (ox, oy, oz, dx) and (oz, dx, dy,
    // dz), read within its own six doubles; the rows of four rays at a time
    // turned into columns. A lane past `count` takes the first ray.
    __m128 first[kTreeLanes];
    __m128 second[kTreeLanes];
#pragma GCC unroll 8
    for (int i = 0; i < kTreeLanes; ++i) {
        const Ray& ray = rays[i < count ? i : 0];
        first[i] = _mm256_cvtpd_ps(_mm256_loadu_pd(&ray.origin.x));
        second[i] = _mm256_cvtpd_ps(_mm256_loadu_pd(&ray.origin.z));
    }
#pragma GCC unroll 2
    for (int h = 0; h < kTreeLanes; h += 4) {
        _MM_TRANSPOSE4_PS(first[h], first[h + 1], first[h + 2], first[h + 3]);
        _MM_TRANSPOSE4_PS(second[h], second[h + 1], second[h + 2], second[h + 3]);
    }
    const __m256 origin[3] = {_mm256_set_m128(first[4], first[0]),
                              _mm256_set_m128(first[5], first[1]),
                              _mm256_set_m128(first[6], first[2])};
    const __m256 direction[3] = {_mm256_set_m128(first[7], first[3]),
                                 _mm256_set_m128(second[6], second[2]),
                                 _mm256_set_m128(second[7], second[3])};
    // A float coordinate within 1e29 keeps MakeTreeRay's sums of the doubles
    // within kWalkable; a ray it might refuse (beyond, or not a number) is
    // kept.
    static_assert(kWalkable >= 5e29);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 walkableBound = _mm256_set1_ps(1e29f);
    __m256 walkable = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        walkable = _mm256_and_ps(
            walkable, _mm256_cmp_ps(_mm256_andnot_ps(sign, origin[a]), walkableBound, _CMP_LE_OQ));
        walkable = _mm256_and_ps(walkable, _mm256_cmp_ps(_mm256_andnot_ps(sign, direction[a]),
                                                         walkableBound, _CMP_LE_OQ));
    }
    const int kept = ~_mm256_movemask_ps(walkable);
    alignas(32) double boundValues[kTreeLanes];
#pragma GCC unroll 8
    for (int i = 0; i < kTreeLanes; ++i) boundValues[i] = bounds[i < count ? i : 0];
    // WalkBound, lane by lane.
    const __m256 bound =
        _mm256_mul_ps(_mm256_set_m128(_mm256_cvtpd_ps(_mm256_load_pd(boundValues + 4)),
                                      _mm256_cvtpd_ps(_mm256_load_pd(boundValues))),
                      _mm256_set1_ps(1 + 0x1p-19f));
    __m256 enter[3];
    __m256 leave[3];
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const __m256 o = origin[a];
        const __m256 d = direction[a];
        const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1), d);
        const __m256 margin =
            _mm256_add_ps(_mm256_mul_ps(_mm256_andnot_ps(sign, o), _mm256_set1_ps(0x1p-22f)),
                          _mm256_set1_ps(0x1p-100f));
        const __m256 low = _mm256_sub_ps(o, margin);
        const __m256 high = _mm256_add_ps(o, margin);
        // Blends by the direction's sign bit, as MakeTreeRay's mask.
        const __m256 nearOrigin = _mm256_blendv_ps(high, low, d);
        const __m256 farOrigin = _mm256_blendv_ps(low, high, d);
        const __m256 farInverse = _mm256_mul_ps(inverse, _mm256_set1_ps(kWiden));
        const __m256 rootLow = _mm256_set1_ps(tree.RootLow()[a]);
        const __m256 rootHigh = _mm256_set1_ps(tree.RootHigh()[a]);
        const __m256 nearPlane = _mm256_blendv_ps(rootLow, rootHigh, d);
        const __m256 farPlane = _mm256_blendv_ps(rootHigh, rootLow, d);
        enter[a] = _mm256_mul_ps(_mm256_sub_ps(nearPlane, nearOrigin), inverse);
        leave[a] = _mm256_mul_ps(_mm256_sub_ps(farPlane, farOrigin), farInverse);
    }
    const __m256 nearBound =
        _mm256_max_ps(_mm256_max_ps(_mm256_max_ps(enter[0], enter[1]),
                                    _mm256_max_ps(enter[2], _mm256_set1_ps(-kFloatInfinity))),
                      _mm256_set1_ps(kTreeTolerance));
    const __m256 farBound =
        _mm256_min_ps(_mm256_min_ps(_mm256_min_ps(leave[0], leave[1]),
                                    _mm256_min_ps(leave[2], _mm256_set1_ps(kFloatInfinity))),
                      bound);
    const int crossed = _mm256_movemask_ps(_mm256_cmp_ps(nearBound, farBound, _CMP_NGT_UQ));
    return (crossed | kept) & ((1 << count) - 1);
}

// Nearest for a batch, the rays walking together: a node's boxes are tested
// for each ray that reached it, a child is opened for the rays that cross
// it, and a record is tested for each of them. The order of the records is
// not each ray's own, so that of two records hit at the same nearest
// distance it may keep another: such a ray walks again alone.
int NearestPacket(const ShapeTree& tree, const Ray* rays, int lanes, double* bestOut,
                  Hit* const* hits, const Primitive* skip) {
    // A kept node, the rays that cross it and where each enters it.
    struct Entry {
        alignas(32) float tNear[kTreeLanes];
        const ShapeNode* node;
        int lanes;
    };
    TreeRay slab[kTreeLanes];
    double best[kTreeLanes];
    alignas(32) float bound[kTreeLanes];
    const Primitive* nearest[kTreeLanes];
    int walked = 0;
    int found = 0;
    for (int m = lanes; m != 0; m &= m - 1) {
        const int i = __builtin_ctz(m);
        if (MakeTreeRay(rays[i], slab[i])) {
            walked |= 1 << i;
            best[i] = bestOut[i];
            bound[i] = WalkBound(best[i]);
        } else {
            found |= Nearest(tree, rays[i], bestOut[i], *hits[i], skip) << i;
        }
    }
    if (walked == 0) return found;
    int ties = 0;
    int hit = 0;
    Entry stack[kStackSize];
    int top = 0;
    const ShapeNode* node = tree.Root();
    int active = walked;
    for (;;) {
        int childLanes[kTreeLanes] = {};
        alignas(32) float tNear[kTreeLanes][kTreeLanes];
        int any = 0;
        for (int m = active; m != 0; m &= m - 1) {
            const int i = __builtin_ctz(m);
            const int crossed = CrossNode(node, slab[i], bound[i], tNear[i]);
            any |= crossed;
            for (int c = crossed; c != 0; c &= c - 1) childLanes[__builtin_ctz(c)] |= 1 << i;
        }
        // The child the first of its rays enters first is opened next.
        int next = -1;
        float nextT = 0;
        int records = 0;
        for (int c = any; c != 0; c &= c - 1) {
            const int k = __builtin_ctz(c);
            const std::uintptr_t ref = node->refs[k];
            if ((ref & 1) == 0) {
                records |= 1 << k;
                continue;
            }
            const float t = tNear[__builtin_ctz(childLanes[k])][k];
            int keep = k;
            if (next < 0 || t < nextT) {
                keep = next;
                next = k;
                nextT = t;
            }
            if (keep < 0) continue;
            Entry& entry = stack[top++];
            entry.node = reinterpret_cast<const ShapeNode*>(node->refs[keep] - 1);
            entry.lanes = childLanes[keep];
            for (int m = childLanes[keep]; m != 0; m &= m - 1) {
                const int i = __builtin_ctz(m);
                entry.tNear[i] = tNear[i][keep];
            }
        }
        alignas(32) float nextNear[kTreeLanes];
        if (next >= 0)
            for (int m = childLanes[next]; m != 0; m &= m - 1) {
                const int i = __builtin_ctz(m);
                nextNear[i] = tNear[i][next];
            }
        for (; records != 0; records &= records - 1) {
            const int k = __builtin_ctz(records);
            const auto* record = reinterpret_cast<const Primitive*>(node->refs[k]);
            if (record == nullptr || record == skip) continue;
            for (int m = childLanes[k]; m != 0; m &= m - 1) {
                const int i = __builtin_ctz(m);
                Hit local;
                if (Intersect(record, rays[i], local) == 0) continue;
                if (local.distance < best[i]) {
                    *hits[i] = local;
                    best[i] = local.distance;
                    bound[i] = WalkBound(best[i]);
                    nearest[i] = record;
                    hit |= 1 << i;
                    ties &= ~(1 << i);
                } else if (local.distance == best[i] && ((hit >> i) & 1) != 0 &&
                           record != nearest[i]) {
                    ties |= 1 << i;
                }
            }
        }
        // A ray whose best hit lies before a kept node's entry leaves it.
        const __m256 bounds = _mm256_load_ps(bound);
        if (next >= 0) {
            active = childLanes[next] & _mm256_movemask_ps(_mm256_cmp_ps(_mm256_load_ps(nextNear),
                                                                         bounds, _CMP_LE_OQ));
            if (active != 0) {
                node = reinterpret_cast<const ShapeNode*>(node->refs[next] - 1);
                continue;
            }
        }
        active = 0;
        while (active == 0 && top > 0) {
            const Entry& entry = stack[--top];
            active = entry.lanes & _mm256_movemask_ps(_mm256_cmp_ps(_mm256_load_ps(entry.tNear),
                                                                    bounds, _CMP_LE_OQ));
            node = entry.node;
        }
        if (active == 0) break;
    }
    for (int m = walked & ~ties; m != 0; m &= m - 1) {
        const int i = __builtin_ctz(m);
        bestOut[i] = best[i];
    }
    for (int m = ties; m != 0; m &= m - 1) {
        const int i = __builtin_ctz(m);
        Nearest(tree, rays[i], bestOut[i], *hits[i], skip);
    }
    return found | hit;
}
}  // namespace eights
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// ---- Building ---------------------------------------------------------------

struct Box {
    double low[3];
    double high[3];
};

inline void Grow(Box& box, const Box& other) {
    box.low[0] = other.low[0] < box.low[0] ? other.low[0] : box.low[0];
    box.low[1] = other.low[1] < box.low[1] ? other.low[1] : box.low[1];
    box.low[2] = other.low[2] < box.low[2] ? other.low[2] : box.low[2];
    box.high[0] = other.high[0] > box.high[0] ? other.high[0] : box.high[0];
    box.high[1] = other.high[1] > box.high[1] ? other.high[1] : box.high[1];
    box.high[2] = other.high[2] > box.high[2] ? other.high[2] : box.high[2];
}

constexpr double kHuge = 1e300;

inline Box EmptyBox() { return {{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}}; }

inline double HalfArea(const Box& box) {
    const double x = box.high[0] - box.low[0];
    const double y = box.high[1] - box.low[1];
    const double z = box.high[2] - box.low[2];
    return x * y + y * z + z * x;
}

// A binary tree first: a node of two children, or a leaf of one record.
// The box of a binary node, rounded outward to floats: what the wide
// nodes keep of it.
struct FloatBox {
    float low[3];
    float high[3];
};

inline FloatBox Outward(const Box& box) {
    FloatBox out;
    for (int a = 0; a < 3; ++a) {
        out.low[a] = FloatBelow(box.low[a]);
        out.high[a] = FloatAbove(box.high[a]);
    }
    return out;
}

inline double HalfArea(const FloatBox& box) {
    const double x = static_cast<double>(box.high[0]) - box.low[0];
    const double y = static_cast<double>(box.high[1]) - box.low[1];
    const double z = static_cast<double>(box.high[2]) - box.low[2];
    return x * y + y * z + z * x;
}

// A binary tree first: a node of two children, or a leaf of one record.
struct BinaryNode {
    FloatBox box;
    int left;  // -1 for a leaf
    int right;
    int record;
};

struct Item {
    Box box;
    double centre[3];
    int record;
};

constexpr int kBins = 16;

class BinaryBuilder {
  public:
    explicit BinaryBuilder(const std::vector<const Primitive*>& records) {
        items_.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Primitive* p = records[i];
            Item item;
            for (int a = 0; a < 3; ++a) {
                item.box.low[a] = p->slabMin[a];
                item.box.high[a] = p->slabMax[a];
                item.centre[a] = 0.5 * p->slabMin[a] + 0.5 * p->slabMax[a];
            }
            item.record = static_cast<int>(i);
            items_.push_back(item);
        }
        nodes_.reserve(2 * records.size());
    }

    int Build(int first, int end, int depth) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({});
        Box box = EmptyBox();
        Box centres = EmptyBox();
        for (int i = first; i < end; ++i) {
            const Item& item = items_[i];
            Grow(box, item.box);
            Grow(centres, {{item.centre[0], item.centre[1], item.centre[2]},
                           {item.centre[0], item.centre[1], item.centre[2]}});
        }
        nodes_[index].box = Outward(box);
        if (end - first == 1) {
            nodes_[index].left = nodes_[index].right = -1;
            nodes_[index].record = items_[first].record;
            return index;
        }
        const int middle = Split(first, end, depth, centres);
        const int left = Build(first, middle, depth + 1);
        const int right = Build(middle, end, depth + 1);
        nodes_[index].left = left;
        nodes_[index].right = right;
        nodes_[index].record = -1;
        return index;
    }

    // The tree built, taken out of the builder (whose items can then go).
    std::vector<BinaryNode> TakeNodes() { return std::move(nodes_); }

  private:
    // Where [first, end) splits, the items partitioned around it: the
    // cheapest of the binned planes by the surface area heuristic, or the
    // middle by count when the centres do not spread or the tree grows deep.
    int Split(int first, int end, int depth, const Box& centres) {
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (centres.high[a] - centres.low[a] > centres.high[axis] - centres.low[axis]) axis = a;
        if (!(centres.high[axis] > centres.low[axis]) || depth >= kHalvingDepth || end - first <= 8)
            return Halve(first, end, axis);

        double bestCost = 0;
        int bestAxis = -1, bestBin = 0;
        for (int a = axis; a == axis; ++a) {
            const double low = centres.low[a];
            const double width = centres.high[a] - low;
            if (!(width > 0)) continue;
            const double scale = kBins / width;
            Box bins[kBins];
            int counts[kBins] = {};
            for (Box& b : bins) b = EmptyBox();
            for (int i = first; i < end; ++i) {
                const int bin = BinOf(items_[i].centre[a], low, scale);
                Grow(bins[bin], items_[i].box);
                ++counts[bin];
            }
            // Areas from the right, then a sweep from the left.
            double rightArea[kBins];
            int rightCount[kBins];
            Box sweep = EmptyBox();
            int n = 0;
            for (int b = kBins - 1; b > 0; --b) {
                Grow(sweep, bins[b]);
                n += counts[b];
                rightArea[b] = n > 0 ? HalfArea(sweep) : 0;
                rightCount[b] = n;
            }
            sweep = EmptyBox();
            n = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                Grow(sweep, bins[b]);
                n += counts[b];
                if (n == 0 || rightCount[b + 1] == 0) continue;
                const double cost = HalfArea(sweep) * n + rightArea[b + 1] * rightCount[b + 1];
                if (bestAxis < 0 || cost < bestCost) {
                    bestCost = cost;
                    bestAxis = a;
                    bestBin = b;
                }
            }
        }
        if (bestAxis < 0) return Halve(first, end, axis);
        const double low = centres.low[bestAxis];
        const double scale = kBins / (centres.high[bestAxis] - low);
        const auto middle = std::partition(
            items_.begin() + first, items_.begin() + end,
            [&](const Item& item) { return BinOf(item.centre[bestAxis], low, scale) <= bestBin; });
        const int at = static_cast<int>(middle - items_.begin());
        if (at == first || at == end) return Halve(first, end, axis);
        return at;
    }

    // Clamped before the conversion: centres spread over a subnormal width
    // have an infinite scale, and the product may be infinite or NaN.
    static int BinOf(double centre, double low, double scale) {
        const double at = (centre - low) * scale;
        if (!(at > 0)) return 0;
        return at < kBins - 1 ? static_cast<int>(at) : kBins - 1;
    }

    int Halve(int first, int end, int axis) {
        const int middle = first + (end - first) / 2;
        std::nth_element(items_.begin() + first, items_.begin() + middle, items_.begin() + end,
                         [axis](const Item& a, const Item& b) {
                             return a.centre[axis] < b.centre[axis] ||
                                    (a.centre[axis] == b.centre[axis] && a.record < b.record);
                         });
        return middle;
    }

    std::vector<Item> items_;
    std::vector<BinaryNode> nodes_;
};

// How the binary tree becomes the tree of eight lanes: the layout of least
// expected cost, worked out bottom up (the collapse of Ylitie, Karras and
// Laine, 2017). A ray reaches a box with a chance that goes with its area;
// a node it reaches costs a slab test, a record it reaches its own test,
// about as much. For each binary node and each number of lanes j up to
// eight: the least cost of holding its subtree in j lanes of the node
// above it, either as one child node of its own or split between its two
// children. Without it, opening the widest child until there are eight
// left most nodes at the bottom with two records (spheres: 240 of 329).
constexpr double kNodeCost = 1;
constexpr double kRecordCost = 1;

struct LanePlan {
    // cost[j]: the least cost in at most j lanes; split[j]: the lanes the
    // left child takes of them, 0 for a child node of its own.
    float cost[kTreeLanes + 1];
    std::uint8_t split[kTreeLanes + 1];
    // The left child's share of the lanes of this node's own node.
    std::uint8_t ownSplit;
};

std::vector<LanePlan> PlanLanes(const std::vector<BinaryNode>& binary) {
    std::vector<LanePlan> plans(binary.size());
    // The chances relative to the root's area; a box of no area still
    // costs a little.
    const double floor = HalfArea(binary[0].box) * 1e-9 + 1e-300;
    const double whole = HalfArea(binary[0].box) + floor;
    // Children are made after their parents: from the end, every child is
    // planned before its parent.
    for (std::size_t n = binary.size(); n-- > 0;) {
        const BinaryNode& node = binary[n];
        LanePlan& plan = plans[n];
        const double area = (HalfArea(node.box) + floor) / whole;
        if (node.left < 0) {
            for (int j = 0; j <= kTreeLanes; ++j) {
                plan.cost[j] = static_cast<float>(kRecordCost * area);
                plan.split[j] = 0;
            }
            plan.ownSplit = 0;
            continue;
        }
        const LanePlan& left = plans[node.left];
        const LanePlan& right = plans[node.right];
        float shared[kTreeLanes + 1];
        std::uint8_t sharedSplit[kTreeLanes + 1] = {};
        for (int j = 2; j <= kTreeLanes; ++j) {
            shared[j] = left.cost[1] + right.cost[j - 1];
            sharedSplit[j] = 1;
            for (int i = 2; i < j; ++i) {
                const float cost = left.cost[i] + right.cost[j - i];
                if (cost < shared[j]) {
                    shared[j] = cost;
                    sharedSplit[j] = static_cast<std::uint8_t>(i);
                }
            }
        }
        const float own = static_cast<float>(kNodeCost * area) + shared[kTreeLanes];
        plan.ownSplit = sharedSplit[kTreeLanes];
        plan.cost[0] = own;
        plan.cost[1] = own;
        plan.split[0] = plan.split[1] = 0;
        for (int j = 2; j <= kTreeLanes; ++j) {
            const bool apart = shared[j] < own;
            plan.cost[j] = apart ? shared[j] : own;
            plan.split[j] = apart ? sharedSplit[j] : 0;
        }
    }
    return plans;
}

// Makes the nodes of the plan, depth first, each node's children right
// after it.
struct WideBuilder {
    const std::vector<BinaryNode>& binary;
    const std::vector<LanePlan>& plans;
    const std::vector<const Primitive*>& records;
    std::vector<ShapeNode>& nodes;

    // The lanes binary node `index` fills when it takes `lanes` of them.
    void Lanes(int index, int lanes, int* out, int& count) const {
        const BinaryNode& node = binary[index];
        const int split = plans[index].split[lanes];
        if (node.left < 0 || split == 0) {
            out[count++] = index;
            return;
        }
        Lanes(node.left, split, out, count);
        Lanes(node.right, lanes - split, out, count);
    }

    // Makes the node of binary node `index` (an inner one) and those under
    // it; returns its place.
    std::size_t Make(int index) {
        int children[kTreeLanes];
        int count = 0;
        const int split = plans[index].ownSplit;
        Lanes(binary[index].left, split, children, count);
        Lanes(binary[index].right, kTreeLanes - split, children, count);
        return Make(children, count);
    }

    // Makes the node holding `children` (and those under them).
    std::size_t Make(const int* children, int count) {
        const std::size_t at = nodes.size();
        nodes.emplace_back();
        std::size_t made[kTreeLanes] = {};
        for (int k = 0; k < count; ++k)
            if (binary[children[k]].left >= 0) made[k] = Make(children[k]);
        ShapeNode& node = nodes[at];
        for (int k = 0; k < kTreeLanes; ++k) {
            for (int a = 0; a < 3; ++a) {
                node.bounds[0][a][k] = k < count ? binary[children[k]].box.low[a] : kFloatInfinity;
                node.bounds[1][a][k] =
                    k < count ? binary[children[k]].box.high[a] : -kFloatInfinity;
            }
            node.refs[k] = 0;
            if (k >= count) continue;
            const BinaryNode& child = binary[children[k]];
            if (child.left < 0) {
                node.refs[k] = reinterpret_cast<std::uintptr_t>(records[child.record]);
            } else {
                // The place for now; made an address once every node is.
                node.refs[k] = (made[k] << 1) | 1;
            }
        }
        return at;
    }
};

}  // namespace

namespace {

int NoNearest(const ShapeTree&, const Ray&, double&, Hit&, const Primitive*) { return 0; }
const Primitive* NoAny(const ShapeTree&, const Ray&, double, const Primitive*) { return nullptr; }
int NoRays(const ShapeTree&, const Ray*, const double*, int) { return 0; }
int EveryRay(const ShapeTree&, const Ray*, const double*, int count) { return (1 << count) - 1; }
int NoBatch(const ShapeTree&, const Ray*, int, double*, Hit* const*, const Primitive*) { return 0; }
// The rays of a batch one after the other.
int EachRay(const ShapeTree& tree, const Ray* rays, int lanes, double* best, Hit* const* hits,
            const Primitive* skip) {
    int found = 0;
    for (; lanes != 0; lanes &= lanes - 1) {
        const int i = __builtin_ctz(lanes);
        found |= tree.Nearest(rays[i], best[i], *hits[i], skip) << i;
    }
    return found;
}

}  // namespace

ShapeTree::ShapeTree() : nearest_(NoNearest), any_(NoAny), gate_(NoRays), batch_(NoBatch) {}

void ShapeTree::Build(const std::vector<const Primitive*>& records) {
    nodes_.clear();
    records_ = records;
    nearest_ = NoNearest;
    any_ = NoAny;
    gate_ = NoRays;
    batch_ = NoBatch;
    if (records.empty()) return;
    std::vector<BinaryNode> binary;
    {
        BinaryBuilder builder(records);
        builder.Build(0, static_cast<int>(records.size()), 0);
        binary = builder.TakeNodes();
    }
    for (int a = 0; a < 3; ++a) {
        rootMin_[a] = binary[0].box.low[a];
        rootMax_[a] = binary[0].box.high[a];
    }
    const std::vector<LanePlan> plans = PlanLanes(binary);
    WideBuilder wide{binary, plans, records, nodes_};
    if (binary[0].left < 0) {
        const int only = 0;
        wide.Make(&only, 1);
    } else {
        wide.Make(0);
    }
    // The union of the root's lanes: every box below lies within it.
    for (int a = 0; a < 3; ++a) {
        const float* low = nodes_[0].bounds[0][a];
        const float* high = nodes_[0].bounds[1][a];
        rootLow_[a] = *std::min_element(low, low + kTreeLanes);
        rootHigh_[a] = *std::max_element(high, high + kTreeLanes);
    }
    rootLow_[3] = -kFloatInfinity;
    rootHigh_[3] = kFloatInfinity;
    for (ShapeNode& node : nodes_)
        for (std::uintptr_t& ref : node.refs)
            if (ref & 1) ref = reinterpret_cast<std::uintptr_t>(&nodes_[ref >> 1]) | 1;
    KeepToFours();
#if defined(LUMRA_TREE_EIGHTS)
    if (QuadSlabTestAvailable()) {
        nearest_ = eights::Nearest;
        any_ = eights::Any;
        gate_ = eights::CrossRootBatch;
        batch_ = eights::NearestPacket;
    }
#endif
}

void ShapeTree::KeepToFours() {
    if (nodes_.empty()) return;
    nearest_ = fours::Nearest;
    any_ = fours::Any;
    gate_ = EveryRay;
    batch_ = EachRay;
}

namespace {

void WalkNode(const ShapeNode& node, BoxVisitor& visitor) {
    for (int k = 0; k < kTreeLanes; ++k) {
        const std::uintptr_t ref = node.refs[k];
        if (ref == 0) continue;
        const double low[3] = {node.bounds[0][0][k], node.bounds[0][1][k], node.bounds[0][2][k]};
        const double high[3] = {node.bounds[1][0][k], node.bounds[1][1][k], node.bounds[1][2][k]};
        if ((ref & 1) == 0) {
            visitor.Reach(reinterpret_cast<const Primitive*>(ref), low, high);
        } else {
            visitor.Enter(low, high);
            WalkNode(*reinterpret_cast<const ShapeNode*>(ref - 1), visitor);
            visitor.Leave();
        }
    }
}

}  // namespace

void ShapeTree::Walk(BoxVisitor& visitor) const {
    if (nodes_.empty()) return;
    visitor.Enter(rootMin_, rootMax_);
    WalkNode(nodes_[0], visitor);
    visitor.Leave();
}
