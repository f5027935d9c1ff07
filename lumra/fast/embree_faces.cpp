#include "lumra/fast/embree_faces.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "lumra/fast/face_corners.h"
#include "lumra/primitives/face_records.h"

namespace {

inline const Primitive* RecordOf(void* records, unsigned int primID) {
    return static_cast<const Primitive* const*>(records)[primID];
}

// Embree's triangle test finds the candidates; ours decides them, each lane
// with its own query: a single ray's (N = 1) or a packet's (QueryLanes). An
// accepted hit of a nearest-hit query sets the lane's end from our
// distance, not Embree's, with the slack of SegmentEnd: no nearer
// candidate is culled by a float that rounded below it.
template <class Decide>
inline void FilterLanes(const RTCFilterFunctionNArguments* args, Decide decide) {
    const unsigned n = args->N;
    if (n == 1) {
        if (args->valid[0] == 0) return;
        Query& query = QueryOf(args->context);
        if (decide(query, RTCHitN_primID(args->hit, 1, 0)) == 0) {
            args->valid[0] = 0;
            return;
        }
        if (query.hit != nullptr)
            RTCRayN_tfar(args->ray, 1, 0) = SegmentEnd(query.best, query.back);
        return;
    }
    QueryLanes& lanes = LanesOf(args->context);
    // The packet's lanes are eight (rtcIntersect8): their mask in one step.
    const __m128i zero = _mm_setzero_si128();
    const auto* valid = reinterpret_cast<const __m128i*>(args->valid);
    const int low =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(valid), zero)));
    const int high =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(valid + 1), zero)));
    for (unsigned left = ~(low | high << 4) & 0xFFu; left != 0; left &= left - 1) {
        const unsigned i = static_cast<unsigned>(std::countr_zero(left));
        Query& query = lanes.lane[i];
        if (decide(query, RTCHitN_primID(args->hit, n, i)) == 0) {
            args->valid[i] = 0;
            continue;
        }
        if (query.hit != nullptr)
            RTCRayN_tfar(args->ray, n, i) = SegmentEnd(query.best, query.back);
    }
}

void FilterFace(const RTCFilterFunctionNArguments* args) {
    void* records = args->geometryUserPtr;
    FilterLanes(args, [records](Query& query, unsigned primID) {
        return Accept(query, RecordOf(records, primID));
    });
}

// Decides compact face `face` of `Group` with its record built for the
// candidate, as Accept decides a record. The first candidate of a
// nearest-hit query is built straight into the hit's room, where an
// accepted one must end up; a later one beside it, so that a candidate
// turned down leaves the one accepted before standing.
template <int Group>
int AcceptCompact(Query& query, const CompactFaces& faces, std::uint32_t face) {
    if (CompactFaceKey(Group, face) == query.skipFace) return 0;
    alignas(16) unsigned char scratch[kFaceRecordBytes];
    void* room = query.hit != nullptr && !query.roomTaken ? query.hit->room : scratch;
    const Primitive* record = kFaceBuilders[Group](faces, face, room);
    Hit local;
    if (kFaceIntersects[Group](record, *query.ray, local) == 0 || !(local.distance < query.best))
        return 0;
    query.found = 1;
    if (query.hit != nullptr) {
        *query.hit = local;
        if (room == scratch) record = MoveFaceRecord(Group, record, query.hit->room);
        query.hit->primitive = record;
        query.roomTaken = true;
        query.best = local.distance;
    }
    return 1;
}

template <int Group>
void FilterCompactFace(const RTCFilterFunctionNArguments* args) {
    const auto& faces = *static_cast<const CompactFaces*>(args->geometryUserPtr);
    FilterLanes(args, [&faces](Query& query, unsigned face) {
        return AcceptCompact<Group>(query, faces, face);
    });
}

constexpr RTCFilterFunctionN kCompactFilters[kFaceGroupCount] = {
    FilterCompactFace<0>, FilterCompactFace<1>, FilterCompactFace<2>, FilterCompactFace<3>};
using CompactAccept = int (*)(Query&, const CompactFaces&, std::uint32_t);
constexpr CompactAccept kCompactAccepts[kFaceGroupCount] = {AcceptCompact<0>, AcceptCompact<1>,
                                                            AcceptCompact<2>, AcceptCompact<3>};

// Embree gets each face a little larger than it is, so that it hands over
// every candidate the double test could accept; the filter then decides
// with the face's own test. Three reasons: the two tests give an edge shared
// by two faces to either face by rules of their own; they round differently
// along it; and the crossing test of flat faces counts a crossing up to
// kSurfaceTolerance beyond an edge (measured across the projection, which
// shortens in-plane distances by at most sqrt(3)). And a fourth: rounded to
// floats, the corners and a ray from near them stray by float steps of their
// coordinates, which far from the origin outgrow the other margins (at 1e5,
// one step is 0.008).
constexpr double kFaceGrowth = 1e-4;       // of the longest edge
constexpr double kFlatFaceMargin = 0.002;  // > sqrt(3) * kSurfaceTolerance
// Of the largest sum of a corner's coordinates: 16 float steps or more.
constexpr double kFloatStrayGrowth = 0x1p-19;

inline float Outward(double value, double centre) {
    float f = static_cast<float>(value);
    const bool up = value >= centre;
    for (int step = 0; step < 4; ++step) f = up ? NextUp(f) : NextDown(f);
    return f;
}

void AttachTriangles(RTCDevice device, RTCScene scene, const std::vector<float>& corners,
                     const std::vector<std::uint32_t>& indices, void* user,
                     RTCFilterFunctionN filter) {
    const std::size_t count = corners.size() / 9;
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               corners.data(), 0, 3 * sizeof(float), 3 * count);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, indices.data(),
                               0, 3 * sizeof(std::uint32_t), count);
    rtcSetGeometryUserData(geometry, user);
    rtcSetGeometryIntersectFilterFunction(geometry, filter);
    rtcSetGeometryOccludedFilterFunction(geometry, filter);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
}

}  // namespace

