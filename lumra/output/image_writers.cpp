#include "lumra/output/image_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <tiffio.h>

#include "common/image_codecs.h"
#include "common/image_layouts.h"
#include "lumra/scene/scene.h"

namespace {

// ---- State of the open writer (one at a time). Set by open on the main
// thread before the render threads start; while rows arrive only the rows of
// frameBuffer are written, each by the thread that rendered it.

constexpr std::size_t kFileNameSize = 2048;

unsigned char* frameBuffer = nullptr;
int frameWidth = 0;
int frameHeight = 0;
std::FILE* outputFile = nullptr;
char outputFileName[kFileNameSize];
TIFF* tiffFile = nullptr;

std::size_t RowBytes() { return static_cast<std::size_t>(frameWidth) * 3; }

unsigned char* FrameRow(int y) { return frameBuffer + static_cast<std::size_t>(y) * RowBytes(); }

void Remember(const char* fileName, int width, int height) {
    std::snprintf(outputFileName, sizeof outputFileName, "%s", fileName);
    frameWidth = width;
    frameHeight = height;
}

// Creates the output file for raw bytes; prints why when it cannot.
bool CreateFile() {
    outputFile = std::fopen(outputFileName, "wb");
    if (outputFile != nullptr) return true;
    std::printf(" Cannot create output file %s: %s\n", outputFileName, std::strerror(errno));
    return false;
}

// Gives up an open that went wrong part way: closes and removes the file made
// so far so that no half-written picture is left behind.
int AbandonOpen() {
    std::free(frameBuffer);
    frameBuffer = nullptr;
    if (outputFile != nullptr) {
        std::fclose(outputFile);
        outputFile = nullptr;
        std::remove(outputFileName);
    }
    return -1;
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

void ReleaseFrameBuffer() {
    std::free(frameBuffer);
    frameBuffer = nullptr;
}

// Closes the stdio file of the BMP, TGA, PPM and JPEG writers; `written`
// tells whether every byte went out. Reports a failure naming the file.
int FinishFile(bool written) {
    int error = written ? 0 : errno;
    bool closed = std::fclose(outputFile) == 0;
    if (!closed) error = errno;
    outputFile = nullptr;
    if (written && closed) return 0;
    std::printf(" Writing output file %s failed: %s\n", outputFileName, std::strerror(error));
    return -1;
}

// ---- BMP: header written at open, rows bottom row first at close.

int OpenBmp(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    if (BmpRowSize(width) * static_cast<std::uint64_t>(height) > 0xFFFFFFFFu - kBmpHeaderSize) {
        std::printf(" Output file %s: a BMP file cannot hold %d x %d pixels.\n", outputFileName,
                    width, height);
        return -1;
    }
    if (!CreateFile()) return -1;
    unsigned char header[kBmpHeaderSize];
    MakeBmpHeader(header, width, height);
    std::fwrite(header, 1, kBmpHeaderSize, outputFile);  // errors show at close
    if (!AllocateFrameBuffer()) return AbandonOpen();
    return 0;
}

int CloseBmp() {
    if (frameBuffer == nullptr) return 0;
    bool written = WriteBmpPixels(outputFile, frameBuffer, frameWidth, frameHeight, PixelOrder::Bgr,
                                  RowOrder::TopFirst);
    written = written && std::ferror(outputFile) == 0;
    ReleaseFrameBuffer();
    return FinishFile(written);
}

// ---- TGA: header at open, rows top row first at close.

int OpenTga(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    if (width > kTgaMaxSize || height > kTgaMaxSize) {
        std::printf(
            " Output file %s: a TGA file cannot hold %d x %d pixels (at most %d each way).\n",
            outputFileName, width, height, kTgaMaxSize);
        return -1;
    }
    if (!CreateFile()) return -1;
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, width, height, TgaOrigin::TopLeft);
    std::fwrite(header, 1, kTgaHeaderSize, outputFile);
    if (!AllocateFrameBuffer()) return AbandonOpen();
    return 0;
}

int CloseTga() {
    if (frameBuffer == nullptr) return 0;
    bool written = WriteTgaPixels(outputFile, frameBuffer, frameWidth, frameHeight, PixelOrder::Bgr,
                                  RowOrder::TopFirst, TgaOrigin::TopLeft);
    written = written && std::ferror(outputFile) == 0;
    ReleaseFrameBuffer();
    return FinishFile(written);
}

// ---- PPM: header at open, rows top row first at close.

int OpenPpm(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    if (!CreateFile()) return -1;
    std::fputs(MakePpmHeader(width, height).c_str(), outputFile);
    if (!AllocateFrameBuffer()) return AbandonOpen();
    return 0;
}

int ClosePpm() {
    if (frameBuffer == nullptr) return 0;
    bool written = WritePpmPixels(outputFile, frameBuffer, frameWidth, frameHeight, PixelOrder::Rgb,
                                  RowOrder::TopFirst);
    written = written && std::ferror(outputFile) == 0;
    ReleaseFrameBuffer();
    return FinishFile(written);
}

// ---- PNG, JPEG and TIFF through their libraries (image_codecs.h), all of
// the picture at close.

PngWriter* pngWriter = nullptr;

int OpenPng(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    if (!CreateFile()) return -1;
    pngWriter = StartPngImage(outputFile, width, height);
    if (pngWriter == nullptr) {
        std::printf(" Cannot start the PNG library for output file %s\n", outputFileName);
        return AbandonOpen();
    }
    if (!AllocateFrameBuffer()) {
        AbandonPngImage(pngWriter);
        pngWriter = nullptr;
        return AbandonOpen();
    }
    return 0;
}

int ClosePng() {
    if (frameBuffer == nullptr) return 0;
    // A library error while the rows go out (a full disk, say) loses the
    // picture, and the caller must hear of it.
    const bool written = FinishPngImage(pngWriter, frameBuffer, RowOrder::TopFirst);
    pngWriter = nullptr;
    ReleaseFrameBuffer();
    if (!written) {
        std::fclose(outputFile);
        outputFile = nullptr;
        std::printf(" Writing output file %s failed: PNG library error\n", outputFileName);
        return -1;
    }
    return FinishFile(std::ferror(outputFile) == 0);
}

int OpenJpeg(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        std::printf(
            " Output file %s: a JPEG file cannot hold %d x %d pixels (at most %d each way).\n",
            outputFileName, width, height, static_cast<int>(JPEG_MAX_DIMENSION));
        return -1;
    }
    if (!CreateFile()) return -1;
    if (!AllocateFrameBuffer()) return AbandonOpen();
    return 0;
}

