/*
 * Encodes a block of RGB pixels as PNG, JPEG or TIFF and turns the libraries' failures into return
 * values. The PNG and JPEG writers regain control from a library error by longjmp, so each keeps a
 * return point and releases its library objects on both paths. PNG state passes from the start
 * step to either the finish or the abandon step, and both of these free it. The TIFF writer sets
 * the fields first, then the rows, then flushes. Rows stored bottom first are turned round through
 * ImageRow for PNG and JPEG, and through the scanline number for TIFF.
 */
#include "common/image_codecs.h"

// jpeglib.h needs size_t and FILE declared before it (image_codecs.h has them).
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Widening before the multiplication keeps a large width from overflowing int.
std::size_t RowBytes(int width) { return static_cast<std::size_t>(width) * 3; }

// Block row holding image row y.
const unsigned char* ImageRow(const unsigned char* pixels, int width, int height, RowOrder rowOrder,
                              int y) {
    // For a bottom-first block of height 4, image row 0 is block row 3 and image row 3 is block
    // row 0.
    const int blockRow = rowOrder == RowOrder::TopFirst ? y : height - 1 - y;
    return pixels + static_cast<std::size_t>(blockRow) * RowBytes(width);
}

// libjpeg's standard error manager prints the library's message and ends the
// program; here the failure comes back to the writer instead.
struct JpegError {
    // Must stay the first member: JpegErrorExit gets a pointer to the manager and casts it to the
    // whole record.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// libjpeg requires that this handler never returns, so it leaves by a jump to the setjmp in
// WriteJpegImage.
void JpegErrorExit(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

}  // namespace

// libpng reports its errors by jumping back to the return point set with
// setjmp; the state that must survive the jump lives in this record, not in
// locals.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Kept here so that the error branch of FinishPngImage can free it; while it is still null,
    // free does nothing.
    png_bytep row = nullptr;
    int width = 0;
    int height = 0;
};

PngWriter* StartPngImage(std::FILE* file, int width, int height) {
    auto* writer = new PngWriter;
    // The failure branch reads the record through this volatile copy, whose value stays defined
    // after a jump.
    PngWriter* volatile state = writer;
    writer->width = width;
    writer->height = height;
    writer->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer->png != nullptr) writer->info = png_create_info_struct(writer->png);
    // The order matters: setjmp runs only once both structures exist. All three failures share the
    // branch, which therefore has to allow for a null png.
    if (writer->png == nullptr || writer->info == nullptr || setjmp(png_jmpbuf(writer->png))) {
        PngWriter* failed = state;
        if (failed->png != nullptr) png_destroy_write_struct(&failed->png, &failed->info);
        delete failed;
        return nullptr;
    }
    png_init_io(writer->png, file);
    png_set_IHDR(writer->png, writer->info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sends out the header now, so a size that libpng refuses jumps back to the branch above
    // before there are any pixels.
    png_write_info(writer->png, writer->info);
    png_set_packing(writer->png);
    return writer;
}

bool FinishPngImage(PngWriter* writer, const unsigned char* pixels, RowOrder rowOrder) {
    PngWriter* volatile state = writer;
    // A fresh return point is needed because the one set in StartPngImage belongs to a call that
    // has already returned.
    if (setjmp(png_jmpbuf(writer->png))) {
        PngWriter* failed = state;
        std::free(failed->row);
        png_destroy_write_struct(&failed->png, &failed->info);
        delete failed;
        return false;
    }
    const int width = writer->width, height = writer->height;
    // libpng takes rows it may change, so each goes through a copy.
    writer->row = static_cast<png_bytep>(std::malloc(RowBytes(width)));
    // png_error does not return; it jumps to the branch above, which does the cleaning up.
    if (writer->row == nullptr) png_error(writer->png, "out of memory for a row");
    for (int y = 0; y < height; ++y) {
        std::memcpy(writer->row, ImageRow(pixels, width, height, rowOrder, y), RowBytes(width));
        png_write_rows(writer->png, &writer->row, 1);
    }
    png_write_end(writer->png, writer->info);
    std::free(writer->row);
    png_destroy_write_struct(&writer->png, &writer->info);
    delete writer;
    return true;
}

// Only FinishPngImage allocates the row buffer, so a writer that was merely started has none to
// free.
void AbandonPngImage(PngWriter* writer) {
    png_destroy_write_struct(&writer->png, &writer->info);
    delete writer;
}

bool WriteJpegImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                    RowOrder rowOrder, int quality) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because
    // this call resets the quantisation tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW row = const_cast<unsigned char*>(
            ImageRow(pixels, width, height, rowOrder, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

void SetRgbTiffFields(TIFF* tiff, int width, int height, const char* description) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // 1 means no compression; below, photometric 2 means RGB and planar configuration 1 means that
    // the three samples of a pixel lie together, as they do in the block.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 2);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description);
}

int WriteTiffRows(TIFF* tiff, const unsigned char* pixels, int width, int height,
                  RowOrder rowOrder) {
    for (int r = 0; r < height; ++r) {
        // r walks the block in memory and y is the picture row it holds: with height 4 and bottom
        // row first, r = 0 is written as scanline 3. A failure reports y, not r.
        const int y = rowOrder == RowOrder::TopFirst ? r : height - 1 - r;
        auto* row =
            const_cast<unsigned char*>(pixels + static_cast<std::size_t>(r) * RowBytes(width));
        if (TIFFWriteScanline(tiff, row, static_cast<std::uint32_t>(y), 0) < 0) return y;
    }
    return -1;
}

int WriteTiffImage(std::FILE* file, const char* name, const unsigned char* pixels, int width,
                   int height, RowOrder rowOrder, const char* description) {
    // libtiff writes to the descriptor directly, so bytes still in the stream's buffer have to go
    // out before it.
    if (std::fflush(file) != 0) return kTiffNotStarted;
    // TIFFClose closes the descriptor it was given; the duplicate takes that, and the caller's
    // stream stays open.
    const int descriptor = dup(fileno(file));
    if (descriptor < 0) return kTiffNotStarted;
    TIFF* tiff = TIFFFdOpen(descriptor, name, "w");
    if (tiff == nullptr) {
        // libtiff takes over the descriptor only when the open succeeds, so here it is still ours
        // to close.
        close(descriptor);
        return kTiffNotStarted;
    }
    SetRgbTiffFields(tiff, width, height, description);
    int result = WriteTiffRows(tiff, pixels, width, height, rowOrder);
    // The directory goes out with the flush; a failure there loses the file.
    if (result == kTiffWritten && TIFFFlush(tiff) == 0) result = kTiffNotFlushed;
    // Runs after failures too, to release the handle and the duplicate. It returns nothing, which
    // is why the flush is checked separately before it.
    TIFFClose(tiff);
    return result;
}
