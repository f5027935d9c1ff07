#include "lumra/fast/embree_accelerator.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "lumra/accel/ray_count.h"
#include "lumra/fast/embree_faces.h"
#include "lumra/fast/embree_query.h"
#include "lumra/fast/record_lists.h"
#include "lumra/fast/shape_tree.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/fatal.h"

namespace {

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
    ~EmbreeAccelerator() override { ReleaseEmbree(); }

    void Build(const Scene& scene) override;
    int Nearest(const Ray& ray, double limit, FaceHit& hit, const Primitive* skip) const override;
    void NearestBatch(const Ray* rays, int count, double limit, FaceHit* hits, int* found,
                      const Primitive* skip) const override;
    int Any(const Ray& ray, double limit, const Primitive* skip) const override;
    void AnyBatch(const Ray* rays, const double* limits, const Primitive* const* skips, int count,
                  int* answers) const override;
    bool BatchesAny() const override { return facesOnly_; }
    bool Walk(BoxVisitor& visitor) const override;

  private:
    // Puts each primitive where it is decided from: faces_, shapes_ or
    // outside_.
    void Sort(const Scene& scene);
    // Sorts a primitive that is no face Embree holds into the shapes' tree
    // or the primitives outside it.
    void AddOther(const Primitive* record);
    void StartEmbree(const Scene& scene);
    // The queries where there is more than Embree's faces.
    [[gnu::noinline]] int NearestOfAll(const Ray& ray, double limit, FaceHit& hit,
                                       const Primitive* skip) const;
    // The part of NearestOfAll before Embree's faces: the primitives outside
    // the tree and the tree, `best` brought down to their nearest hit.
    int NearestOfShapes(const Ray& ray, double& best, FaceHit& hit, const Primitive* skip) const;
    // Its first part: the primitives outside the tree.
    int NearestOutside(const Ray& ray, double& best, FaceHit& hit, const Primitive* skip) const;
    [[gnu::noinline]] int AnyOfAll(const Ray& ray, double limit, const Primitive* skip) const;
    void ReleaseEmbree();
    // The faces' part of the queries, through Embree, after the tree's.
    [[gnu::noinline]] int NearestFace(const Ray& ray, double best, FaceHit& hit,
                                      const Primitive* skip, int found) const;
    [[gnu::noinline]] int AnyFace(const Ray& ray, double limit, const Primitive* skip) const;
    void Begin(Query& query, const Ray& ray, double limit, const Primitive* skip) const;

    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
    EmbreeFaces faces_;
    // What the tree is built over: the shapes, and the faces' records when
    // faces are too few for Embree (or Embree cannot hold them).
    std::vector<const Primitive*> shapes_;
    ShapeTree tree_;
    std::vector<const Primitive*> outside_;
    // The only primitive of a one-primitive scene, else nullptr.
    const Primitive* lone_ = nullptr;
    // This build's mark on the recent occluder.
    std::uint64_t build_ = 0;
    // Whether Embree's faces are all there is (a mesh alone): its rays go
    // straight to Embree.
    bool facesOnly_ = false;
};

void EmbreeAccelerator::Build(const Scene& scene) {
    // Each build replaces the last, as the hierarchy's does.
    ReleaseEmbree();
    faces_ = EmbreeFaces();
    shapes_.clear();
    outside_.clear();
    lone_ = nullptr;
    build_ = ++buildCount;
    // The lists, the kernel's own face records and the tree are the build's
    // own allocations.
    try {
        Sort(scene);
        tree_.Build(shapes_);
    } catch (const std::bad_alloc&) {
        EngineOutOfMemory();
    }
    if (faces_.Count() > 0) StartEmbree(scene);
    facesOnly_ = scene_ != nullptr && lone_ == nullptr && outside_.empty() && tree_.Empty();
}

void EmbreeAccelerator::Sort(const Scene& scene) {
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        if (!faces_.TakeRecord(p)) AddOther(p);
    std::vector<const Primitive*> left;
    faces_.TakeCompact(scene.faces, left);
    for (const Primitive* p : left) AddOther(p);
    const bool oneRecord = scene.primitives != nullptr && scene.primitives->next == nullptr;
    if (oneRecord && scene.faces.Empty()) lone_ = scene.primitives;
    if (scene.primitives == nullptr && scene.faces.Count() == 1) lone_ = faces_.LoneRecord();
    // Faces that are no more than the other shapes go into the shapes' tree
    // as records, decided by their own test: one walk instead of two. A mesh
    // keeps Embree's triangle test. A face beyond the tree's floats (within
    // Embree's, farther out) goes outside it.
    if (!shapes_.empty() && faces_.Count() <= shapes_.size()) {
        std::vector<const Primitive*> released;
        faces_.Release(released);
        for (const Primitive* p : released) AddOther(p);
    }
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
    faces_.Attach(device_, scene_);
    rtcCommitScene(scene_);
}

