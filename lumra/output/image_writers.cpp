#include "lumra/output/image_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/atomic_file.h"
#include "common/image_codecs.h"
#include "common/image_formats.h"
#include "lumra/scene/scene.h"

namespace {

// ---- State of the open writer (one at a time). Set by OpenImage on the main
// thread before the render threads start; while rows arrive only the rows of
// frameBuffer are written, each by the thread that rendered it.

constexpr std::size_t kFileNameSize = 2048;

const ImageFormatInfo* format = nullptr;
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

// Says why a file of the format cannot hold the picture.
void SayTooLarge(const ImageFormatInfo& chosen, int width, int height) {
    if (chosen.maxSide > 0) {
        std::printf(
            " Output file %s: a %s file cannot hold %d x %d pixels (at most %d each way).\n",
            outputFileName, chosen.name, width, height, chosen.maxSide);
    } else {
        std::printf(" Output file %s: a %s file cannot hold %d x %d pixels.\n", outputFileName,
                    chosen.name, width, height);
    }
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

// 0 or less means "not given": 90; above 100 is 100.
int JpegQuality(int quality) {
    if (quality <= 0) return 90;
    if (quality > 100) return 100;
    return quality;
}

// Writes the frame buffer (top row first) to an open file; false after
// printing why not. A library error (a full disk, say) loses the picture,
// and the caller must hear of it.
bool WritePicture(std::FILE* file, const char* name) {
    const ImageBlock block{frameBuffer, frameWidth, frameHeight, RowOrder::TopFirst};
    ImageWriteResult result;
    if (format->format == ImageFormat::Png) {
        if (pngWriter == nullptr && !StartPng(file, name)) return false;
        PngWriter* writer = pngWriter;
        pngWriter = nullptr;
        if (!FinishPngImage(writer, frameBuffer, RowOrder::TopFirst))
            result.failure = ImageWriteFailure::Library;
    } else {
        ImageWriteSettings settings;
        settings.tgaOrigin = TgaOrigin::TopLeft;
        settings.jpegQuality = JpegQuality(renderScene->settings.jpeg_quality);
        settings.tiffDescription = "lumra pic!";
        result = WriteImage(format->format, file, name, block, settings);
    }
    switch (result.failure) {
        case ImageWriteFailure::None:
            return true;
        case ImageWriteFailure::Stream:
            std::printf(" Writing output file %s failed: %s\n", name, std::strerror(errno));
            break;
        case ImageWriteFailure::Library:
            // After the library's own message, naming the file.
            std::printf(" Writing output file %s failed: %s library error\n", name, format->name);
            break;
        case ImageWriteFailure::NotStarted:
            std::printf(" Cannot create output file %s\n", name);
            break;
        case ImageWriteFailure::NotFlushed:
            std::printf(" Writing output file %s failed\n", name);
            break;
        case ImageWriteFailure::Row:
            std::printf(" Writing output file %s failed at row %d\n", name, result.row);
            break;
    }
    return false;
}

// Writes the frame buffer to `file` (created for `name`) and puts it in
// place; on any failure the file is removed and the old one stays.
int Save(AtomicFile& file, const char* name) {
    if (!WritePicture(file.stream, name)) {
        DiscardAtomicFile(file);
        return -1;
    }
    if (CommitAtomicFile(file)) return 0;
    std::printf(" Writing output file %s failed: %s\n", name, std::strerror(errno));
    return -1;
}

}  // namespace

ImageFormat OutputImageFormat(int type) {
    static_assert(kOutputTga == 0 && kOutputBmp == 1 && kOutputPpm == 2 && kOutputPng == 3 &&
                  kOutputJpeg == 4 && kOutputTiff == 5);
    static constexpr ImageFormat kByType[] = {ImageFormat::Tga,  ImageFormat::Bmp,
                                              ImageFormat::Ppm,  ImageFormat::Png,
                                              ImageFormat::Jpeg, ImageFormat::Tiff};
    return kByType[type];
}

int OpenImage(int type, const char* fileName, int width, int height) {
    std::snprintf(outputFileName, sizeof outputFileName, "%s", fileName);
    frameWidth = width;
    frameHeight = height;
    const ImageFormatInfo& chosen = FormatInfo(OutputImageFormat(type));
    if (!ImageFits(chosen.format, width, height)) {
        SayTooLarge(chosen, width, height);
        return -1;
    }
    if (!CreateFile(outputFile, outputFileName)) return -1;
    if ((chosen.format == ImageFormat::Png && !StartPng(outputFile.stream, outputFileName)) ||
        !AllocateFrameBuffer()) {
        AbandonPng();
        DiscardAtomicFile(outputFile);
        return -1;
    }
    format = &chosen;
    return 0;
}

void StoreImageRow(const unsigned char* row, int y) {
    if (format != nullptr && frameBuffer != nullptr && y >= 0 && y < frameHeight)
        std::memcpy(FrameRow(y), row, RowBytes());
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
