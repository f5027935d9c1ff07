// The six capture writers and the loading of TGA texture files.

#include "gl3ds2lms/capture.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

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

// BMP, TGA and PPM share the ray tracer's layouts; only the block they are
// given differs (bottom row first, red, green, blue).
int WriteLayoutCapture(CaptureKind kind, const char* fileName, int width, int height,
                       const PixelSource& source) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        std::fputs(kOpenFailed, stdout);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, stdout);
        std::fclose(file);
        return 1;
    }
    bool ok;
    if (kind == CaptureKind::Bmp) {
        unsigned char header[kBmpHeaderSize];
        MakeBmpHeader(header, width, height);
        ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
        source(pixels, width, height);
        ok = ok &&
             WriteBmpPixels(file, pixels, width, height, PixelOrder::Rgb, RowOrder::BottomFirst);
    } else if (kind == CaptureKind::Tga) {
        unsigned char header[kTgaHeaderSize];
        MakeTgaHeader(header, width, height, TgaOrigin::BottomLeft);
        ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
        source(pixels, width, height);
        ok = ok && WriteTgaPixels(file, pixels, width, height, PixelOrder::Rgb,
                                  RowOrder::BottomFirst, TgaOrigin::BottomLeft);
    } else {
        std::string header = MakePpmHeader(width, height);
        ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        source(pixels, width, height);
        ok = ok &&
             WritePpmPixels(file, pixels, width, height, PixelOrder::Rgb, RowOrder::BottomFirst);
    }
    std::free(pixels);
    if (std::fclose(file) != 0) ok = false;
    return ok ? 0 : 1;
}

// The picture of a library format: the block goes to image_codecs.h.
int WritePngCapture(const char* fileName, int width, int height, const PixelSource& source) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        std::fputs(kOpenFailed, stdout);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, stdout);
        std::fclose(file);
        return 1;
    }
    source(pixels, width, height);
    PngWriter* writer = StartPngImage(file, width, height);
    const bool written = writer != nullptr && FinishPngImage(writer, pixels, RowOrder::BottomFirst);
    std::free(pixels);
    if (!written) {
        std::printf(" PNG routine failed for screen capture.\n");
        std::fclose(file);
        return 1;
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

int WriteJpegCapture(const char* fileName, int width, int height, const PixelSource& source) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        std::fputs(kOpenFailed, stdout);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, stdout);
        std::fclose(file);
        return 1;
    }
    source(pixels, width, height);
    const bool written = WriteJpegImage(file, pixels, width, height, RowOrder::BottomFirst, 90);
    std::free(pixels);
    if (!written) {
        std::fclose(file);
        return 1;
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

int WriteTiffCapture(const char* fileName, int width, int height, const PixelSource& source) {
    TIFF* tiff = TIFFOpen(fileName, "w");
    if (tiff == nullptr) {
        std::fputs(kOpenFailed, stdout);
        return 1;
    }
    unsigned char* pixels = AllocatePixels(width, height);
    if (pixels == nullptr) {
        std::fputs(kNoMemory, stdout);
        TIFFClose(tiff);
        return 1;
    }
    source(pixels, width, height);
    SetRgbTiffFields(tiff, width, height, "earth");
    const int failedRow = WriteTiffRows(tiff, pixels, width, height, RowOrder::BottomFirst);
    std::free(pixels);
    TIFFClose(tiff);
    return failedRow >= 0 ? 1 : 0;
}

}  // namespace

int WriteCapture(CaptureKind kind, const char* fileName, int width, int height,
                 const PixelSource& source) {
    switch (kind) {
        case CaptureKind::Bmp:
        case CaptureKind::Tga:
        case CaptureKind::Ppm:
            return WriteLayoutCapture(kind, fileName, width, height, source);
        case CaptureKind::Png:
            return WritePngCapture(fileName, width, height, source);
        case CaptureKind::Jpeg:
            return WriteJpegCapture(fileName, width, height, source);
        case CaptureKind::Tiff:
            return WriteTiffCapture(fileName, width, height, source);
        case CaptureKind::None:
            break;
    }
    return 1;
}

int CaptureWindow(CaptureKind kind, const char* fileName, int width, int height) {
    return WriteCapture(kind, fileName, width, height, ReadWindowPixels);
}

int CaptureBmp(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Bmp, fileName, width, height);
}
int CaptureTga(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Tga, fileName, width, height);
}
int CapturePpm(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Ppm, fileName, width, height);
}
int CapturePng(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Png, fileName, width, height);
}
int CaptureJpeg(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Jpeg, fileName, width, height);
}
int CaptureTiff(const char* fileName, int width, int height) {
    return CaptureWindow(CaptureKind::Tiff, fileName, width, height);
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
