// The table of picture formats.

#include "common/image_formats.h"

#include <cstdint>
#include <cstring>
#include <iterator>

// jpeglib.h needs size_t and FILE declared before it (image_formats.h has them).
#include <jpeglib.h>

#include "common/image_codecs.h"

namespace {

bool PngSignature(const unsigned char* data, std::size_t size) {
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first, so shorter data is never read past its end; the other signature
    // tests do the same.
    return size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0;
}
bool JpegSignature(const unsigned char* data, std::size_t size) {
    // FF D8 is the start-of-image marker, and the third byte begins the next marker.
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}
bool BmpSignature(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}
bool PpmSignature(const unsigned char* data, std::size_t size) {
    // P6 is the binary form and P3 the plain text one; files are written as P6 only.
    return size >= 2 && data[0] == 'P' && (data[1] == '6' || data[1] == '3');
}

// The row stays -1 except for ImageWriteFailure::Row, the one failure that belongs to a row.
ImageWriteResult Result(ImageWriteFailure failure, int row = -1) { return {failure, row}; }

// The stdio layouts: a failure is the stream's.
ImageWriteResult StreamResult(bool written) {
    return Result(written ? ImageWriteFailure::None : ImageWriteFailure::Stream);
}

// An ImageBlock is always red, green, blue, so the three stdio writers pass PixelOrder::Rgb and
// leave any swap to the layout code.
ImageWriteResult WriteTga(std::FILE* file, const char*, const ImageBlock& block,
                          const ImageWriteSettings& settings) {
    return StreamResult(WriteTgaImage(file, block.pixels, block.width, block.height,
                                      PixelOrder::Rgb, block.rowOrder, settings.tgaOrigin));
}

ImageWriteResult WriteBmp(std::FILE* file, const char*, const ImageBlock& block,
                          const ImageWriteSettings&) {
    return StreamResult(WriteBmpImage(file, block.pixels, block.width, block.height,
                                      PixelOrder::Rgb, block.rowOrder));
}

ImageWriteResult WritePpm(std::FILE* file, const char*, const ImageBlock& block,
                          const ImageWriteSettings&) {
    return StreamResult(WritePpmImage(file, block.pixels, block.width, block.height,
                                      PixelOrder::Rgb, block.rowOrder));
}

// Runs both PNG steps in one go. A refused header counts as NotStarted, a later error as Library.
// FinishPngImage releases the writer whether it succeeds or not, so it must not be abandoned
// afterwards.
ImageWriteResult WritePng(std::FILE* file, const char*, const ImageBlock& block,
                          const ImageWriteSettings&) {
    PngWriter* writer = StartPngImage(file, block.width, block.height);
    if (writer == nullptr) return Result(ImageWriteFailure::NotStarted);
    if (!FinishPngImage(writer, block.pixels, block.rowOrder))
        return Result(ImageWriteFailure::Library);
    return Result(ImageWriteFailure::None);
}

ImageWriteResult WriteJpeg(std::FILE* file, const char*, const ImageBlock& block,
                           const ImageWriteSettings& settings) {
    if (WriteJpegImage(file, block.pixels, block.width, block.height, block.rowOrder,
                       settings.jpegQuality))
        return Result(ImageWriteFailure::None);
    return Result(ImageWriteFailure::Library);
}

// WriteTiffImage returns one int for everything: the negative constants are outcomes of the whole
// file, and 0 or more is a picture row.
ImageWriteResult WriteTiff(std::FILE* file, const char* fileName, const ImageBlock& block,
                           const ImageWriteSettings& settings) {
    const int result = WriteTiffImage(file, fileName, block.pixels, block.width, block.height,
                                      block.rowOrder, settings.tiffDescription);
    if (result == kTiffWritten) return Result(ImageWriteFailure::None);
    if (result == kTiffNotStarted) return Result(ImageWriteFailure::NotStarted);
    if (result == kTiffNotFlushed) return Result(ImageWriteFailure::NotFlushed);
    // With the three constants dealt with, the result is the row that failed.
    return Result(ImageWriteFailure::Row, result);
}

// In the order of ImageFormat, which FormatInfo indexes by.
constexpr ImageFormatInfo kFormats[] = {
    {ImageFormat::Png, "PNG", ".png", PngSignature, DecodePng, 0, WritePng},
    {ImageFormat::Jpeg, "JPEG", ".jpg", JpegSignature, DecodeJpeg, int(JPEG_MAX_DIMENSION),
     WriteJpeg},
    {ImageFormat::Tga, "TGA", ".tga", nullptr, DecodeTga, kTgaMaxSize, WriteTga},
    {ImageFormat::Bmp, "BMP", ".bmp", BmpSignature, DecodeBmp, 0, WriteBmp},
    {ImageFormat::Ppm, "PPM", ".ppm", PpmSignature, DecodePpm, 0, WritePpm},
    {ImageFormat::Tiff, "TIFF", ".tif", nullptr, nullptr, 0, WriteTiff},
};

// Checked at compile time, because a table row out of place would make FormatInfo return another
// format's reader and writer.
constexpr bool InEnumOrder() {
    for (int i = 0; i < int(std::size(kFormats)); i++)
        if (int(kFormats[i].format) != i) return false;
    return true;
}
// The size test catches a row missing at the end. Tiff stands here for the last enumerator, so a
// format added after it needs this line changed as well.
static_assert(InEnumOrder() && std::size(kFormats) == std::size_t(ImageFormat::Tiff) + 1);

}  // namespace

std::span<const ImageFormatInfo> ImageFormats() { return kFormats; }

// Indexes without a range check, so `format` has to be one of the enumerators.
const ImageFormatInfo& FormatInfo(ImageFormat format) { return kFormats[int(format)]; }

// The first matching signature wins. Rows without a signature or a reader are passed over, so
// empty data, too short for every test, comes out as Tga.
ImageFormat ImageFormatOf(const unsigned char* data, std::size_t size) {
    for (const ImageFormatInfo& info : kFormats)
        if (info.signature != nullptr && info.read != nullptr && info.signature(data, size))
            return info.format;
    return ImageFormat::Tga;
}

const char* ImageFormatName(ImageFormat format) { return FormatInfo(format).name; }

bool ImageFits(ImageFormat format, int width, int height) {
    // The whole file, header included, has to fit the 32-bit size field. A width of 20000 makes
    // rows of 60000 bytes, so 71582 rows (4294920000 bytes) fit and 71583 do not. The product is
    // taken in 64 bits so that it cannot wrap before the comparison.
    if (format == ImageFormat::Bmp)
        return BmpRowSize(width) * std::uint64_t(height) <= 0xFFFFFFFFu - kBmpHeaderSize;
    const int maxSide = FormatInfo(format).maxSide;
    // A limit of 0 accepts any size; otherwise each side is held to it on its own, and a side
    // equal to the limit still fits.
    return maxSide == 0 || (width <= maxSide && height <= maxSide);
}

// Goes straight to the format's writer without asking ImageFits, so an oversized picture has to be
// turned down before this call: a TGA header, for one, would keep only the low 16 bits of a side.
ImageWriteResult WriteImage(ImageFormat format, std::FILE* file, const char* fileName,
                            const ImageBlock& block, const ImageWriteSettings& settings) {
    return FormatInfo(format).write(file, fileName, block, settings);
}
