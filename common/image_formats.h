// The one table of the picture formats the package reads and writes: each
// format's name, the extension of the files written, how its data is told
// apart, its reader (image_readers.h), the largest picture a file holds and
// its writer (image_layouts.h, image_codecs.h). lumra's file output, the
// previewer's captures and every reader of textures go through it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "common/image_layouts.h"
#include "common/image_readers.h"

// In the order the readers' messages list them.
enum class ImageFormat { Png, Jpeg, Tga, Bmp, Ppm, Tiff };

// A block of width x height pixels to write: red, green, blue, rows tightly
// packed, arranged as `rowOrder` says; only read.
struct ImageBlock {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    RowOrder rowOrder = RowOrder::TopFirst;
};

// What a writer is told beyond the pixels; each program has its own.
struct ImageWriteSettings {
    TgaOrigin tgaOrigin = TgaOrigin::TopLeft;
    int jpegQuality = 90;  // 1..100
    const char* tiffDescription = "";
};

// Why a write failed, so that each program can say it in its own words.
enum class ImageWriteFailure {
    None,
    Stream,      // the stream refused bytes (errno says why) or no row buffer
    Library,     // the format's library reported an error
    NotStarted,  // the library could not start on the stream
    NotFlushed,  // TIFF: the directory did not reach the file
    Row,         // TIFF: the row `row` failed
};
struct ImageWriteResult {
    ImageWriteFailure failure = ImageWriteFailure::None;
    int row = -1;
    bool Written() const { return failure == ImageWriteFailure::None; }
};

struct ImageFormatInfo {
    ImageFormat format;
    const char* name;       // as messages give it: "PNG"
    const char* extension;  // of the files written: ".png"
    // True when data starts like this format; nullptr for TGA, which has no
    // signature and is what data matching no other format is taken for.
    bool (*signature)(const unsigned char* data, std::size_t size);
    // The reader (see DecodeImage); nullptr when the format is not read.
    bool (*read)(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);
    // The largest width and height a file holds, 0 when only memory bounds
    // them; BMP is bounded by its 32-bit file size instead (ImageFits).
    int maxSide;
    // Writes the whole picture into an open stream (the caller closes it).
    ImageWriteResult (*write)(std::FILE* file, const char* fileName, const ImageBlock& block,
                              const ImageWriteSettings& settings);
};

// Every format, in the order of ImageFormat.
std::span<const ImageFormatInfo> ImageFormats();
const ImageFormatInfo& FormatInfo(ImageFormat format);

// The format of data beginning with `data` (`size` bytes).
ImageFormat ImageFormatOf(const unsigned char* data, std::size_t size);

// The format's name as messages give it ("PNG", "JPEG", ...).
const char* ImageFormatName(ImageFormat format);

// True when a file of `format` can hold width x height pixels.
bool ImageFits(ImageFormat format, int width, int height);

// Writes the block as a file of `format` into an open stream; `fileName` is
// the name libraries' messages give.
ImageWriteResult WriteImage(ImageFormat format, std::FILE* file, const char* fileName,
                            const ImageBlock& block, const ImageWriteSettings& settings);
