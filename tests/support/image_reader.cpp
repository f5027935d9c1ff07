/*
 * Decodes image files into a TestImage holding three bytes per pixel with no row padding, so
 * pixels can be compared whatever the file format. ReadImage picks one reader by the path's
 * ending. PPM, BMP and TGA are parsed by hand from the whole file in memory, and a header they do
 * not accept yields a default-constructed TestImage without a test failure being recorded in the
 * reader. PNG, JPEG and TIFF go through their libraries, and a file that cannot be opened is
 * recorded as a test failure.
 */
#include "support/image_reader.h"

#include <gtest/gtest.h>
// jpeglib.h needs size_t and FILE declared before it (gtest.h has them).
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "support/test_support.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test must come first: with a shorter text the unsigned subtraction below would wrap
    // around.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TestImage ReadPpm(const std::string& path) {
    TestImage image;
    const std::string data = ReadFile(path);
    // An empty file is turned away here too, since comparing from position 0 is valid on an empty
    // string.
    if (data.compare(0, 2, "P6") != 0) return image;
    std::size_t at = 2;
    int values[3];
    for (int& value : values) {
        // Skips any mix of white space and # comments before a number. A comment is skipped up to
        // its newline, which the next pass takes as white space, so "P6", "# x", "4 2", "255" on
        // separate lines gives 4, 2 and 255.
        while (at < data.size() &&
               (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n') ++at;
            else
                ++at;
        }
        value = 0;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            value = value * 10 + (data[at++] - '0');
    }
    ++at;  // the one white space character after the maximum
    const std::size_t bytes = 3u * values[0] * values[1];
    // Only one byte per sample is accepted. A 4 by 2 image needs 24 bytes after the header; extra
    // bytes at the end are ignored.
    if (values[2] != 255 || data.size() < at + bytes) return image;
    image.width = values[0];
    image.height = values[1];
    image.pixels.assign(data.begin() + at, data.begin() + at + bytes);
    return image;
}

// Builds the value from the highest byte down, so the bytes 0x36 0x01 give 1 * 256 + 54 = 310. The
// cast keeps bytes from 0x80 up from counting as negative. The caller must have checked that the
// range lies inside the data.
unsigned Little(const std::string& data, std::size_t at, int bytes) {
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value * 256 + static_cast<unsigned char>(data[at + i]);
    return value;
}

// 24-bit uncompressed BMP: rows bottom first, blue, green, red, padded to 4.
TestImage ReadBmp(const std::string& path) {
    TestImage image;
    const std::string data = ReadFile(path);
    // The size test runs first, which keeps the header reads here and below inside the data.
    if (data.size() < 54 || data.compare(0, 2, "BM") != 0 || Little(data, 28, 2) != 24)
        return image;
    const int width = static_cast<int>(Little(data, 18, 4));
    const int height = static_cast<int>(Little(data, 22, 4));
    const std::size_t offset = Little(data, 10, 4);
    // Rounds the row up to a multiple of 4: width 5 has 15 bytes of pixels and takes 16, width 4
    // has 12 and stays at 12.
    const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    if (data.size() < offset + stride * height) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(3 * static_cast<std::size_t>(width) * height);
    // Row y is taken from stored row height - 1 - y, and 2 - c turns blue, green, red into red,
    // green, blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.pixels[3 * (static_cast<std::size_t>(y) * width + x) + c] =
                    data[offset + (height - 1 - y) * stride + 3 * x + 2 - c];
    return image;
}

