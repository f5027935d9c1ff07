// The faces' part of the fast engine's kernel: triangles and smooth
// triangles as Embree triangle geometries, whose candidates the faces' own
// double-precision tests decide.
#pragma once

#include <embree3/rtcore.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumra/fast/embree_query.h"
#include "lumra/scene/scene.h"

// The faces of one build: the face records of the scene's list in one
// geometry, each group of the scene's compact faces in one of its own
// (Embree walks all of them in one hierarchy). A geometry's primitive
// numbers are its faces' places in its list or group. Embree gets each face
// a little larger than it is (GrowFace), so that it hands over every
// candidate the double test could accept. A compact face Embree cannot hold
// (a sliver, corners beyond floats) and every compact face that must be
// tested alone gets a record here, built as the loader would have built it.
class EmbreeFaces {
  public:
    EmbreeFaces() = default;
    EmbreeFaces(const EmbreeFaces&) = delete;
    EmbreeFaces& operator=(const EmbreeFaces&) = delete;
    // Replaced whole by a new build.
    EmbreeFaces& operator=(EmbreeFaces&&) = default;

    // Takes `record` when it is a face Embree can hold; false leaves it to
    // the caller's other shapes.
    bool TakeRecord(const Primitive* record);
    // Takes the compact faces; those Embree cannot hold come back in `left`
    // as records, for the caller to test with its other shapes.
    void TakeCompact(const CompactFaces& faces, std::vector<const Primitive*>& left);
    // How many faces Embree's triangle test will decide.
    std::size_t Count() const;
    // Hands the faces taken over to `shapes` as records, newest first as
    // the list has them, and keeps none: for scenes where faces are too few
    // for a walk of their own.
    void Release(std::vector<const Primitive*>& shapes);
    // A record of the only compact face, for a scene of one primitive.
    const Primitive* LoneRecord();

    // One Embree triangle geometry for the records and each group taken.
    void Attach(RTCDevice device, RTCScene scene);
    // Tests every face taken in turn, for the rays Embree cannot take; `any`
    // stops at the first hit.
    int AcceptEach(Query& query, bool any) const;

  private:
    const Primitive* OwnRecord(int group, std::uint32_t face);
    bool Held(int group, std::uint32_t face) const {
        return corners_[group][9 * std::size_t{face}] == corners_[group][9 * std::size_t{face}];
    }

    std::vector<const Primitive*> records_;
    std::vector<float> recordCorners_;
    const CompactFaces* compact_ = nullptr;
    // How many compact faces Embree holds.
    std::size_t held_ = 0;
    // Each group's grown corners, 9 per face; NaN for a face Embree cannot
    // hold, which it then passes over.
    std::vector<float> corners_[kFaceGroupCount];
    // 0, 1, 2, ...: every geometry's faces have corners of their own, so one
    // index buffer serves them all.
    std::vector<std::uint32_t> indices_;
    // The records made here, in chunks from the allocator: they are few
    // but where faces are few, and a mapped block would cost its scene a
    // huge page.
    struct alignas(16) Room {
        unsigned char bytes[kFaceRecordBytes];
    };
    static constexpr std::size_t kRoomsPerChunk = 64;
    std::vector<std::unique_ptr<Room[]>> own_;
    std::size_t roomsUsed_ = kRoomsPerChunk;
};

// Face corners Embree can take: every coordinate within 1e18. Its triangle
// test multiplies coordinates by coordinates (an edge by an edge), which
// overflow floats from about 1.8e19; within 1e18, and for the rays it takes
// (within 1.8e18), every product stays finite.
bool FloatCorners(const Vector3 corners[3]);
// Moves every edge of the face outward within its plane, into `grown` (9
// floats); false for a sliver, which is left to the shapes' tree.
bool GrowFace(const Vector3 corners[3], bool flat, float grown[9]);
