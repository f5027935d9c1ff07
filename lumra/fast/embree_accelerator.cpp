#include "lumra/fast/embree_accelerator.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "lumra/accel/ray_count.h"
#include "lumra/fast/embree_faces.h"
#include "lumra/fast/embree_query.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"

namespace {

inline const Primitive* RecordOf(void* records, unsigned int primID) {
    return static_cast<const Primitive* const*>(records)[primID];
}

void ShapeBounds(const RTCBoundsFunctionArguments* args) {
    const Primitive* record = RecordOf(args->geometryUserPtr, args->primID);
    RTCBounds* bounds = args->bounds_o;
    bounds->lower_x = FloatBelow(record->slabMin[0]);
    bounds->lower_y = FloatBelow(record->slabMin[1]);
    bounds->lower_z = FloatBelow(record->slabMin[2]);
    bounds->upper_x = FloatAbove(record->slabMax[0]);
    bounds->upper_y = FloatAbove(record->slabMax[1]);
    bounds->upper_z = FloatAbove(record->slabMax[2]);
}

void IntersectShape(const RTCIntersectFunctionNArguments* args) {
    if (args->valid[0] == 0) return;
    Query& query = QueryOf(args->context);
    if (Accept(query, RecordOf(args->geometryUserPtr, args->primID)) == 0) return;
    RTCRayN* ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN* hit = RTCRayHitN_HitN(args->rayhit, args->N);
    RTCRayN_tfar(ray, args->N, 0) = FloatAbove(query.best);
    RTCHitN_geomID(hit, args->N, 0) = args->geomID;
    RTCHitN_primID(hit, args->N, 0) = args->primID;
}

void OccludeShape(const RTCOccludedFunctionNArguments* args) {
    if (args->valid[0] == 0) return;
    Query& query = QueryOf(args->context);
    const Primitive* record = RecordOf(args->geometryUserPtr, args->primID);
    if (Accept(query, record) == 0) return;
    query.occluder = record;
    RTCRayN_tfar(args->ray, args->N, 0) = -kFloatInfinity;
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

// Primitives with a box Embree can hold; the rest (infinite planes, boxes
// beyond the float range) are tested on every ray outside the tree.
bool FloatBox(const Primitive* record) {
    for (int axis = 0; axis < 3; ++axis) {
        const double low = record->slabMin[axis];
        const double high = record->slabMax[axis];
        if (!(low > -kUnbounded && high < kUnbounded && low <= high)) return false;
        if (!std::isfinite(FloatBelow(low)) || !std::isfinite(FloatAbove(high))) return false;
    }
    return true;
}

// The shapes that ended the calling thread's last shadow rays, newest first.
// The shadow rays of neighbouring pixels towards a light mostly stop at the
// same shape, whose own test then answers before Embree is asked: 6 % less
// render time on the bench's 20,000 spheres, 1 to 2 % on spheres and mixed. Only
// shapes of the user geometry are kept: in a mesh the occluding face changes
// from pixel to pixel and testing it first cost more than it saved. Each
// entry carries the build it came from, so that no record of another
// accelerator is ever tested.
struct RecentOccluder {
    std::uint64_t build;
    const Primitive* record;
};
// Per thread, as the ray counters: the cache outlives each query and is read
// and written on every shadow ray without a lock.
thread_local RecentOccluder recentOccluders[2];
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
    int Nearest(const Ray& ray, double limit, FaceHit& hit, const Primitive* skip) const override;
    int Any(const Ray& ray, double limit, const Primitive* skip) const override;

  private:
    // Sorts a primitive that is no face Embree holds into the user geometry
    // or the primitives outside the tree.
    void AddOther(const Primitive* record);
    void AddShapes();
    void Begin(Query& query, const Ray& ray, double limit, const Primitive* skip) const;
    // Tests every primitive of the tree in turn, for the rays Embree cannot
    // take; `any` stops at the first hit.
    int AcceptEach(Query& query, bool any) const;

    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
    EmbreeFaces faces_;
    // Embree's primID of the user geometry indexes this.
    std::vector<const Primitive*> shapes_;
    std::vector<const Primitive*> outside_;
    // The only primitive of a one-primitive scene, else nullptr.
    const Primitive* lone_ = nullptr;
    // This build's mark on the recent occluders.
    std::uint64_t build_ = 0;
};

void EmbreeAccelerator::Build(const Scene& scene) {
    build_ = ++buildCount;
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

    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        if (!faces_.TakeRecord(p)) AddOther(p);
    std::vector<const Primitive*> left;
    faces_.TakeCompact(scene.faces, left);
    for (const Primitive* p : left) AddOther(p);
    const bool oneRecord = scene.primitives != nullptr && scene.primitives->next == nullptr;
    if (oneRecord && scene.faces.Empty()) lone_ = scene.primitives;
    if (scene.primitives == nullptr && scene.faces.Count() == 1) lone_ = faces_.LoneRecord();
    // Each kind of Embree geometry gets a hierarchy of its own and every ray
    // walks each of them. Faces that are no more than the other shapes go
    // with them, decided by their own test: on the bench's 300 triangles
    // among 1,500 other shapes one walk instead of two takes a sixth off the
    // render. A mesh keeps Embree's triangle test.
    if (!shapes_.empty() && faces_.Count() <= shapes_.size()) faces_.Release(shapes_);
    faces_.Attach(device_, scene_);
    AddShapes();
    rtcCommitScene(scene_);
}

void EmbreeAccelerator::AddOther(const Primitive* record) {
    if (record->type != kPlane && FloatBox(record)) {
        shapes_.push_back(record);
    } else {
        // Infinite planes and whatever is too large for floats: their own
        // test decides them on every ray.
        outside_.push_back(record);
    }
}

void EmbreeAccelerator::AddShapes() {
    if (shapes_.empty()) return;
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(shapes_.size()));
    rtcSetGeometryUserData(geometry, shapes_.data());
    rtcSetGeometryBoundsFunction(geometry, ShapeBounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, IntersectShape);
    rtcSetGeometryOccludedFunction(geometry, OccludeShape);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene_, geometry);
    rtcReleaseGeometry(geometry);
}

