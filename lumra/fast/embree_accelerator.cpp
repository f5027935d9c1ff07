#include "lumra/fast/embree_accelerator.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "lumra/accel/ray_count.h"
#include "lumra/fast/face_corners.h"
#include "lumra/fast/float_bounds.h"
#include "lumra/fast/shape_tree.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"

namespace {

// What one query carries through Embree to the callbacks. Embree hands back
// the pointer to `embree`, the first member. Each query lives on its
// thread's stack: no allocation and nothing shared between threads.
struct Query {
    RTCIntersectContext embree;
    const Ray* ray;
    const Primitive* skip;
    // The nearest distance accepted so far, starting at the limit; only
    // nearer hits count.
    double best;
    // Where a nearest-hit query puts its hit; nullptr for an any-hit query,
    // which stops at the first hit below the limit.
    Hit* hit;
    int found;
};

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

inline Query& QueryOf(RTCIntersectContext* context) { return *reinterpret_cast<Query*>(context); }

inline const Primitive* RecordOf(void* records, unsigned int primID) {
    return static_cast<const Primitive* const*>(records)[primID];
}

// Embree's triangle test finds the candidates; ours decides them. Queries go
// one ray at a time (rtcIntersect1, rtcOccluded1), so N is 1. An accepted
// hit of a nearest-hit query sets the ray's end from our distance, not
// Embree's: no nearer candidate is culled by a float that rounded below it.
void FilterFace(const RTCFilterFunctionNArguments* args) {
    if (args->valid[0] == 0) return;
    const unsigned primID = RTCHitN_primID(args->hit, args->N, 0);
    Query& query = QueryOf(args->context);
    if (Accept(query, RecordOf(args->geometryUserPtr, primID)) == 0) {
        args->valid[0] = 0;
        return;
    }
    if (query.hit != nullptr) RTCRayN_tfar(args->ray, args->N, 0) = FloatAbove(query.best);
}

[[noreturn]] void EngineFailure(const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n\n LUMRA's fast engine failed: %s...\n", what);
    FatalExit(1);
}

[[noreturn]] void EngineOutOfMemory() {
    std::fflush(stdout);
    std::fputs("\n\n LUMRA is out of memory while building the fast engine's hierarchy...\n",
               stderr);
    FatalExit(1);
}

void ReportDeviceError(void*, RTCError code, const char* message) {
    if (code == RTC_ERROR_OUT_OF_MEMORY) EngineOutOfMemory();
    EngineFailure(message != nullptr && *message != 0 ? message : "Embree reported an error");
}

// Primitives with a box the shapes' tree can hold (finite, within
// kUnbounded and so within floats); the rest (infinite planes, boxes beyond
// that) are tested on every ray outside the tree.
bool FloatBox(const Primitive* record) {
    for (int axis = 0; axis < 3; ++axis) {
        const double low = record->slabMin[axis];
        const double high = record->slabMax[axis];
        if (!(low > -kUnbounded && high < kUnbounded && low <= high)) return false;
        if (!std::isfinite(FloatBelow(low)) || !std::isfinite(FloatAbove(high))) return false;
    }
    return true;
}

// Embree gets each face a little larger than it is, so that it hands over
// every candidate the double test could accept; the filter then decides
// with the face's own test. Three reasons: the two tests give an edge shared
// by two faces to either face by rules of their own; they round differently
// along it; and the crossing test of flat faces counts a crossing up to
// kSurfaceTolerance beyond an edge (measured across the projection, which
// shortens in-plane distances by at most sqrt(3)).
constexpr double kFaceGrowth = 1e-4;       // of the longest edge
constexpr double kFlatFaceMargin = 0.002;  // > sqrt(3) * kSurfaceTolerance

inline float Outward(double value, double centre) {
    float f = static_cast<float>(value);
    const bool up = value >= centre;
    for (int step = 0; step < 4; ++step) f = up ? NextUp(f) : NextDown(f);
    return f;
}

// Moves every edge of the face outward by `margin` within its plane: each
// corner goes to where its two moved edges meet. A corner sharper than
// about eight degrees would have to move out of all proportion; such a
// sliver is left to the shapes' tree and false returned.
bool GrowFace(const Vector3 corners[3], bool flat, float grown[9]) {
    const Vector3 normal =
        Normalized(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
    double longest = 0;
    Vector3 outward[3];  // of edge k, from corner k to corner k + 1
    for (int k = 0; k < 3; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % 3];
        const Vector3& r = corners[(k + 2) % 3];
        longest = std::fmax(longest, Length(Sub(q, p)));
        Vector3 m = Normalized(Cross(Sub(q, p), normal));
        if (Dot(m, Sub(r, p)) > 0) m = Negate(m);
        outward[k] = m;
    }
    const double margin = (flat ? kFlatFaceMargin : 0) + kFaceGrowth * longest;
    const Vector3 centre =
        Scale(1.0 / 3, AddScaled(AddScaled(corners[0], 1, corners[1]), 1, corners[2]));
    for (int k = 0; k < 3; ++k) {
        // Corner k joins edges k - 1 and k.
        const Vector3& a = outward[(k + 2) % 3];
        const Vector3& b = outward[k];
        const double spread = 1 + Dot(a, b);
        if (!(spread >= 0.01)) return false;
        const Vector3 moved = AddScaled(corners[k], margin / spread, AddScaled(a, 1, b));
        if (!IsFinite(moved)) return false;
        grown[3 * k] = Outward(moved.x, centre.x);
        grown[3 * k + 1] = Outward(moved.y, centre.y);
        grown[3 * k + 2] = Outward(moved.z, centre.z);
    }
    return true;
}

bool FloatCorners(const Vector3 corners[3]) {
    for (int k = 0; k < 3; ++k) {
        const double c[3] = {corners[k].x, corners[k].y, corners[k].z};
        for (double value : c)
            if (!(std::fabs(value) < 1e30)) return false;
    }
    return true;
}

// The shape that ended the calling thread's last shadow ray through the
// tree. The shadow rays of neighbouring pixels towards a light often stop at
// the same shape, whose own test then answers before the tree is walked.
// One shape, not the last two: each costs a test on every shadow ray that
// gets this far, and the second saved less than it cost (spheres -2.6 %,
// mixed -1.5 %, deep -0.5 % instructions with one). Only shapes of the tree
// are kept: in a mesh the occluding face changes from pixel to pixel and
// testing it first cost more than it saved. The entry carries the build it
// came from, so that no record of another accelerator is ever tested.
struct RecentOccluder {
    std::uint64_t build;
    const Primitive* record;
};
// Per thread, as the ray counters: it outlives each query and is read and
// written on every shadow ray without a lock.
thread_local RecentOccluder recentOccluder;
// Process-wide, so that an accelerator built at a freed one's address never
// takes that one's entries for its own.
std::atomic<std::uint64_t> buildCount{0};

class EmbreeAccelerator final : public Accelerator {
  public:
    ~EmbreeAccelerator() override {
        if (scene_ != nullptr) rtcReleaseScene(scene_);
        if (device_ != nullptr) rtcReleaseDevice(device_);
    }