// Moves every edge of the face outward by `margin` within its plane: each
// corner goes to where its two moved edges meet. A corner sharper than
// about eight degrees would have to move out of all proportion; such a
// sliver is left to the shapes' tree and false returned.
bool GrowFace(const Vector3 corners[3], bool flat, float grown[9]) {
    const Vector3 normal =
        Normalized(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
    double longest = 0, largest = 0;  // the longest edge, the largest corner
    Vector3 outward[3];               // of edge k, from corner k to corner k + 1
    for (int k = 0; k < 3; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % 3];
        const Vector3& r = corners[(k + 2) % 3];
        longest = std::fmax(longest, Length(Sub(q, p)));
        const double size = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
        largest = size > largest ? size : largest;
        Vector3 m = Normalized(Cross(Sub(q, p), normal));
        if (Dot(m, Sub(r, p)) > 0) m = Negate(m);
        outward[k] = m;
    }
    const double margin =
        (flat ? kFlatFaceMargin : 0) + kFaceGrowth * longest + kFloatStrayGrowth * largest;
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
            if (!(std::fabs(value) < 1e18)) return false;
    }
    return true;
}

bool EmbreeFaces::TakeRecord(const Primitive* record) {
    const int type = record->type;
    if (type != kTriangle && type != kTexturedTriangle && type != kPatch && type != kTexturedPatch)
        return false;
    Vector3 corners[3];
    float grown[9];
    const bool flat = type == kTriangle || type == kTexturedTriangle;
    if (!FaceCorners(record, corners) || !FloatCorners(corners) || !GrowFace(corners, flat, grown))
        return false;
    recordCorners_.insert(recordCorners_.end(), grown, grown + 9);
    records_.push_back(record);
    return true;
}

void EmbreeFaces::TakeCompact(const CompactFaces& faces, std::vector<const Primitive*>& left) {
    compact_ = &faces;
    held_ = 0;
    for (int group = 0; group < kFaceGroupCount; ++group) {
        const FaceList& list = faces.lists[group];
        std::vector<float>& corners = corners_[group];
        corners.assign(9 * std::size_t{list.count}, 0);
        for (std::uint32_t face = 0; face < list.count; ++face) {
            Vector3 v[3];
            faces.Corners(group, face, v);
            float* grown = &corners[9 * std::size_t{face}];
            if (FloatCorners(v) && GrowFace(v, !IsSmoothGroup(group), grown)) {
                ++held_;
                continue;
            }
            for (int k = 0; k < 9; ++k) grown[k] = std::numeric_limits<float>::quiet_NaN();
            left.push_back(OwnRecord(group, face));
        }
    }
}

std::size_t EmbreeFaces::Count() const { return records_.size() + held_; }

const Primitive* EmbreeFaces::OwnRecord(int group, std::uint32_t face) {
    if (roomsUsed_ == kRoomsPerChunk) {
        own_.emplace_back(new Room[kRoomsPerChunk]);
        roomsUsed_ = 0;
    }
    void* room = own_.back()[roomsUsed_++].bytes;
    Primitive* record = kFaceBuilders[group](*compact_, face, room);
    SetFaceBox(*compact_, group, face, record);
    // A record like the list's: the pointer is what tells it apart.
    record->next = nullptr;
    return record;
}

void EmbreeFaces::Release(std::vector<const Primitive*>& shapes) {
    shapes.insert(shapes.end(), records_.begin(), records_.end());
    if (compact_ != nullptr)
        for (int group = kFaceGroupCount - 1; group >= 0; --group)
            for (std::uint32_t face = compact_->lists[group].count; face-- > 0;)
                if (Held(group, face)) shapes.push_back(OwnRecord(group, face));
    // Their buffers are not needed any more.
    std::vector<const Primitive*>().swap(records_);
    std::vector<float>().swap(recordCorners_);
    for (std::vector<float>& corners : corners_) std::vector<float>().swap(corners);
    compact_ = nullptr;
    held_ = 0;
}

const Primitive* EmbreeFaces::LoneRecord() {
    for (int group = 0; group < kFaceGroupCount; ++group)
        if (compact_ != nullptr && compact_->lists[group].count == 1) return OwnRecord(group, 0);
    return nullptr;
}

void EmbreeFaces::Attach(RTCDevice device, RTCScene scene) {
    std::size_t most = records_.size();
    for (const std::vector<float>& corners : corners_) most = std::max(most, corners.size() / 9);
    if (most == 0) return;
    indices_.resize(3 * most);
    for (std::size_t i = 0; i < indices_.size(); ++i) indices_[i] = static_cast<std::uint32_t>(i);
    if (!records_.empty())
        AttachTriangles(device, scene, recordCorners_, indices_, records_.data(), FilterFace);
    for (int group = 0; group < kFaceGroupCount; ++group)
        if (!corners_[group].empty())
            AttachTriangles(device, scene, corners_[group], indices_,
                            const_cast<CompactFaces*>(compact_), kCompactFilters[group]);
}

int EmbreeFaces::AcceptEach(Query& query, bool any) const {
    for (const Primitive* record : records_)
        if (Accept(query, record) != 0 && any) return 1;
    for (int group = 0; group < kFaceGroupCount; ++group)
        for (std::uint32_t face = 0; face < corners_[group].size() / 9; ++face)
            if (Held(group, face) && kCompactAccepts[group](query, *compact_, face) != 0 && any)
                return 1;
    return query.found;
}
