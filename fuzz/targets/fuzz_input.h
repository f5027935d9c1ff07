// The fuzz input as a file that the readers open by name.
#pragma once

#include <cstddef>
#include <cstdint>

// A memory file whose /proc/self/fd path every open reads from its start.
class FuzzFile {
  public:
    FuzzFile();
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    // Replaces the contents; returns the path.
    const char* Write(const void* data, std::size_t size);
    const char* Path() const { return path_; }

  private:
    int fd_ = -1;
    char path_[64] = {};
};