// 0 or less means "not given": 90; above 100 is 100.
int JpegQuality(int quality) {
    if (quality <= 0) return 90;
    if (quality > 100) return 100;
    return quality;
}

int CloseJpeg() {
    if (frameBuffer == nullptr) return 0;
    const int quality = JpegQuality(scene.settings.jpeg_quality);
    // A library error ends the run as libjpeg's own error handler does,
    // after the library's message.
    if (!WriteJpegImage(outputFile, frameBuffer, frameWidth, frameHeight, RowOrder::TopFirst,
                        quality))
        std::exit(EXIT_FAILURE);
    int result = FinishFile(std::ferror(outputFile) == 0);
    ReleaseFrameBuffer();
    return result;
}

// Uncompressed RGB, one row per strip.
int OpenTiff(const char* fileName, int width, int height) {
    Remember(fileName, width, height);
    tiffFile = TIFFOpen(outputFileName, "w");
    if (tiffFile == nullptr) {
        std::printf(" Cannot create output file %s\n", outputFileName);
        return -1;
    }
    SetRgbTiffFields(tiffFile, width, height, "lumra pic!");
    if (!AllocateFrameBuffer()) {
        TIFFClose(tiffFile);
        tiffFile = nullptr;
        std::remove(outputFileName);
        return -1;
    }
    return 0;
}

int CloseTiff() {
    if (frameBuffer == nullptr) return 0;
    const int failedRow =
        WriteTiffRows(tiffFile, frameBuffer, frameWidth, frameHeight, RowOrder::TopFirst);
    if (failedRow >= 0) {
        ReleaseFrameBuffer();
        TIFFClose(tiffFile);
        tiffFile = nullptr;
        std::printf(" Writing output file %s failed at row %d\n", outputFileName, failedRow);
        return -1;
    }
    // The directory goes out with the flush; a failure there loses the file.
    bool flushed = TIFFFlush(tiffFile) != 0;
    TIFFClose(tiffFile);
    tiffFile = nullptr;
    ReleaseFrameBuffer();
    if (flushed) return 0;
    std::printf(" Writing output file %s failed\n", outputFileName);
    return -1;
}

const ImageWriter kWriters[] = {
    {OpenTga, SwapAndCopyRow, CloseTga},  // kOutputTga
    {OpenBmp, SwapAndCopyRow, CloseBmp},  // kOutputBmp
    {OpenPpm, CopyRow, ClosePpm},         // kOutputPpm
    {OpenPng, CopyRow, ClosePng},         // kOutputPng
    {OpenJpeg, CopyRow, CloseJpeg},       // kOutputJpeg
    {OpenTiff, CopyRow, CloseTiff},       // kOutputTiff
};

}  // namespace

const ImageWriter& FileWriterFor(int outputType) { return kWriters[outputType]; }
