#include "lumra/output/image_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "common/atomic_file.h"
#include "common/image_codecs.h"
#include "common/image_layouts.h"
#include "lumra/scene/scene.h"

namespace {

// ---- State of the open writer (one at a time). Set by OpenImage on the main
// thread before the render threads start; while rows arrive only the rows of
// frameBuffer are written, each by the thread that rendered it.

constexpr std::size_t kFileNameSize = 2048;

struct Format;
const Format* format = nullptr;
unsigned char* frameBuffer = nullptr;
int frameWidth = 0;
int frameHeight = 0;
AtomicFile outputFile;
char outputFileName[kFileNameSize];

std::size_t RowBytes() { return static_cast<std::size_t>(frameWidth) * 3; }

unsigned char* FrameRow(int y) { return frameBuffer + static_cast<std::size_t>(y) * RowBytes(); }

// Creates the temporary file of `name`; prints why when it cannot.
bool CreateFile(AtomicFile& file, const char* name) {
    if (CreateAtomicFile(file, name)) return true;
    std::printf(" Cannot create output file %s: %s\n", name, std::strerror(errno));
    return false;
}

// The frame buffer starts cleared: a row that never arrives is written black.
bool AllocateFrameBuffer() {
    frameBuffer = static_cast<unsigned char*>(std::calloc(
        static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight), 3));
    if (frameBuffer != nullptr) return true;
    std::printf(" Memory allocation for the frame buffer of %s (%d x %d) failed.\n", outputFileName,
                frameWidth, frameHeight);
    return false;
}

void ReleaseFrameBuffer() {
    std::free(frameBuffer);
    frameBuffer = nullptr;
    format = nullptr;
}

bool RowInFrame(int y) { return frameBuffer != nullptr && y >= 0 && y < frameHeight; }

// Stores a row unchanged: red, green, blue.
void CopyRow(unsigned char* row, int y) {
    if (RowInFrame(y)) std::memcpy(FrameRow(y), row, RowBytes());
}

// Stores a row as blue, green, red, reordering the caller's row in place.
void SwapAndCopyRow(unsigned char* row, int y) {
    if (!RowInFrame(y)) return;
    const std::size_t bytes = RowBytes();
    for (std::size_t p = 0; p < bytes; p += 3) {
        unsigned char red = row[p];
        row[p] = row[p + 2];
        row[p + 2] = red;
    }
    std::memcpy(FrameRow(y), row, bytes);
}

// A failure of the stdio writers, naming the file; false.
bool WriteFailed(const char* name) {
    std::printf(" Writing output file %s failed: %s\n", name, std::strerror(errno));
    return false;
}

// ---- The formats. Each checks at open whether the picture fits the format
// (printing why not) and writes the whole frame buffer to an open file at
// close (false after printing why not).

struct Format {
    bool (*fits)(int width, int height);
    void (*row)(unsigned char* row, int y);
    bool (*write)(std::FILE* file, const char* name);
};

bool AnySize(int, int) { return true; }

bool BmpFits(int width, int height) {
    if (BmpRowSize(width) * static_cast<std::uint64_t>(height) <= 0xFFFFFFFFu - kBmpHeaderSize)
        return true;
    std::printf(" Output file %s: a BMP file cannot hold %d x %d pixels.\n", outputFileName, width,
                height);
    return false;
}

// Rows bottom row first, blue, green, red (as stored).
bool WriteBmp(std::FILE* file, const char* name) {
    return WriteBmpImage(file, frameBuffer, frameWidth, frameHeight, PixelOrder::Bgr,
                         RowOrder::TopFirst) ||
           WriteFailed(name);
}

bool TgaFits(int width, int height) {
    if (width <= kTgaMaxSize && height <= kTgaMaxSize) return true;
    std::printf(" Output file %s: a TGA file cannot hold %d x %d pixels (at most %d each way).\n",
                outputFileName, width, height, kTgaMaxSize);
    return false;
}

bool WriteTga(std::FILE* file, const char* name) {
    return WriteTgaImage(file, frameBuffer, frameWidth, frameHeight, PixelOrder::Bgr,
                         RowOrder::TopFirst, TgaOrigin::TopLeft) ||
           WriteFailed(name);
}

bool WritePpm(std::FILE* file, const char* name) {
    return WritePpmImage(file, frameBuffer, frameWidth, frameHeight, PixelOrder::Rgb,
                         RowOrder::TopFirst) ||
           WriteFailed(name);
}

// The output file's PNG writer is started at open, where the library says
// whether it takes the size; a partial picture starts its own at close.
PngWriter* pngWriter = nullptr;

