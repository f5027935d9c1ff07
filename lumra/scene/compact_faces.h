// The faces a scene loaded for the fast engine keeps without a record each:
// corner positions shared between faces, and per face the numbers of its
// corners, of its vertex normals in the scene's shared normals (smooth
// faces), its texture coordinates (textured faces) and its surface. A face's
// record is built only where a ray needs it, from these values and with the
// constructors' own arithmetic, so that it holds the same bits as the record
// the loader would have made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumra/scene/mapped_array.h"
#include "lumra/scene/records.h"
#include "maths/vector.h"

// The four kinds of face, each in a list of its own: a ray kernel can then
// give each its own geometry, whose primitive numbers are the faces'.
enum CompactFaceGroup : int {
    kFlatFaces = 0,
    kTexturedFlatFaces = 1,
    kSmoothFaces = 2,
    kTexturedSmoothFaces = 3,
    kFaceGroupCount = 4,
};
// The record kind each group's faces are built as.
inline constexpr int kFaceGroupKinds[kFaceGroupCount] = {kTriangle, kTexturedTriangle, kPatch,
                                                         kTexturedPatch};
inline constexpr bool IsSmoothGroup(int group) { return group >= kSmoothFaces; }
inline constexpr bool IsTexturedGroup(int group) {
    return group == kTexturedFlatFaces || group == kTexturedSmoothFaces;
}

// The faces from `first` on have `surface`, up to the next run's first.
struct SurfaceRun {
    std::uint32_t first;
    const Surface* surface;
};

// How many numbers a face of `group` keeps in FaceList::indices.
inline constexpr int FaceStride(int group) { return IsSmoothGroup(group) ? 6 : 3; }

// One group's faces, in the order they were read.
struct FaceList {
    // Per face, side by side so that a ray finds them in one cache line:
    // its 3 corners in CompactFaces::positions, then for a smooth group its
    // 3 vertex normals (oriented, unit) in the scene's shared normals.
    MappedArray<std::uint32_t> indices;
    MappedArray<double> uv;  // 6 per face of a textured group: U0 V0 U1 V1 U2 V2
    std::vector<SurfaceRun> runs;
    std::uint32_t count = 0;

    const Surface* SurfaceOf(std::uint32_t face) const;
};

class CompactFaces {
  public:
    CompactFaces() = default;
    // Moving hands every face over; the faces moved from are left empty.
    CompactFaces(CompactFaces&& other) noexcept;
    CompactFaces& operator=(CompactFaces&& other) noexcept;
    CompactFaces(const CompactFaces&) = delete;
    CompactFaces& operator=(const CompactFaces&) = delete;
    ~CompactFaces() { ReleaseTable(); }

    // Puts in `index` the number of a position with exactly the bits of
    // `p`, added when it is new; false when memory is exhausted. After
    // EndLoad every position is added anew.
    bool FindPosition(const Vector3& p, std::uint32_t& index);
    // Appends a face of `group` with its three corners, and its three
    // normals and six texture coordinates when the group has them; false
    // when memory is exhausted.
    bool Add(int group, const std::uint32_t corners[3], const std::uint32_t* normals,
             const double* uv, const Surface* surface);
    // Forgets which positions are known: what only loading needs.
    void EndLoad() { ReleaseTable(); }
    // Releases every face.
    void Clear();

    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }
    // The numbers face `face` of `group` keeps (FaceList::indices).
    const std::uint32_t* Indices(int group, std::uint32_t face) const {
        return &lists[group].indices[FaceStride(group) * std::size_t{face}];
    }
    // The corners of face `face` of `group`.
    void Corners(int group, std::uint32_t face, Vector3 corners[3]) const {
        const std::uint32_t* c = Indices(group, face);
        corners[0] = positions[c[0]];
        corners[1] = positions[c[1]];
        corners[2] = positions[c[2]];
    }

    FaceList lists[kFaceGroupCount];
    MappedArray<Vector3> positions;

  private:
    bool GrowTable();
    void ReleaseTable();

    // Open addressing over the positions by their bits: each slot holds a
    // position's number + 1, 0 when free; never more than half full.
    std::uint32_t* table_ = nullptr;
    std::size_t tableSlots_ = 0;
};

// A record built for one hit from a compact face is on no list: its `next`
// holds the face's key, (group << 32) | face, shifted up by one with the
// low bit set, which no record's address has.
constexpr std::uint64_t kNoFaceKey = ~std::uint64_t{0};
inline std::uint64_t CompactFaceKey(int group, std::uint32_t face) {
    return std::uint64_t(group) << 32 | face;
}
inline Primitive* BuiltFaceLink(std::uint64_t key) {
    return reinterpret_cast<Primitive*>(static_cast<std::uintptr_t>(key << 1 | 1));
}
// The key of a record built from a compact face, kNoFaceKey for any other.
inline std::uint64_t BuiltFaceKey(const Primitive* record) {
    const auto link = reinterpret_cast<std::uintptr_t>(record->next);
    return (link & 1) != 0 ? std::uint64_t{link} >> 1 : kNoFaceKey;
}
