// Reading pictures: PNG, JPEG, TGA, BMP and PPM files into one image type;
// image_formats.h holds the table of formats that leads to each reader.
// Every reader is bounded by the data it is given: a picture whose header
// announces more than the data holds is refused, never read past.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// A decoded picture: red, green, blue per pixel, rows tightly packed, top
// row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    const unsigned char* Pixel(int x, int y) const {
        return pixels.data() + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    }
};

// The readers of the formats of image_formats.h, one per format: each
// decodes a whole picture held in memory, or returns false with `reason`
// saying why not.
bool DecodePng(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);
bool DecodeJpeg(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);
// Uncompressed or run-length encoded, true colour (24, 32 bits) or grey (8
// bits), without a colour map; rows in the order bit 5 of the descriptor
// says.
bool DecodeTga(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);
// Uncompressed 24- and 32-bit pictures.
bool DecodeBmp(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);
// Binary (P6) and plain (P3), maximum value up to 65535.
bool DecodePpm(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);

// Decodes a picture of any format the table of image_formats.h reads, told
// by its first bytes. Returns true with `picture` filled, or false with
// `reason` saying why it was refused (a short phrase such as "not a PNG,
// JPEG, TGA, BMP or PPM picture (...)").
bool DecodeImage(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);

// Reads the picture file `path` (an input file: regular, of bounded size).
// Returns true with `picture` filled, or false with `reason` set ("not
// found", "refused" when the input checks printed their own line on `out`,
// or what is wrong with the data).
bool ReadImageFile(std::FILE* out, const char* path, Image& picture, std::string& reason);
