// The six image file writers behind the output's files.
//
// A writer keeps the whole picture in its frame buffer (width x height x 3
// bytes, row y at y x width x 3, cleared when allocated), because rows arrive
// from the render threads in any order; the file is written when the writer
// is closed, under a temporary name that replaces the output file only once
// complete (common/atomic_file.h).
#pragma once

#include <string>

#include "common/atomic_file.h"
#include "common/image_codecs.h"
#include "common/image_formats.h"

// The picture format of output type `type` (kOutputTga ... kOutputTiff).
ImageFormat OutputImageFormat(int type);

// One picture being written. Opened and closed on the main thread; while
// rows arrive only the rows of the frame buffer are written, each by the
// thread that rendered it.
class ImageWriter {
  public:
    ImageWriter() = default;
    // Gives up a picture still open, leaving the output file as it was.
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // Checks that a file of output type `type` (kOutputTga ... kOutputTiff of
    // settings.h) can hold width x height pixels, creates the temporary file
    // and the frame buffer. Returns an empty text, or why nothing could be
    // opened; a failed open leaves nothing behind, so later rows are ignored.
    // `jpegQuality` is the settings' (0 or less: 90, above 100: 100).
    std::string Open(int type, const char* fileName, int width, int height, int jpegQuality);

    // Stores row y (red, green, blue per pixel). Called from several render
    // threads at once, each with its own rows.
    void StoreRow(const unsigned char* row, int y);

    // Writes the picture, puts it in place of the output file and releases
    // everything. Returns an empty text, or why the file could not be written
    // completely (the output file then stays as it was).
    std::string Close();

    // Gives up the picture, leaving the output file as it was, and writes the
    // rows stored so far (the others black) to `fileName` in the same format.
    // Returns an empty text, or why that file could not be written.
    std::string SavePartial(const char* fileName);

  private:
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }
    bool StartPng(std::FILE* file, const char* name, std::string& why);
    void AbandonPng();
    void Release();
    bool WritePicture(std::FILE* file, const char* name, std::string& why);
    std::string Save(AtomicFile& file, const char* name);

    const ImageFormatInfo* format_ = nullptr;  // set while a picture is open
    unsigned char* frameBuffer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int jpegQuality_ = 0;
    AtomicFile file_;
    std::string fileName_;
    // The output file's PNG writer is started at open, where the library says
    // whether it takes the size; a partial picture starts its own at close.
    PngWriter* png_ = nullptr;
};
