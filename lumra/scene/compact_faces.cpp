/*
 * Keeps mesh faces without a record each: corner positions are pooled in one array, and each
 * group's list holds index numbers, texture coordinates and runs of equal surface. Corners go
 * through FindPosition first, and the numbers it gives are what Add stores. The hash table holds
 * position numbers only, so it can be dropped without changing a face, and GrowTable refills it
 * from the positions.
 */
#include "lumra/scene/compact_faces.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "lumra/scene/mapped_memory.h"

namespace {

// Multiplicative hashing, as the shared normals do: the top bits of the
// product depend on every bit of the coordinates.
inline std::uint64_t PositionHash(const Vector3& p) {
    std::uint64_t w[3];
    std::memcpy(w, &p, sizeof w);
    const std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15u ^ w[1]) * 0xBF58476D1CE4E5B9u ^ w[2];
    return h * 0x94D049BB133111EBu;
}

// Bits, not values: 0.0 and -0.0 stay two positions, while a NaN matches its own bit pattern.
inline bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

const Surface* FaceList::SurfaceOf(std::uint32_t face) const {
    if (runs.size() == 1) return runs[0].surface;
    // Finds the first run starting after the face, then steps back one. With runs starting at 0
    // and 5, face 4 gives the first and face 5 the second.
    auto after = std::upper_bound(runs.begin(), runs.end(), face,
                                  [](std::uint32_t f, const SurfaceRun& r) { return f < r.first; });
    return std::prev(after)->surface;
}

CompactFaces::CompactFaces(CompactFaces&& other) noexcept { *this = std::move(other); }

CompactFaces& CompactFaces::operator=(CompactFaces&& other) noexcept {
    if (this != &other) {
        ReleaseTable();
        for (int g = 0; g < kFaceGroupCount; ++g) lists[g] = std::move(other.lists[g]);
        // Moving a list only copies its plain count, so it is zeroed here to match the emptied
        // arrays.
        for (FaceList& list : other.lists) list.count = 0;
        positions = std::move(other.positions);
        table_ = std::exchange(other.table_, nullptr);
        tableSlots_ = std::exchange(other.tableSlots_, 0);
    }
    return *this;
}

void CompactFaces::ReleaseTable() {
    UnmapBlock(table_, tableSlots_ * sizeof(std::uint32_t), false);
    table_ = nullptr;
    tableSlots_ = 0;
}

void CompactFaces::Clear() {
    ReleaseTable();
    for (FaceList& list : lists) list = FaceList();
    positions.Release();
}

std::size_t CompactFaces::Count() const {
    std::size_t count = 0;
    for (const FaceList& list : lists) count += list.count;
    return count;
}

bool CompactFaces::GrowTable() {
    const std::size_t slots = tableSlots_ == 0 ? std::size_t{1} << 12 : 2 * tableSlots_;
    auto* table = static_cast<std::uint32_t*>(MapBlock(slots * sizeof(std::uint32_t), false));
    if (table == nullptr) return false;
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::size_t slot = PositionHash(positions[i]) >> 32 & mask;
        while (table[slot] != 0) slot = (slot + 1) & mask;
        table[slot] = static_cast<std::uint32_t>(i + 1);
    }
    ReleaseTable();
    table_ = table;
    tableSlots_ = slots;
    return true;
}

bool CompactFaces::FindPosition(const Vector3& p, std::uint32_t& index) {
    // Growth comes before the slot is computed, since it changes the mask. With 4096 slots and
    // 2048 positions, 2 * 2049 exceeds 4096 and the table doubles.
    if (2 * (positions.size() + 1) > tableSlots_ && !GrowTable()) return false;
    const std::size_t mask = tableSlots_ - 1;
    std::size_t slot = PositionHash(p) >> 32 & mask;
    for (; table_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t known = table_[slot] - 1;
        if (SameBits(positions[known], p)) {
            index = known;
            return true;
        }
    }
    // The limit keeps index + 1 within 32 bits, so it cannot wrap to 0, the mark of a free slot.
    if (positions.size() >= UINT32_MAX - 1 || !positions.Push(p)) return false;
    index = static_cast<std::uint32_t>(positions.size() - 1);
    table_[slot] = index + 1;
    return true;
}

bool CompactFaces::Add(int group, const std::uint32_t corners[3], const std::uint32_t* normals,
                       const double* uv, const Surface* surface) {
    FaceList& list = lists[group];
    const std::size_t n = list.count;
    const int stride = FaceStride(group);
    bool added = n < UINT32_MAX && list.indices.Append(corners, 3) &&
                 (!IsSmoothGroup(group) || list.indices.Append(normals, 3)) &&
                 (!IsTexturedGroup(group) || list.uv.Append(uv, 6));
    // The run goes in last, so a failed append leaves no run behind to undo.
    if (added && (list.runs.empty() || list.runs.back().surface != surface)) {
        try {
            list.runs.push_back({list.count, surface});
        } catch (const std::bad_alloc&) {
            added = false;
        }
    }
    if (!added) {
        // A face half added would shift every face after it.
        list.indices.Truncate(stride * n);
        // With n = 2 in a textured group, 12 values stay.
        list.uv.Truncate(IsTexturedGroup(group) ? 6 * n : 0);
        return false;
    }
    ++list.count;
    return true;
}
