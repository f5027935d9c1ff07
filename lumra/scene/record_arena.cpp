#include "lumra/scene/record_arena.h"

#include <cstdint>
#include <utility>

#include "lumra/scene/mapped_memory.h"

namespace {

// Each block starts with its header, in the first 64 bytes so that the
// records behind it keep any alignment up to 64.
struct Header {
    char* previous;     // the block before this one
    std::size_t bytes;  // mapped size of this block
};
constexpr std::size_t kHeader = 64;
constexpr std::size_t kBlock = 2 * kHugePage;

}  // namespace

RecordArena::RecordArena(RecordArena&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

RecordArena& RecordArena::operator=(RecordArena&& other) noexcept {
    if (this != &other) {
        Release();
        block_ = std::exchange(other.block_, nullptr);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void RecordArena::Release() {
    while (block_ != nullptr) {
        const Header header = *reinterpret_cast<Header*>(block_);
        UnmapBlock(block_, header.bytes, true);
        block_ = header.previous;
    }
    used_ = capacity_ = 0;
}

bool RecordArena::Grow(std::size_t size) {
    if (size > SIZE_MAX - kHeader - kBlock) return false;
    // Whole huge pages, as MapBlock maps them.
    std::size_t bytes = kHeader + (size > kBlock ? size : kBlock);
    bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    auto* block = static_cast<char*>(MapBlock(bytes, true));
    if (block == nullptr) return false;
    *reinterpret_cast<Header*>(block) = {block_, bytes};
    block_ = block;
    used_ = kHeader;
    capacity_ = bytes;
    return true;
}
