#include "lumra/scene/record_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace {

// Each block starts with its header, in the first 64 bytes so that the
// records behind it keep any alignment up to 64.
struct Header {
    char* previous;     // the block before this one
    std::size_t bytes;  // mapped size of this block
};
constexpr std::size_t kHeader = 64;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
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
        Header header = *reinterpret_cast<Header*>(block_);
        munmap(block_, header.bytes);
        block_ = header.previous;
    }
    used_ = capacity_ = 0;
}

bool RecordArena::Grow(std::size_t size) {
    std::size_t bytes = kHeader + (size > kBlock ? size : kBlock);
    bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // One huge page more than needed, so that the block can start on a
    // huge-page boundary; the ends are returned at once.
    std::size_t mapped = bytes + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return false;
    auto first = reinterpret_cast<std::uintptr_t>(raw);
    auto start = (first + kHugePage - 1) & ~(kHugePage - 1);
    std::size_t head = start - first;
    if (head != 0) munmap(raw, head);
    if (mapped - head > bytes)
        munmap(reinterpret_cast<char*>(start) + bytes, mapped - head - bytes);
    char* block = reinterpret_cast<char*>(start);
    // Only advice: without huge pages the block works the same.
    madvise(block, bytes, MADV_HUGEPAGE);
    *reinterpret_cast<Header*>(block) = {block_, bytes};
    block_ = block;
    used_ = kHeader;
    capacity_ = bytes;
    return true;
}
