// The fields every TIFF written by the package carries: 8-bit RGB,
// uncompressed, one row per strip.
#pragma once

#include <tiffio.h>

void SetRgbTiffFields(TIFF* tiff, int width, int height, const char* description);
