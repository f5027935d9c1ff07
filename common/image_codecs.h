// The PNG, JPEG and TIFF writers behind the format table of image_formats.h,
// through libpng, libjpeg and libtiff.
//
// Each writer takes a block of width x height pixels, 3 bytes each (red,
// green, blue), rows tightly packed, arranged as RowOrder says
// (image_layouts.h), and writes the picture top row first.
#pragma once

#include <tiffio.h>

#include <cstdio>

#include "common/image_layouts.h"

// An 8-bit RGB PNG into an open stream, in two steps so that a picture the
// format cannot hold is refused before anything is rendered. Start writes the
// header and returns nullptr when libpng refuses. Finish writes the rows and
// releases the writer; it returns false when libpng reported an error (the
// picture is then incomplete). The caller closes the stream.
struct PngWriter;
PngWriter* StartPngImage(std::FILE* file, int width, int height);
bool FinishPngImage(PngWriter* writer, const unsigned char* pixels, RowOrder rowOrder);
// Releases a started writer without writing the rows.
void AbandonPngImage(PngWriter* writer);

// A baseline JPEG of `quality` (1..100) into an open stream. Returns false
// when libjpeg reported an error, after the library printed its message; the
// caller closes the stream.
bool WriteJpegImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                    RowOrder rowOrder, int quality);

// The fields every TIFF written by the package carries: 8-bit RGB,
// uncompressed, one row per strip.
void SetRgbTiffFields(TIFF* tiff, int width, int height, const char* description);

// Writes the rows of the block into a TIFF whose fields are set, in the
// block's own row order (one row per strip allows any order). Returns -1
// when every row went out, otherwise the image row that failed.
int WriteTiffRows(TIFF* tiff, const unsigned char* pixels, int width, int height,
                  RowOrder rowOrder);

// A whole TIFF (SetRgbTiffFields, then WriteTiffRows) into an open stream,
// through a copy of its descriptor, so that the caller still closes the
// stream. `name` is the file's name for libtiff's messages. Returns
// kTiffWritten, kTiffNotStarted when libtiff could not start, the image row
// that failed, or kTiffNotFlushed when the directory did not go out.
constexpr int kTiffWritten = -1;
constexpr int kTiffNotStarted = -2;
constexpr int kTiffNotFlushed = -3;
int WriteTiffImage(std::FILE* file, const char* name, const unsigned char* pixels, int width,
                   int height, RowOrder rowOrder, const char* description);