// Type 2, 24-bit TGA: blue, green, red; rows top first when bit 5 of the
// descriptor is set, bottom first otherwise.
TestImage ReadTga(const std::string& path) {
    TestImage image;
    const std::string data = ReadFile(path);
    if (data.size() < 18 || data[2] != 2 || static_cast<unsigned char>(data[16]) != 24)
        return image;
    const int width = static_cast<int>(Little(data, 12, 2));
    const int height = static_cast<int>(Little(data, 14, 2));
    const bool topFirst = (data[17] & 0x20) != 0;
    // The first byte gives the length of an optional field between the 18-byte header and the
    // pixels; with a length of 10 the pixels start at 28.
    const std::size_t start = 18 + static_cast<unsigned char>(data[0]);
    if (data.size() < start + 3 * static_cast<std::size_t>(width) * height) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(3 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const int stored = topFirst ? y : height - 1 - y;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.pixels[3 * (static_cast<std::size_t>(y) * width + x) + c] =
                    data[start + 3 * (static_cast<std::size_t>(stored) * width + x) + 2 - c];
    }
    return image;
}

// Reads the PNG of an open stream into `image`; false on a libpng error.
bool ReadPngStream(std::FILE* file, TestImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call jumps back to here with a nonzero result. The pixels belong
    // to the caller's image, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    png_get_IHDR(png, info, &width, &height, &image.bitDepth, &image.colorType, &image.interlace,
                 nullptr, nullptr);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    // Another format is a test failure but still returns true, so the caller gets the header
    // fields with zero-filled pixels.
    if (image.colorType == PNG_COLOR_TYPE_RGB && image.bitDepth == 8) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, image.pixels.data() + y * width * 3, nullptr);
        png_read_end(png, nullptr);
    } else {
        ADD_FAILURE() << "not an 8-bit RGB PNG";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

TestImage ReadPng(const std::string& path) {
    TestImage image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    // The decoding sits in its own function so that the file is closed on both the normal and the
    // error path.
    const bool read = ReadPngStream(file, image);
    std::fclose(file);
    if (read) return image;
    ADD_FAILURE() << "libpng could not read " << path;
    // Drops whatever was filled in before the error, so no half-read image is returned.
    return TestImage{};
}

TestImage ReadJpeg(const std::string& path) {
    TestImage image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    jpeg_decompress_struct decompress;
    jpeg_error_mgr errors;
    decompress.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompress);
    jpeg_stdio_src(&decompress, file);
    jpeg_read_header(&decompress, TRUE);
    image.width = static_cast<int>(decompress.image_width);
    image.height = static_cast<int>(decompress.image_height);
    // This is the count stored in the file, such as 1 for greyscale, while the pixels are
    // converted to three channels regardless.
    image.components = decompress.num_components;
    image.progressive = decompress.progressive_mode;
    JQUANT_TBL* table = decompress.quant_tbl_ptrs[0];
    // Copied because the table belongs to the decompressor and goes away with it.
    if (table != nullptr) image.luminanceTable.assign(table->quantval, table->quantval + 64);
    // Must stand between reading the header, which sets a default here, and starting the
    // decompression, which uses it.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    // Each read advances output_scanline, which both places the next row and ends the loop.
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = image.pixels.data() +
                       static_cast<std::size_t>(decompress.output_scanline) * image.width * 3;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    std::fclose(file);
    return image;
}

TestImage ReadTiff(const std::string& path) {
    TestImage image;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "libtiff could not open " << path;
        return image;
    }
    // Zero is kept when a tag is absent, because TIFFGetField then leaves the variable alone.
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, image.pixels.data() + y * width * 3, y, 0) != 1) {
            ADD_FAILURE() << "libtiff could not read row " << y << " of " << path;
            // One unreadable row discards the whole image; leaving the loop by break still reaches
            // TIFFClose.
            image = TestImage{};
            break;
        }
    }
    TIFFClose(tiff);
    return image;
}

}  // namespace

// The endings are case-sensitive, and any other one, such as ".jpeg" or ".PNG", goes to the PPM
// reader, which returns an empty image unless the data starts with P6.
TestImage ReadImage(const std::string& path) {
    if (EndsWith(path, ".png")) return ReadPng(path);
    if (EndsWith(path, ".jpg")) return ReadJpeg(path);
    if (EndsWith(path, ".tif")) return ReadTiff(path);
    if (EndsWith(path, ".bmp")) return ReadBmp(path);
    if (EndsWith(path, ".tga")) return ReadTga(path);
    return ReadPpm(path);
}
