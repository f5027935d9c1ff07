// Reading a scene or settings file in large blocks for the lexer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "lumra/parser/file_opener.h"

// Where a token stands: the file (its index in the table of files read, -1
// for none), the line and the column (in bytes) from 1 inside it, and how
// far the run-on line that the reports show, counting the lines of every
// file read so far in reading order, is ahead of the line.
struct SourceLocation {
    int source;
    int line;
    int column;
    int runOnOffset;  // the same for every token of one stretch of a file
    int RunOnLine() const { return line + runOnOffset; }
};
// Before any file: line 1 of no file.
constexpr SourceLocation kNoLocation = {-1, 1, 1, 0};

// An open scene or settings file read in large blocks, with room to push
// back the character just read. Closes its file when destroyed, so files are
// closed on every way out, the error exit included.
class SceneFile {
  public:
    // Opens `path` through `files`, which say on `out` why a file is refused;
    // nullptr when it cannot be opened.
    static std::unique_ptr<SceneFile> Open(const FileOpener& files, std::FILE* out,
                                           const char* path);
    // Reads from an already open stream (for example fmemopen in tests);
    // takes it over and closes it.
    explicit SceneFile(std::FILE* stream);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    // Next byte (0..255) or EOF.
    int Get() {
        if (pos_ < size_) return bytes_[pos_++];
        return Refill();
    }
    // Pushes back the byte the last Get returned (never EOF).
    void Unget() { --pos_; }

    // Direct view of the block in memory, for scanning a token in place:
    // the byte the last Get returned is at Cursor()[-1], the unread bytes
    // run from Cursor() to Limit(), and Limit() is followed by kPadding
    // readable bytes, the first of them 0, a byte of no character class, so
    // a scan by class stops at Limit() at the latest.
    static constexpr std::size_t kPadding = 32;
    const unsigned char* Cursor() const { return bytes_ + pos_; }
    const unsigned char* Limit() const { return bytes_ + size_; }
    // Consumes the unread bytes before `to` (between Cursor() and Limit()).
    void MoveTo(const unsigned char* to) { pos_ = static_cast<std::size_t>(to - bytes_); }

    // Where the reading stands: `lines` newlines more have been read, the
    // last of them just before `at` in the block.
    void NewLines(int lines, const unsigned char* at) {
        line_ += lines;
        column0_ = at - bytes_ - 1;
    }
    // The line and column of the byte at `at` in the block (or at Limit()).
    void Locate(const unsigned char* at, SourceLocation& where) const {
        where.line = line_;
        where.column = static_cast<int>(at - bytes_ - column0_);
    }

  private:
    int Refill();

    static constexpr std::size_t kBufferSize = 1 << 16;
    std::FILE* stream_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
    int line_ = 1;
    // Where column 0 of the line would stand in the block: one before its
    // first byte; below -1 once that byte is in a block read before.
    std::ptrdiff_t column0_ = -1;
    unsigned char* buffer_;       // the block; null when it could not be allocated
    const unsigned char* bytes_;  // the block, or a padding of zeros without one
};
