// Zero-filled memory straight from the system for the hierarchy: the build's
// cells and the child groups. Nothing comes from the allocator, so a build
// leaves no free chunks behind; blocks may be mapped larger than they are
// used, as pages are only backed once touched.
#pragma once

#include <cstddef>

// Maps `bytes` of zeroes (at least one page); returns nullptr when the
// system has no room. A `huge` block starts on a huge-page boundary and is
// asked to be backed by huge pages, as the scene's record blocks are: far
// fewer page faults, but each touched huge page is backed whole.
void* MapBlock(std::size_t bytes, bool huge);
// Returns a block of MapBlock, given as it was asked for.
void UnmapBlock(void* block, std::size_t bytes, bool huge);

// Pieces carved one after the other from huge-page blocks of MapBlock and
// released all together: the groups of a tree lie side by side in the order
// they are made.
class BlockArena {
  public:
    constexpr BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena() { Release(); }

    // `align` is at most 64; nullptr when memory is exhausted. The piece
    // reads as zeroes: blocks are never reused.
    void* Alloc(std::size_t size, std::size_t align) {
        std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (block_ == nullptr || start + size > capacity_) [[unlikely]] {
            if (!Grow(size + align)) return nullptr;
            start = (used_ + align - 1) & ~(align - 1);
        }
        used_ = start + size;
        return block_ + start;
    }
    void Release();

  private:
    bool Grow(std::size_t size);

    char* block_ = nullptr;  // the newest block; each starts with a link to the one before
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};