bool StartPng(std::FILE* file, const char* name) {
    pngWriter = StartPngImage(file, frameWidth, frameHeight);
    if (pngWriter != nullptr) return true;
    std::printf(" Cannot start the PNG library for output file %s\n", name);
    return false;
}

void AbandonPng() {
    if (pngWriter != nullptr) AbandonPngImage(pngWriter);
    pngWriter = nullptr;
}

// A library error while the rows go out (a full disk, say) loses the
// picture, and the caller must hear of it.
bool WritePng(std::FILE* file, const char* name) {
    if (pngWriter == nullptr && !StartPng(file, name)) return false;
    PngWriter* writer = pngWriter;
    pngWriter = nullptr;
    if (FinishPngImage(writer, frameBuffer, RowOrder::TopFirst)) return true;
    std::printf(" Writing output file %s failed: PNG library error\n", name);
    return false;
}

bool JpegFits(int width, int height) {
    if (width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION) return true;
    std::printf(" Output file %s: a JPEG file cannot hold %d x %d pixels (at most %d each way).\n",
                outputFileName, width, height, static_cast<int>(JPEG_MAX_DIMENSION));
    return false;
}

// 0 or less means "not given": 90; above 100 is 100.
int JpegQuality(int quality) {
    if (quality <= 0) return 90;
    if (quality > 100) return 100;
    return quality;
}

// A library error (a full disk, say) is reported like the other formats,
// naming the file, after the library's own message.
bool WriteJpeg(std::FILE* file, const char* name) {
    const int quality = JpegQuality(scene.settings.jpeg_quality);
    if (WriteJpegImage(file, frameBuffer, frameWidth, frameHeight, RowOrder::TopFirst, quality))
        return true;
    std::printf(" Writing output file %s failed: JPEG library error\n", name);
    return false;
}

// Uncompressed RGB, one row per strip.
bool WriteTiff(std::FILE* file, const char* name) {
    const int result = WriteTiffImage(file, name, frameBuffer, frameWidth, frameHeight,
                                      RowOrder::TopFirst, "lumra pic!");
    if (result == kTiffNotStarted)
        std::printf(" Cannot create output file %s\n", name);
    else if (result == kTiffNotFlushed)
        std::printf(" Writing output file %s failed\n", name);
    else if (result != kTiffWritten)
        std::printf(" Writing output file %s failed at row %d\n", name, result);
    return result == kTiffWritten;
}

const Format kFormats[] = {
    {TgaFits, SwapAndCopyRow, WriteTga},  // kOutputTga
    {BmpFits, SwapAndCopyRow, WriteBmp},  // kOutputBmp
    {AnySize, CopyRow, WritePpm},         // kOutputPpm
    {AnySize, CopyRow, WritePng},         // kOutputPng
    {JpegFits, CopyRow, WriteJpeg},       // kOutputJpeg
    {AnySize, CopyRow, WriteTiff},        // kOutputTiff
};

// Writes the frame buffer to `file` (created for `name`) and puts it in
// place; on any failure the file is removed and the old one stays.
int Save(AtomicFile& file, const char* name) {
    if (!format->write(file.stream, name)) {
        DiscardAtomicFile(file);
        return -1;
    }
    if (CommitAtomicFile(file)) return 0;
    std::printf(" Writing output file %s failed: %s\n", name, std::strerror(errno));
    return -1;
}

}  // namespace

int OpenImage(int type, const char* fileName, int width, int height) {
    std::snprintf(outputFileName, sizeof outputFileName, "%s", fileName);
    frameWidth = width;
    frameHeight = height;
    const Format& chosen = kFormats[type];
    if (!chosen.fits(width, height) || !CreateFile(outputFile, outputFileName)) return -1;
    if ((type == kOutputPng && !StartPng(outputFile.stream, outputFileName)) ||
        !AllocateFrameBuffer()) {
        AbandonPng();
        DiscardAtomicFile(outputFile);
        return -1;
    }
    format = &chosen;
    return 0;
}

void StoreImageRow(unsigned char* row, int y) {
    if (format != nullptr) format->row(row, y);
}

int CloseImage() {
    if (frameBuffer == nullptr) return 0;
    const int result = Save(outputFile, outputFileName);
    ReleaseFrameBuffer();
    return result;
}

int SavePartialImage(const char* fileName) {
    if (frameBuffer == nullptr) return 0;
    AbandonPng();
    DiscardAtomicFile(outputFile);
    AtomicFile partial;
    const int result = CreateFile(partial, fileName) ? Save(partial, fileName) : -1;
    ReleaseFrameBuffer();
    return result;
}
