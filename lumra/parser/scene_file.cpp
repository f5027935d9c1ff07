#include "lumra/parser/scene_file.h"

#include <cstdlib>

std::unique_ptr<SceneFile> SceneFile::Open(const FileOpener& files, std::FILE* out,
                                           const char* path) {
    // From disk only regular files of a bounded size: a folder, device or
    // pipe is refused with a line naming it on `out`.
    std::FILE* stream = files.Open(out, path);
    if (stream == nullptr) return nullptr;
    auto file = std::make_unique<SceneFile>(stream);
    if (file->buffer_ == nullptr) return nullptr;
    return file;
}

namespace {
// What a SceneFile without a block shows: the zero padding alone.
constexpr unsigned char kNoBlock[SceneFile::kPadding] = {};
}  // namespace

SceneFile::SceneFile(std::FILE* stream)
    : stream_(stream),
      // Zeroed, so the padding after the block is always readable.
      buffer_(static_cast<unsigned char*>(std::calloc(kBufferSize + kPadding, 1))),
      bytes_(buffer_ != nullptr ? buffer_ : kNoBlock) {}

SceneFile::~SceneFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
}

int SceneFile::Refill() {
    if (ended_ || buffer_ == nullptr) return EOF;
    column0_ -= static_cast<std::ptrdiff_t>(size_);
    size_ = std::fread(buffer_, 1, kBufferSize, stream_);
    buffer_[size_] = 0;  // stops scans by class at the end of the block
    pos_ = 0;
    if (size_ == 0) {
        ended_ = true;
        return EOF;
    }
    return buffer_[pos_++];
}