    void Build(const Scene& scene) override;
    int Nearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) const override;
    int Any(const Ray& ray, double limit, const Primitive* skip) const override;
    bool Walk(BoxVisitor& visitor) const override;

  private:
    // Puts each primitive on the list it is decided from: faces_, shapes_
    // or outside_.
    void Sort(const Scene& scene);
    void StartEmbree(const Scene& scene);
    void AddFaces();
    // The faces' part of the queries, through Embree, after the tree's.
    [[gnu::noinline]] int NearestFace(const Ray& ray, double best, Hit& hit, const Primitive* skip,
                                      int found) const;
    [[gnu::noinline]] int AnyFace(const Ray& ray, double limit, const Primitive* skip) const;
    void Begin(Query& query, const Ray& ray, double limit, const Primitive* skip) const;
    // Tests every face in turn, for the rays Embree cannot take; `any`
    // stops at the first hit.
    int AcceptEach(Query& query, bool any) const;

    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
    // Embree's primID indexes the faces.
    std::vector<const Primitive*> faces_;
    std::vector<const Primitive*> shapes_;
    ShapeTree tree_;
    std::vector<const Primitive*> outside_;
    // The only primitive of a one-primitive scene, else nullptr.
    const Primitive* lone_ = nullptr;
    // This build's mark on the recent occluder.
    std::uint64_t build_ = 0;
    // The face corners, three per face, and their index triples.
    std::vector<float> corners_;
    std::vector<std::uint32_t> indices_;
};

