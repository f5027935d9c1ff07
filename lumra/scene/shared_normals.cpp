#include "lumra/scene/shared_normals.h"

#include <cstring>
#include <new>
#include <utility>

// A normal seen again after it left the window of recent ones is stored
// again: the same bits under a second index.
struct SharedNormals::Recent {
    Vector3 normal;
    std::uint32_t index;  // index + 1, 0 for an empty entry
};

namespace {

constexpr int kRecentBits = 12;
constexpr std::size_t kRecentSlots = std::size_t{1} << kRecentBits;

// Multiplicative hashing: the top bits of the product depend on every bit
// of the words, the sign bits included.
inline std::size_t RecentSlot(const Vector3& v) {
    std::uint64_t w[3];
    std::memcpy(w, &v, sizeof w);
    std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15u ^ w[1]) * 0xBF58476D1CE4E5B9u ^ w[2];
    return static_cast<std::size_t>((h * 0x94D049BB133111EBu) >> (64 - kRecentBits));
}

}  // namespace

SharedNormals::SharedNormals() = default;
SharedNormals::~SharedNormals() = default;

SharedNormals::SharedNormals(SharedNormals&& other) noexcept
    : chunks_(std::exchange(other.chunks_, {})),
      recent_(std::move(other.recent_)),
      count_(std::exchange(other.count_, 0)) {}

SharedNormals& SharedNormals::operator=(SharedNormals&& other) noexcept {
    if (this != &other) {
        chunks_ = std::exchange(other.chunks_, {});
        recent_ = std::move(other.recent_);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

bool SharedNormals::Append(RecordArena& arena, const Vector3& normal) {
    if (count_ == UINT32_MAX) return false;
    std::uint32_t offset = count_ & (kNormalChunk - 1);
    if (offset == 0) {
        // 64-byte aligned, in an arena away from the small records, so that
        // neither loses room to the other.
        auto* chunk = static_cast<Vector3*>(arena.Alloc(kNormalChunk * sizeof(Vector3), 64));
        if (chunk == nullptr) return false;
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    chunks_.back()[offset] = normal;
    ++count_;
    return true;
}

bool SharedNormals::Share(RecordArena& arena, const Vector3* normals, int n,
                          std::uint32_t* indices) {
    if (recent_ == nullptr) {
        recent_.reset(new (std::nothrow) Recent[kRecentSlots]());
        if (recent_ == nullptr) return false;
    }
    for (int k = 0; k < n; ++k) {
        const Vector3& normal = normals[k];
        Recent& r = recent_[RecentSlot(normal)];
        if (r.index == 0 || std::memcmp(&r.normal, &normal, sizeof normal) != 0) {
            if (!Append(arena, normal)) return false;
            r = {normal, count_};
        }
        indices[k] = r.index - 1;
    }
    return true;
}
