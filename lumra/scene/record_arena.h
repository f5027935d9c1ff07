// Zero-filled blocks carved front to back, from which a scene's records are
// allocated and with which they are all released at once.
#pragma once

#include <cstddef>

// Blocks are mapped straight from the system (zero pages, nothing to clear)
// and asked to be backed by huge pages: a mesh of a million triangles then
// takes a few hundred page faults instead of a hundred thousand, and the
// hierarchy build's walks over the records miss the TLB less. Records lie
// one after the other with no header or rounding of their own.
class RecordArena {
  public:
    RecordArena() = default;
    // Moving hands the blocks over; the arena moved from is left empty.
    RecordArena(RecordArena&& other) noexcept;
    RecordArena& operator=(RecordArena&& other) noexcept;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena() { Release(); }

    // `size` zero bytes aligned to `align` (a power of two, at most 64);
    // nullptr when memory is exhausted.
    void* Alloc(std::size_t size, std::size_t align) {
        std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (block_ == nullptr || start + size > capacity_) {
            if (!Grow(size + align)) return nullptr;
            start = (used_ + align - 1) & ~(align - 1);
        }
        used_ = start + size;
        return block_ + start;
    }

    // Returns every block to the system.
    void Release();

  private:
    bool Grow(std::size_t size);

    char* block_ = nullptr;  // the newest block; each starts with a link to the one before
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};
