#include "lumra/scene/mapped_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t value, std::size_t unit) {
    return (value + unit - 1) & ~(unit - 1);
}

std::size_t MappedLength(std::size_t bytes, bool huge) {
    return RoundUp(bytes == 0 ? 1 : bytes, huge ? kHugePage : kPage);
}

}  // namespace

void* MapBlock(std::size_t bytes, bool huge) {
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    const std::size_t length = MappedLength(bytes, huge);
    if (!huge) {
        void* block =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // One huge page more than needed, so that the block can start on a
    // huge-page boundary; the ends are returned at once.
    const std::size_t mapped = length + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = RoundUp(first, kHugePage);
    const std::size_t head = start - first;
    if (head != 0) munmap(raw, head);
    if (mapped - head > length)
        munmap(reinterpret_cast<char*>(start) + length, mapped - head - length);
    // Only advice: without huge pages the block works the same.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void UnmapBlock(void* block, std::size_t bytes, bool huge) {
    if (block != nullptr) munmap(block, MappedLength(bytes, huge));
}

void* ResizeBlock(void* block, std::size_t bytes, std::size_t newBytes) {
    if (block == nullptr) return MapBlock(newBytes, false);
    if (newBytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    // The page tables move, not the pages: a growing table never holds two
    // copies of itself.
    void* moved =
        mremap(block, MappedLength(bytes, false), MappedLength(newBytes, false), MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}
