// A growing array of plain values in memory mapped for it alone: it grows
// in place or moves without copying (ResizeBlock), so that a table of a
// large mesh never holds two copies of itself while it grows, and releasing
// it leaves no free chunk in the allocator. Pages past the last value are
// only reserved, never backed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "lumra/scene/mapped_memory.h"

template <class T>
class MappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    MappedArray() = default;
    MappedArray(MappedArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    MappedArray& operator=(MappedArray&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    ~MappedArray() { Release(); }

    // Appends `count` values; false when memory is exhausted (nothing is
    // appended then).
    bool Append(const T* values, std::size_t count) {
        if (size_ + count > capacity_ && !Grow(size_ + count)) return false;
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
        return true;
    }
    bool Push(const T& value) { return Append(&value, 1); }
    // Drops the values from `count` on.
    void Truncate(std::size_t count) {
        if (count < size_) size_ = count;
    }

    const T& operator[](std::size_t i) const { return data_[i]; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Returns the memory to the system; the array is empty again.
    void Release() {
        UnmapBlock(data_, capacity_ * sizeof(T), false);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    bool Grow(std::size_t least) {
        if (least > SIZE_MAX / 4 / sizeof(T)) return false;
        // Doubling, from 64 KB: the reserved pages cost nothing until used.
        std::size_t capacity = capacity_ != 0 ? capacity_ : (std::size_t{64} << 10) / sizeof(T);
        while (capacity < least) capacity *= 2;
        void* block = ResizeBlock(data_, capacity_ * sizeof(T), capacity * sizeof(T));
        if (block == nullptr) return false;
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
        return true;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
