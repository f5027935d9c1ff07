// The fuzz input as a file that the readers open by name, and the file
// opener that serves it to a load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lumra/parser/file_opener.h"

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

// Serves `input` for every file a load opens: the scene or settings file,
// each include and each picture, whatever their names. No name reaches the
// disk.
class FuzzInputFiles : public FileOpener {
  public:
    explicit FuzzInputFiles(const FuzzFile& input) : input_(input) {}
    std::FILE* Open(std::FILE* out, const char* path) const override;
    bool Exists(const char* path) const override;
    bool ReadPicture(std::FILE* out, const char* path, Image& picture,
                     std::string& reason) const override;

  private:
    const FuzzFile& input_;
};

// A stream that drops what is written on it: the messages of a load.
std::FILE* FuzzMessages();