void EmbreeAccelerator::ReleaseEmbree() {
    if (scene_ != nullptr) rtcReleaseScene(scene_);
    if (device_ != nullptr) rtcReleaseDevice(device_);
    scene_ = nullptr;
    device_ = nullptr;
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
    query.back = 0;
}

// Embree takes only rays whose coordinates lie within about 1.8e18 and
// whose distances are numbers; any other ray (a direction gone to NaN, a
// point far out) is answered by testing every face in turn. Sets `back`
// for EmbreeRay: the slack of the origin's coordinates.
inline bool EmbreeTakes(const Ray& ray, double limit, double& back) {
    constexpr double kLarge = 1.8e18;
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    // Bounding the sum bounds each coordinate, in one comparison; a NaN or
    // an infinity anywhere fails it.
    const double origin = std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z);
    const double sum = origin + std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
    back = origin * kSegmentSlack;
    return sum <= kLarge && limit == limit;
}

// Fills Embree's single-precision ray from ours, from `back` before our
// origin to past `limit` (SegmentEnd).
void EmbreeRay(const Ray& ray, double limit, double back, RTCRay& out) {
    out.org_x = static_cast<float>(ray.origin.x - back * ray.direction.x);
    out.org_y = static_cast<float>(ray.origin.y - back * ray.direction.y);
    out.org_z = static_cast<float>(ray.origin.z - back * ray.direction.z);
    out.dir_x = static_cast<float>(ray.direction.x);
    out.dir_y = static_cast<float>(ray.direction.y);
    out.dir_z = static_cast<float>(ray.direction.z);
    out.tnear = 0;
    out.tfar = SegmentEnd(limit, back);
    out.time = 0;
    out.mask = 0xFFFFFFFFu;
    out.id = 0;
    out.flags = 0;
}

// EmbreeRay into lane i of a packet.
[[gnu::always_inline]] inline void EmbreeLane(const Ray& ray, double limit, double back,
                                              RTCRay8& out, int i) {
    out.org_x[i] = static_cast<float>(ray.origin.x - back * ray.direction.x);
    out.org_y[i] = static_cast<float>(ray.origin.y - back * ray.direction.y);
    out.org_z[i] = static_cast<float>(ray.origin.z - back * ray.direction.z);
    out.dir_x[i] = static_cast<float>(ray.direction.x);
    out.dir_y[i] = static_cast<float>(ray.direction.y);
    out.dir_z[i] = static_cast<float>(ray.direction.z);
    out.tnear[i] = 0;
    out.tfar[i] = SegmentEnd(limit, back);
    out.time[i] = 0;
    out.mask[i] = 0xFFFFFFFFu;
    out.id[i] = 0;
    out.flags[i] = 0;
}

int EmbreeAccelerator::Nearest(const Ray& ray, double limit, FaceHit& hit,
                               const Primitive* skip) const {
    CountRay();
    // Each way on is a call of its own, so that neither sets up what the
    // other needs.
    if (facesOnly_) return NearestFace(ray, limit, hit, skip, 0);
    return NearestOfAll(ray, limit, hit, skip);
}

int EmbreeAccelerator::NearestOfAll(const Ray& ray, double limit, FaceHit& hit,
                                    const Primitive* skip) const {
    // The hierarchy lets the only primitive of a scene answer alone, past
    // the limit and the primitive to skip; the pictures stay the same.
    if (lone_ != nullptr) return Intersect(lone_, ray, hit);
    double best = limit;
    const int found = NearestOfShapes(ray, best, hit, skip);
    if (scene_ == nullptr) return found;
    return NearestFace(ray, best, hit, skip, found);
}

inline int EmbreeAccelerator::NearestOutside(const Ray& ray, double& best, FaceHit& hit,
                                             const Primitive* skip) const {
    return NearestAmong(outside_, ray, best, hit, skip);
}

inline int EmbreeAccelerator::NearestOfShapes(const Ray& ray, double& best, FaceHit& hit,
                                              const Primitive* skip) const {
    const int found = NearestOutside(ray, best, hit, skip);
    return found | tree_.Nearest(ray, best, hit, skip);
}

