// The six capture writers.

#include "gl3ds2lms/capture.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/atomic_file.h"
#include "common/image_formats.h"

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
// `kind`. False when it did not all go out.
bool WriteBlock(std::FILE* out, CaptureKind kind, std::FILE* file, const char* fileName,
                const unsigned char* pixels, int width, int height) {
    const ImageBlock block{pixels, width, height, RowOrder::BottomFirst};
    ImageWriteSettings settings;
    settings.tgaOrigin = TgaOrigin::BottomLeft;
    settings.jpegQuality = 90;
    settings.tiffDescription = "earth";
    const ImageFormat format = CaptureFormat(kind);
    if (WriteImage(format, file, fileName, block, settings).Written()) return true;
    if (format == ImageFormat::Png) std::fputs(" PNG routine failed for screen capture.\n", out);
    return false;
}

}  // namespace

int WriteCapture(std::FILE* out, CaptureKind kind, const char* fileName, int width, int height,
                 const PixelSource& source) {
    if (kind == CaptureKind::None) return 1;
    // The picture replaces the file of that name only once it is whole.
    AtomicFile file;
    if (!CreateAtomicFile(file, fileName)) {
        std::fputs(kOpenFailed, out);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, out);
        DiscardAtomicFile(file);
        return 1;
    }
    source(pixels, width, height);
    const bool written = WriteBlock(out, kind, file.stream, fileName, pixels, width, height);
    std::free(pixels);
    if (!written) {
        DiscardAtomicFile(file);
        return 1;
    }
    return CommitAtomicFile(file) ? 0 : 1;
}

int CaptureWindow(std::FILE* out, CaptureKind kind, const char* fileName, int width, int height) {
    return WriteCapture(out, kind, fileName, width, height, ReadWindowPixels);
}

int CapturePng(std::FILE* out, const char* fileName, int width, int height) {
    return CaptureWindow(out, CaptureKind::Png, fileName, width, height);
}