void EmbreeAccelerator::Build(const Scene& scene) {
    build_ = ++buildCount;
    // The lists and the tree are the build's own allocations.
    try {
        Sort(scene);
        tree_.Build(shapes_);
    } catch (const std::bad_alloc&) {
        EngineOutOfMemory();
    }
    if (!faces_.empty()) StartEmbree(scene);
}

void EmbreeAccelerator::Sort(const Scene& scene) {
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) {
        Vector3 corners[3];
        const bool face = p->type == kTriangle || p->type == kTexturedTriangle ||
                          p->type == kPatch || p->type == kTexturedPatch;
        float grown[9];
        const bool flat = p->type == kTriangle || p->type == kTexturedTriangle;
        if (face && FaceCorners(p, corners) && FloatCorners(corners) &&
            GrowFace(corners, flat, grown)) {
            corners_.insert(corners_.end(), grown, grown + 9);
            faces_.push_back(p);
        } else if (p->type != kPlane && FloatBox(p)) {
            shapes_.push_back(p);
        } else {
            // Infinite planes and whatever is too large for floats: their
            // own test decides them on every ray.
            outside_.push_back(p);
        }
    }
    if (scene.primitives != nullptr && scene.primitives->next == nullptr) lone_ = scene.primitives;
    // Faces that are no more than the other shapes go into the shapes' tree,
    // decided by their own test: one walk instead of two. A mesh keeps
    // Embree's triangle test.
    if (!shapes_.empty() && faces_.size() <= shapes_.size()) {
        shapes_.insert(shapes_.end(), faces_.begin(), faces_.end());
        faces_.clear();
        corners_.clear();
    }
}

void EmbreeAccelerator::StartEmbree(const Scene& scene) {
    // Embree builds on as many threads as the render may use (-t), so that
    // a run sharing a machine keeps to its share. Its kernels go no wider
    // than AVX2: single rays walk nodes of eight boxes either way, and on
    // the bench machine (AVX-512) the AVX2 kernels rendered every bench
    // scene 1 to 5 % faster.
    char config[48] = "max_isa=avx2";
    if (scene.settings.threadCount > 0)
        std::snprintf(config, sizeof config, "max_isa=avx2,threads=%d", scene.settings.threadCount);
    device_ = rtcNewDevice(config);
    if (device_ == nullptr) {
        const RTCError code = rtcGetDeviceError(nullptr);
        if (code == RTC_ERROR_OUT_OF_MEMORY) EngineOutOfMemory();
        EngineFailure("Embree could not start");
    }
    rtcSetDeviceErrorFunction(device_, ReportDeviceError, nullptr);
    scene_ = rtcNewScene(device_);
    // No robust mode: the faces overlap their neighbours (GrowFace), so the
    // faster triangle test leaves no crack on a shared edge either, and a
    // mesh renders 6 to 8 % faster; the bench's pictures and models stay
    // the same.
    // The medium build (no spatial splits) takes a third less time on a
    // large mesh and traces as fast here.
    rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_MEDIUM);
    AddFaces();
    rtcCommitScene(scene_);
}

void EmbreeAccelerator::AddFaces() {
    if (faces_.empty()) return;
    const std::size_t count = faces_.size();
    indices_.resize(3 * count);
    for (std::size_t i = 0; i < 3 * count; ++i) indices_[i] = static_cast<std::uint32_t>(i);
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               corners_.data(), 0, 3 * sizeof(float), 3 * count);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                               indices_.data(), 0, 3 * sizeof(std::uint32_t), count);
    rtcSetGeometryUserData(geometry, faces_.data());
    rtcSetGeometryIntersectFilterFunction(geometry, FilterFace);
    rtcSetGeometryOccludedFilterFunction(geometry, FilterFace);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene_, geometry);
    rtcReleaseGeometry(geometry);
}

void EmbreeAccelerator::Begin(Query& query, const Ray& ray, double limit,
                              const Primitive* skip) const {
    rtcInitIntersectContext(&query.embree);
    query.ray = &ray;
    query.skip = skip;
    query.best = limit;
    query.found = 0;
}

int EmbreeAccelerator::AcceptEach(Query& query, bool any) const {
    for (const Primitive* record : faces_)
        if (Accept(query, record) != 0 && any) return 1;
    return query.found;
}

