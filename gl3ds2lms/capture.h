// Screen captures: the window's pixels written as BMP, TGA, PPM, PNG, JPEG or
// TIFF files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

#include "gl3ds2lms/view_logic.h"

// Fills a block of width x height pixels, 3 bytes each (red, green, blue),
// rows tightly packed, bottom row of the picture first: the layout that
// glReadPixels gives with a pack alignment of 1.
using PixelSource = std::function<void(unsigned char* pixels, int width, int height)>;

// Writes a capture of width x height pixels taken from `source` into `fileName`
// in the format of `kind`. Returns 0 on success, non-zero on failure (after
// printing why on `out`, except for a failed TIFF scanline).
int WriteCapture(std::FILE* out, CaptureKind kind, const char* fileName, int width, int height,
                 const PixelSource& source);

// WriteCapture with the pixels of the current OpenGL window; CapturePng for
// the rotation capture's frames, which are always PNG files.
int CaptureWindow(std::FILE* out, CaptureKind kind, const char* fileName, int width, int height);
int CapturePng(std::FILE* out, const char* fileName, int width, int height);

// Reads the window's back buffer into `pixels` (defined in gl_display.cpp).
void ReadWindowPixels(unsigned char* pixels, int width, int height);
