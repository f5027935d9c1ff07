// Reading pictures: PNG, JPEG, TGA, BMP and PPM files into one image type,
// next to the writers of image_codecs.h. Every reader is bounded by the data
// it is given: a picture whose header announces more than the data holds is
// refused, never read past.
#pragma once

#include <cstddef>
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

// The formats the readers know, told apart by their first bytes (TGA, which
// has no signature, is what is left).
enum class ImageFormat { Png, Jpeg, Bmp, Ppm, Tga };

// The format of data beginning with `data` (`size` bytes).
ImageFormat ImageFormatOf(const unsigned char* data, std::size_t size);

// The format's name as messages give it ("PNG", "JPEG", ...).
const char* ImageFormatName(ImageFormat format);

// Decodes a picture of any format held in memory. Returns true with
// `picture` filled, or false with `reason` saying why it was refused (a
// short phrase such as "not a picture this program reads").
bool DecodeImage(const unsigned char* data, std::size_t size, Image& picture, std::string& reason);

// Reads the picture file `path` (an input file: regular, of bounded size).
// Returns true with `picture` filled, or false with `reason` set ("not
// found", "refused" when the input checks printed their own line, or what
// is wrong with the data).
bool ReadImageFile(const char* path, Image& picture, std::string& reason);
