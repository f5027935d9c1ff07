/*
 * Writes BMP, TGA and PPM files with plain stdio. Each format has a header function, a pixel
 * function and an image function that runs the two in that order and stops if the header does not
 * go out whole. The pixel functions all end in WriteRows, which reconciles the block's pixel and
 * row order with the file's. What a header says about row order and row size has to match the
 * arguments its pixel function gives to WriteRows.
 */
#include "common/image_layouts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Stores byte by byte, so the result does not depend on the machine's byte order: 640 (0x0280)
// becomes 80 02. Bits above the low 16 are dropped.
void PutLittle16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutLittle32(unsigned char* at, std::uint32_t value) {
    PutLittle16(at, value & 0xFFFF);
    PutLittle16(at + 2, value >> 16);
}

// Writes the picture's rows in the order the file wants (`topFirst`), each
// with its pixels as `filePixels` and followed by zero bytes up to
// `storedRowSize`.
bool WriteRows(std::FILE* file, const unsigned char* pixels, int width, int height,
               PixelOrder blockPixels, RowOrder blockRows, PixelOrder filePixels, bool topFirst,
               std::size_t storedRowSize) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // One flag serves both directions, since exchanging the first and third byte turns RGB into
    // BGR and BGR into RGB.
    const bool swap = blockPixels != filePixels;
    // When neither order nor padding changes a row, it goes from the block to the file without a
    // buffer.
    const bool direct = !swap && storedRowSize == rowBytes;
    unsigned char* buffer = nullptr;
    if (!direct) {
        // Zero-filled, so the padding after the pixels stays zero.
        buffer = static_cast<unsigned char*>(std::calloc(storedRowSize, 1));
        if (buffer == nullptr) return false;
    }
    bool ok = true;
    for (int i = 0; i < height && ok; ++i) {
        // Picture row (0 = top) written i-th, then its place in the block.
        const int pictureRow = topFirst ? i : height - 1 - i;
        // Two independent flips. With height 4, a bottom-first file and a bottom-first block, i =
        // 0 is picture row 3 and block row 0, so the flips cancel; a top-first block gives block
        // row 3.
        const int blockRow = blockRows == RowOrder::TopFirst ? pictureRow : height - 1 - pictureRow;
        const unsigned char* row = pixels + static_cast<std::size_t>(blockRow) * rowBytes;
        if (direct) {
            ok = std::fwrite(row, 1, rowBytes, file) == rowBytes;
            continue;
        }
        if (swap) {
            for (std::size_t p = 0; p < rowBytes; p += 3) {
                buffer[p] = row[p + 2];
                buffer[p + 1] = row[p + 1];
                buffer[p + 2] = row[p];
            }
        } else {
            // Reached when the pixel order already matches and only padding is needed, as for a
            // BGR block written to a BMP.
            std::memcpy(buffer, row, rowBytes);
        }
        // A short write clears ok, which ends the loop but still passes through the free below.
        ok = std::fwrite(buffer, 1, storedRowSize, file) == storedRowSize;
    }
    // The buffer is null when rows went out directly, and free accepts that.
    std::free(buffer);
    return ok;
}

}  // namespace

// Rounds the row up to a multiple of 4, as BMP requires: width 5 gives 15 bytes, stored as 16,
// while width 4 gives 12 and stays 12.
std::size_t BmpRowSize(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

void MakeBmpHeader(unsigned char header[kBmpHeaderSize], int width, int height) {
    // The cast keeps 32 bits, so the size is right only for pictures that ImageFits accepts for
    // BMP.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(BmpRowSize(width) * height);
    // Clearing first means that only the fields that are not zero have to be set below.
    std::memset(header, 0, kBmpHeaderSize);
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + dataSize);
    PutLittle32(header + 10, static_cast<std::uint32_t>(kBmpHeaderSize));  // pixel data offset
    PutLittle32(header + 14, 40);  // information header size
    PutLittle32(header + 18, static_cast<std::uint32_t>(width));
    PutLittle32(header + 22, static_cast<std::uint32_t>(height));  // positive: bottom row first
    PutLittle16(header + 26, 1);                                   // planes
    PutLittle16(header + 28, 24);                                  // bits per pixel
    PutLittle32(header + 34, dataSize);  // compression (30) stays 0, then the data size
}

bool WriteBmpPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder) {
    // The false asks for the bottom row first, in keeping with the positive height in the header;
    // changing one without the other would turn the picture upside down.
    return WriteRows(file, pixels, width, height, pixelOrder, rowOrder, PixelOrder::Bgr, false,
                     BmpRowSize(width));
}

bool WriteBmpImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder) {
    unsigned char header[kBmpHeaderSize];
    MakeBmpHeader(header, width, height);
    // The && keeps pixels from being written after an incomplete header.
    return std::fwrite(header, 1, kBmpHeaderSize, file) == kBmpHeaderSize &&
           WriteBmpPixels(file, pixels, width, height, pixelOrder, rowOrder);
}

void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height, TgaOrigin origin) {
    std::memset(header, 0, kTgaHeaderSize);
    header[2] = 2;  // uncompressed true colour
    // The sides have only 16 bits each in this header, so larger values would be cut.
    PutLittle16(header + 12, static_cast<std::uint32_t>(width));
    PutLittle16(header + 14, static_cast<std::uint32_t>(height));
    header[16] = 24;
    // Bit 0x20 of the descriptor says that the first row stored is the top one. WriteTgaPixels has
    // to be given the same origin, or the rows contradict the header.
    header[17] = origin == TgaOrigin::TopLeft ? 0x20 : 0;
}

bool WriteTgaPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder, TgaOrigin origin) {
    // TGA rows have no padding, so a block already in BGR order is written without a buffer.
    return WriteRows(file, pixels, width, height, pixelOrder, rowOrder, PixelOrder::Bgr,
                     origin == TgaOrigin::TopLeft, static_cast<std::size_t>(width) * 3);
}

bool WriteTgaImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder, TgaOrigin origin) {
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, width, height, origin);
    return std::fwrite(header, 1, kTgaHeaderSize, file) == kTgaHeaderSize &&
           WriteTgaPixels(file, pixels, width, height, pixelOrder, rowOrder, origin);
}

std::string MakePpmHeader(int width, int height) {
    char text[64];
    // 255 is the largest sample value, which makes each sample one byte. Two numbers of int size
    // fit the 64 characters with room to spare.
    std::snprintf(text, sizeof text, "P6\n%ld %ld\n%d\n", static_cast<long>(width),
                  static_cast<long>(height), 255);
    return text;
}

bool WritePpmPixels(std::FILE* file, const unsigned char* pixels, int width, int height,
                    PixelOrder pixelOrder, RowOrder rowOrder) {
    // PPM stores RGB from the top row down, so an RGB block needs no conversion and a bottom-first
    // one is merely read backwards.
    return WriteRows(file, pixels, width, height, pixelOrder, rowOrder, PixelOrder::Rgb, true,
                     static_cast<std::size_t>(width) * 3);
}

bool WritePpmImage(std::FILE* file, const unsigned char* pixels, int width, int height,
                   PixelOrder pixelOrder, RowOrder rowOrder) {
    const std::string header = MakePpmHeader(width, height);
    // size() leaves out the string's closing zero, which must not reach the file, where the pixels
    // start right after the header's last newline.
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
           WritePpmPixels(file, pixels, width, height, pixelOrder, rowOrder);
}
