#include "lumra/scene/shared_normals.h"

#include <cstring>

#include "lumra/scene/records.h"

// Enough chunks for every 32-bit index; only the pages in use are touched.
Vector3* normalChunks[std::size_t{1} << (32 - kNormalChunkBits)];

namespace {

std::uint32_t count = 0;

// The normals looked up last, by hash. A normal seen again after it left
// this window is stored again: the same bits under a second index.
struct Recent {
    Vector3 normal;
    std::uint32_t index;  // index + 1, 0 for an empty entry
};
constexpr int kRecentBits = 12;
Recent recent[std::size_t{1} << kRecentBits];

// Multiplicative hashing: the top bits of the product depend on every bit
// of the words, the sign bits included.
inline std::size_t RecentSlot(const Vector3& v) {
    std::uint64_t w[3];
    std::memcpy(w, &v, sizeof w);
    std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15u ^ w[1]) * 0xBF58476D1CE4E5B9u ^ w[2];
    return static_cast<std::size_t>((h * 0x94D049BB133111EBu) >> (64 - kRecentBits));
}

// Appends a normal; false when memory is exhausted.
bool Append(const Vector3& normal) {
    if (count == UINT32_MAX) return false;
    std::uint32_t offset = count & (kNormalChunk - 1);
    Vector3*& chunk = normalChunks[count >> kNormalChunkBits];
    if (offset == 0) {
        // With the node groups (64-byte aligned), away from the small
        // records, so that neither loses room to the other.
        chunk = static_cast<Vector3*>(AllocRecordBytes(kNormalChunk * sizeof(Vector3), 64));
        if (chunk == nullptr) return false;
    }
    chunk[offset] = normal;
    ++count;
    return true;
}

}  // namespace

bool ShareNormals(const Vector3* normals, int n, std::uint32_t* indices) {
    for (int k = 0; k < n; ++k) {
        const Vector3& normal = normals[k];
        Recent& r = recent[RecentSlot(normal)];
        if (r.index == 0 || std::memcmp(&r.normal, &normal, sizeof normal) != 0) {
            if (!Append(normal)) return false;
            r = {normal, count};
        }
        indices[k] = r.index - 1;
    }
    return true;
}

void ReleaseSharedNormals() {
    if (count == 0) return;
    std::memset(recent, 0, sizeof recent);
    for (std::uint32_t c = 0; c * std::uint64_t{kNormalChunk} < count; ++c)
        normalChunks[c] = nullptr;
    count = 0;
}
