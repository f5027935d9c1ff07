// The one image reader of the tests: the files the renderer and the previewer
// write, read back through the same libraries (PNG, JPEG, TIFF) or by their
// plain layouts (BMP, TGA, PPM).
#pragma once

#include <string>
#include <vector>

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // red, green, blue; top row first
    // PNG: what the header says.
    int bitDepth = 0;
    int colorType = -1;
    int interlace = -1;
    // JPEG: what the header says, and the luminance quantisation table.
    int components = 0;
    bool progressive = false;
    std::vector<unsigned> luminanceTable;

    bool Empty() const { return pixels.empty(); }
    const unsigned char* Pixel(int x, int y) const { return &pixels[3 * (y * width + x)]; }
};

// Reads a 24-bit BMP or TGA, a binary PPM (P6, maximum 255), a PNG, JPEG or
// TIFF file, chosen by the name's extension (.bmp, .tga, .ppm, .png, .jpg,
// .tif). An empty image (and a test
// failure for the library formats) when it cannot be read.
TestImage ReadImage(const std::string& path);