void EmbreeAccelerator::NearestBatch(const Ray* rays, int count, double limit, FaceHit* hits,
                                     int* found, const Primitive* skip) const {
    if (lone_ != nullptr) {
        for (int i = 0; i < count; ++i) found[i] = Nearest(rays[i], limit, hits[i], skip);
        return;
    }
    if (scene_ == nullptr) {
        // Shapes alone: the primitives outside the tree lane by lane, then
        // the root's test for all the lanes at once; only the lanes it lets
        // through walk the tree, each as Nearest would.
        CountRays(count);
        double best[kBatchRays];
        for (int i = 0; i < count; ++i) {
            best[i] = limit;
            found[i] = NearestOutside(rays[i], best[i], hits[i], skip);
        }
        const int crossing = tree_.MayCross(rays, best, count);
        if (crossing == 0) return;
        Hit* lanes[kBatchRays];
        for (int i = 0; i < count; ++i) lanes[i] = &hits[i];
        const int hit = tree_.NearestBatch(rays, crossing, best, lanes, skip);
        for (int i = 0; i < count; ++i) found[i] |= (hit >> i) & 1;
        return;
    }
    // Each lane is the ray's NearestOfAll: the shapes first, then Embree's
    // faces from the nearest distance they left, all the lanes in one
    // packet. A ray Embree cannot take tests every face in turn instead.
    CountRays(count);
    QueryLanes lanes;
    rtcInitIntersectContext(&lanes.embree);
    // The rays of a batch are aimed together (a camera row): Embree then
    // walks them as one packet instead of switching to single rays, about
    // 40 % fewer instructions in its traversal on the bench's mesh.
    lanes.embree.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    RTCRayHit8 packet;
    alignas(32) int valid[QueryLanes::kLanes] = {};
    const std::uint64_t skipFace = skip != nullptr ? BuiltFaceKey(skip) : kNoFaceKey;
    int traced = 0;
    for (int i = 0; i < count; ++i) {
        const Ray& ray = rays[i];
        double best = limit;
        Query& query = lanes.lane[i];
        query.found = facesOnly_ ? 0 : NearestOfShapes(ray, best, hits[i], skip);
        query.ray = &ray;
        query.skip = skip;
        query.skipFace = skipFace;
        query.best = best;
        query.hit = &hits[i];
        query.roomTaken = false;
        if (!EmbreeTakes(ray, best, query.back)) {
            found[i] = faces_.AcceptEach(query, false);
            continue;
        }
        valid[i] = -1;
        ++traced;
        EmbreeLane(ray, best, query.back, packet.ray, i);
        packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    }
    if (traced == 0) return;
    rtcIntersect8(valid, scene_, &lanes.embree, &packet);
    for (int i = 0; i < count; ++i)
        if (valid[i] != 0) found[i] = lanes.lane[i].found;
}

int EmbreeAccelerator::NearestFace(const Ray& ray, double best, FaceHit& hit, const Primitive* skip,
                                   int found) const {
    Query query;
    Begin(query, ray, best, skip);
    // A hit found so far is on a record of its own: the room is free.
    query.hit = &hit;
    query.found = found;
    if (!EmbreeTakes(ray, best, query.back)) return faces_.AcceptEach(query, false);
    RTCRayHit rayHit;
    EmbreeRay(ray, best, query.back, rayHit.ray);
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &query.embree, &rayHit);
    return query.found;
}

int EmbreeAccelerator::Any(const Ray& ray, double limit, const Primitive* skip) const {
    CountRay();
    if (facesOnly_) return AnyFace(ray, limit, skip);
    return AnyOfAll(ray, limit, skip);
}

int EmbreeAccelerator::AnyOfAll(const Ray& ray, double limit, const Primitive* skip) const {
    Hit local;
    if (lone_ != nullptr) return Intersect(lone_, ray, local);
    if (AnyAmong(outside_, ray, limit, skip) != nullptr) return 1;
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
    if (!EmbreeTakes(ray, limit, query.back)) return faces_.AcceptEach(query, true);
    RTCRay shadow;
    EmbreeRay(ray, limit, query.back, shadow);
    rtcOccluded1(scene_, &query.embree, &shadow);
    return query.found;
}

void EmbreeAccelerator::AnyBatch(const Ray* rays, const double* limits,
                                 const Primitive* const* skips, int count, int* answers) const {
    // Only a mesh alone goes in packets: elsewhere each ray's shapes and
    // recent occluder come first, ray by ray.
    if (!facesOnly_) {
        for (int i = 0; i < count; ++i) answers[i] = Any(rays[i], limits[i], skips[i]);
        return;
    }
    CountRays(count);
    QueryLanes lanes;
    // Incoherent, unlike the primary rays': the shadow rays of a row leave
    // from points apart, and Embree's packet walk took them 3 to 8 % slower.
    rtcInitIntersectContext(&lanes.embree);
    RTCRay8 packet;
    alignas(32) int valid[QueryLanes::kLanes] = {};
    int traced = 0;
    for (int i = 0; i < count; ++i) {
        const Ray& ray = rays[i];
        Query& query = lanes.lane[i];
        Begin(query, ray, limits[i], skips[i]);
        query.hit = nullptr;
        if (!EmbreeTakes(ray, limits[i], query.back)) {
            answers[i] = faces_.AcceptEach(query, true);
            continue;
        }
        valid[i] = -1;
        ++traced;
        EmbreeLane(ray, limits[i], query.back, packet, i);
    }
    if (traced == 0) return;
    rtcOccluded8(valid, scene_, &lanes.embree, &packet);
    for (int i = 0; i < count; ++i)
        if (valid[i] != 0) answers[i] = lanes.lane[i].found;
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