// Fills Embree's single-precision ray from ours, up to `limit`.
void EmbreeRay(const Ray& ray, double limit, RTCRay& out) {
    out.org_x = static_cast<float>(ray.origin.x);
    out.org_y = static_cast<float>(ray.origin.y);
    out.org_z = static_cast<float>(ray.origin.z);
    out.dir_x = static_cast<float>(ray.direction.x);
    out.dir_y = static_cast<float>(ray.direction.y);
    out.dir_z = static_cast<float>(ray.direction.z);
    out.tnear = 0;
    out.tfar = FloatAbove(limit);
    out.time = 0;
    out.mask = 0xFFFFFFFFu;
    out.id = 0;
    out.flags = 0;
}

// Embree takes only rays whose coordinates lie within about 1.8e18 and
// whose distances are numbers; any other ray (a direction gone to NaN, a
// point far out) is answered by testing every primitive in turn.
inline bool EmbreeTakes(const Ray& ray, double limit) {
    constexpr double kLarge = 1.8e18;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    // Bounding the sum bounds each coordinate, in one comparison; a NaN or
    // an infinity anywhere fails it.
    const double sum = std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z) + std::fabs(d.x) +
                       std::fabs(d.y) + std::fabs(d.z);
    return sum <= kLarge && limit == limit;
}

int EmbreeAccelerator::Nearest(const Ray& ray, double limit, Hit& hit,
                               const Primitive* skip) const {
    CountRay();
    // The hierarchy lets the only primitive of a scene answer alone, past
    // the limit and the primitive to skip; the pictures stay the same.
    if (lone_ != nullptr) return Intersect(lone_, ray, hit);
    double best = limit;
    int found = 0;
    for (const Primitive* record : outside_) {
        Hit local;
        if (record != skip && Intersect(record, ray, local) != 0 && local.distance < best) {
            hit = local;
            best = local.distance;
            found = 1;
        }
    }
    found |= tree_.Nearest(ray, best, hit, skip);
    if (scene_ == nullptr) return found;
    return NearestFace(ray, best, hit, skip, found);
}

int EmbreeAccelerator::NearestFace(const Ray& ray, double best, Hit& hit, const Primitive* skip,
                                   int found) const {
    Query query;
    Begin(query, ray, best, skip);
    query.hit = &hit;
    query.found = found;
    if (!EmbreeTakes(ray, best)) return AcceptEach(query, false);
    RTCRayHit rayHit;
    EmbreeRay(ray, best, rayHit.ray);
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &query.embree, &rayHit);
    return query.found;
}

int EmbreeAccelerator::Any(const Ray& ray, double limit, const Primitive* skip) const {
    CountRay();
    Hit local;
    if (lone_ != nullptr) return Intersect(lone_, ray, local);
    for (const Primitive* record : outside_)
        if (record != skip && Intersect(record, ray, local) != 0 && local.distance < limit)
            return 1;
    RecentOccluder& recent = recentOccluder;
    if (recent.build == build_ && recent.record != skip &&
        Intersect(recent.record, ray, local) != 0 && local.distance < limit)
        return 1;
    const Primitive* occluder = tree_.Any(ray, limit, skip);
    if (occluder != nullptr) {
        recent = {build_, occluder};
        return 1;
    }
    if (scene_ == nullptr) return 0;
    return AnyFace(ray, limit, skip);
}

int EmbreeAccelerator::AnyFace(const Ray& ray, double limit, const Primitive* skip) const {
    Query query;
    Begin(query, ray, limit, skip);
    query.hit = nullptr;
    if (!EmbreeTakes(ray, limit)) return AcceptEach(query, true);
    RTCRay shadow;
    EmbreeRay(ray, limit, shadow);
    rtcOccluded1(scene_, &query.embree, &shadow);
    return query.found;
}

bool EmbreeAccelerator::Walk(BoxVisitor& visitor) const {
    // Embree keeps its boxes to itself.
    if (scene_ != nullptr) return false;
    for (const Primitive* record : outside_)
        visitor.Reach(record, record->slabMin, record->slabMax);
    tree_.Walk(visitor);
    return true;
}

}  // namespace

std::unique_ptr<Accelerator> MakeEmbreeAccelerator() {
    return std::make_unique<EmbreeAccelerator>();
}
