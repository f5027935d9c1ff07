// The six capture writers and the loading of TGA texture files.

#include "gl3ds2lms/capture.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/atomic_file.h"
#include "common/image_codecs.h"
#include "common/image_layouts.h"
#include "common/image_readers.h"
#include "common/input_file.h"

namespace {

const char kOpenFailed[] = " File open failed for screen capture.\n";
const char kNoMemory[] = " Memory allocation failed for screen capture.\n";

// The capture block: width x height x 3 bytes, or null when it cannot be had.
unsigned char* AllocatePixels(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    return static_cast<unsigned char*>(std::malloc(bytes));
}

// Writes the block (bottom row first, red, green, blue) in the format of
// `kind`: BMP, TGA and PPM share the ray tracer's layouts, PNG, JPEG and
// TIFF go to image_codecs.h. False when it did not all go out.
bool WriteBlock(CaptureKind kind, std::FILE* file, const char* fileName,
                const unsigned char* pixels, int width, int height) {
    switch (kind) {
        case CaptureKind::Bmp:
            return WriteBmpImage(file, pixels, width, height, PixelOrder::Rgb,
                                 RowOrder::BottomFirst);
        case CaptureKind::Tga:
            return WriteTgaImage(file, pixels, width, height, PixelOrder::Rgb,
                                 RowOrder::BottomFirst, TgaOrigin::BottomLeft);
        case CaptureKind::Ppm:
            return WritePpmImage(file, pixels, width, height, PixelOrder::Rgb,
                                 RowOrder::BottomFirst);
        case CaptureKind::Png: {
            PngWriter* writer = StartPngImage(file, width, height);
            if (writer != nullptr && FinishPngImage(writer, pixels, RowOrder::BottomFirst))
                return true;
            std::printf(" PNG routine failed for screen capture.\n");
            return false;
        }
        case CaptureKind::Jpeg:
            return WriteJpegImage(file, pixels, width, height, RowOrder::BottomFirst, 90);
        case CaptureKind::Tiff:
            return WriteTiffImage(file, fileName, pixels, width, height, RowOrder::BottomFirst,
                                  "earth") == kTiffWritten;
        case CaptureKind::None:
            break;
    }
    return false;
}

}  // namespace

int WriteCapture(CaptureKind kind, const char* fileName, int width, int height,
                 const PixelSource& source) {
    if (kind == CaptureKind::None) return 1;
    // The picture replaces the file of that name only once it is whole.
    AtomicFile file;
    if (!CreateAtomicFile(file, fileName)) {
        std::fputs(kOpenFailed, stdout);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, stdout);
        DiscardAtomicFile(file);
        return 1;
    }
    source(pixels, width, height);
    const bool written = WriteBlock(kind, file.stream, fileName, pixels, width, height);
    std::free(pixels);
    if (!written) {
        DiscardAtomicFile(file);
        return 1;
    }
    return CommitAtomicFile(file) ? 0 : 1;
}

int CaptureWindow(CaptureKind kind, const char* fileName, int width, int height) {
    return WriteCapture(kind, fileName, width, height, ReadWindowPixels);
}

int CapturePng(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Png, fileName, width, height);
}

// ---- TGA textures

int LoadTgaTexture(const char* fileName, int* width, int* height,
                   std::vector<unsigned char>* pixels) {
    // Map names of 3DS files often come from systems that separate folders
    // with '\\'; the messages keep the name as given.
    std::string path = fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    bool refused = false;
    std::FILE* file = OpenInputFile(path.c_str(), &refused);
    if (file == nullptr) {
        // A refused file has had its own line; it is not missing.
        if (!refused) std::printf(" Texture File Not Found.\n");
        return 0;
    }
    std::vector<unsigned char> data;
    const bool read = ReadInputFile(file, path.c_str(), data);
    std::fclose(file);
    if (!read) return 0;
    Image picture;
    switch (DecodeTgaTexture(data.data(), data.size(), picture)) {
        case TgaStatus::Ok:
            break;
        case TgaStatus::NotType24:
            std::printf(" TGA File: Not Type 24.\n");
            return 0;
        case TgaStatus::Incomplete:
            std::printf(" TGA File: Shorter than its header says.\n");
            return 0;
        case TgaStatus::NoMemory:
            std::printf(" TGA File: Not enough memory for the picture.\n");
            return 0;
    }
    *width = picture.width;
    *height = picture.height;
    *pixels = std::move(picture.pixels);
    return 1;
}
