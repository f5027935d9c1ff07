// Byte layouts of the BMP, TGA and PPM image files, written through the
// format table of image_formats.h.
//
// Every writer takes a block of width x height pixels, 3 bytes each, rows
// tightly packed (no padding between rows), and writes it to an open stdio
// stream (opened "wb") in the file's own pixel and row order. The caller says
// how the block is arranged:
//   - PixelOrder: red, green, blue (Rgb) or blue, green, red (Bgr);
//   - RowOrder: the block's first row is the top row of the picture
//     (TopFirst, e.g. a rendered frame buffer) or its bottom row
//     (BottomFirst, e.g. what glReadPixels returns).
// The block is only read; any reordering happens in a private row buffer.
//
// The Write*Image functions write header plus pixels; the Make*Header and
// Write*Pixels pieces let a caller write the header first and the pixels
// later into the same stream. They return true when every byte was accepted
// by the stream (the caller still checks fclose), false on a write error or
// when a row buffer cannot be allocated. Width and height must be positive.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class PixelOrder { Rgb, Bgr };
enum class RowOrder { TopFirst, BottomFirst };

// Where a TGA file puts its first stored row: the top left (descriptor 0x20,
// rows stored top row first; the ray tracer's output) or the bottom left
// (descriptor 0, rows stored bottom row first; the previewer's captures).
enum class TgaOrigin { TopLeft, BottomLeft };

constexpr std::size_t kBmpHeaderSize = 54;
constexpr std::size_t kTgaHeaderSize = 18;

// ---- BMP: 24 bits per pixel, uncompressed, stored bottom row first, pixels
// blue, green, red, each row followed by zero bytes up to a multiple of 4.

// Bytes per stored row: 3 x width rounded up to a multiple of 4.
std::size_t BmpRowSize(int width);
// The 54-byte file and information header for a width x height picture.
void MakeBmpHeader(unsigned char header[kBmpHeaderSize], int width, int height);
bool WriteBmpPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder);
bool WriteBmpImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder);

// ---- TGA: image type 2 (uncompressed true colour), 24 bits per pixel,
// pixels blue, green, red, no padding; row order given by the origin. Width
// and height are 16-bit fields: at most kTgaMaxSize.

constexpr int kTgaMaxSize = 65535;
void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height, TgaOrigin origin);
bool WriteTgaPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder, TgaOrigin origin);
bool WriteTgaImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder, TgaOrigin origin);

// ---- PPM: binary "P6", maximum value 255, top row first, pixels red, green,
// blue, no padding.

// "P6\n<width> <height>\n255\n".
std::string MakePpmHeader(int width, int height);
bool WritePpmPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder);
bool WritePpmImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder);
