// Screen captures: the window's pixels written as BMP, TGA, PPM, PNG, JPEG or
// TIFF files, and the reader of TGA texture pictures.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gl3ds2lms/view_logic.h"

// Fills a block of width x height pixels, 3 bytes each (red, green, blue),
// rows tightly packed, bottom row of the picture first: the layout that
// glReadPixels gives with a pack alignment of 1.
using PixelSource = std::function<void(unsigned char* pixels, int width, int height)>;

// Writes a capture of width x height pixels taken from `source` into `fileName`
// in the format of `kind`. Returns 0 on success, non-zero on failure (after
// printing why, except for a failed TIFF scanline).
int WriteCapture(CaptureKind kind, const char* fileName, int width, int height,
                 const PixelSource& source);

// The six writers, reading the pixels from the current OpenGL window.
int CaptureBmp(const char* fileName, int width, int height);
int CaptureTga(const char* fileName, int width, int height);
int CapturePpm(const char* fileName, int width, int height);
int CapturePng(const char* fileName, int width, int height);
int CaptureJpeg(const char* fileName, int width, int height);
int CaptureTiff(const char* fileName, int width, int height);
int CaptureWindow(CaptureKind kind, const char* fileName, int width, int height);

// Reads the window's back buffer into `pixels` (defined in gl_display.cpp).
void ReadWindowPixels(unsigned char* pixels, int width, int height);

// A decoded texture picture: red, green, blue per pixel, top row first.
struct TexturePicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

enum class TgaStatus { Ok, NotType24, Incomplete, NoMemory };

// Decodes an uncompressed 24-bit TGA picture held in memory. Rows are stored
// bottom row first unless bit 5 of the descriptor is set; either way the
// result holds the top row first. Data shorter than the header says gives
// Incomplete (nothing is read past `size`).
TgaStatus DecodeTgaTexture(const unsigned char* data, std::size_t size, TexturePicture& picture);

// Reads a TGA texture file. Returns 1 with the picture filled, or 0 after
// printing why it could not be read.
int LoadTgaTexture(const char* fileName, int* width, int* height,
                   std::vector<unsigned char>* pixels);
