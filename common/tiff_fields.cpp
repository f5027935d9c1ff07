/*
 * Describes the picture to libtiff through the tags of an open file, which has to happen before
 * the first row is written.
 */
#include "common/tiff_fields.h"

#include <cstdint>

void SetRgbTiffFields(TIFF* tiff, int width, int height, const char* description) {
    // TIFFSetField is variadic, so the cast fixes the type that libtiff reads.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 2);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description);
}