void EmbreeAccelerator::Begin(Query& query, const Ray& ray, double limit,
                              const Primitive* skip) const {
    rtcInitIntersectContext(&query.embree);
    query.ray = &ray;
    query.skip = skip;
    query.skipFace = skip != nullptr ? BuiltFaceKey(skip) : kNoFaceKey;
    query.best = limit;
    query.found = 0;
    query.roomTaken = false;
}

int EmbreeAccelerator::AcceptEach(Query& query, bool any) const {
    if (faces_.AcceptEach(query, any) != 0 && any) return 1;
    for (const Primitive* record : shapes_)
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

int EmbreeAccelerator::Nearest(const Ray& ray, double limit, FaceHit& hit,
                               const Primitive* skip) const {
    CountRay();
    // The hierarchy lets the only primitive of a scene answer alone, past
    // the limit and the primitive to skip; the pictures stay the same.
    if (lone_ != nullptr) return Intersect(lone_, ray, hit);
    Query query;
    Begin(query, ray, limit, skip);
    query.hit = &hit;
    for (const Primitive* record : outside_) Accept(query, record);
    if (!EmbreeTakes(ray, limit)) return AcceptEach(query, false);
    RTCRayHit rayHit;
    EmbreeRay(ray, query.best, rayHit.ray);
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &query.embree, &rayHit);
    return query.found;
}

int EmbreeAccelerator::Any(const Ray& ray, double limit, const Primitive* skip) const {
    CountRay();
    if (lone_ != nullptr) {
        Hit hit;
        return Intersect(lone_, ray, hit);
    }
    Query query;
    Begin(query, ray, limit, skip);
    query.hit = nullptr;
    for (const Primitive* record : outside_)
        if (Accept(query, record) != 0) return 1;
    RecentOccluder* recent = recentOccluders;
    for (int k = 0; k < 2; ++k)
        if (recent[k].build == build_ && Accept(query, recent[k].record) != 0) {
            if (k == 1) std::swap(recent[0], recent[1]);
            return 1;
        }
    if (!EmbreeTakes(ray, limit)) return AcceptEach(query, true);
    RTCRay shadow;
    EmbreeRay(ray, limit, shadow);
    query.occluder = nullptr;
    rtcOccluded1(scene_, &query.embree, &shadow);
    if (query.occluder != nullptr) {
        recent[1] = recent[0];
        recent[0] = {build_, query.occluder};
    }
    return query.found;
}

}  // namespace

std::unique_ptr<Accelerator> MakeEmbreeAccelerator() {
    return std::make_unique<EmbreeAccelerator>();
}
