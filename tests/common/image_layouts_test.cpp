// The BMP, TGA and PPM byte layouts shared by the ray tracer and the previewer.
#include "common/image_layouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Runs `write` on a memory-backed stream and returns what it wrote.
template <class Write>
Bytes Capture(Write write) {
    std::FILE* file = std::tmpfile();
    // EXPECT is used because an ASSERT returns without a value, which does not compile in a
    // function that returns Bytes.
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(write(file));
    // The stream is written and then read, so it needs a flush or a seek in between. The offset at
    // the end of the writing is also the size, because the stream started empty at offset 0.
    std::fflush(file);
    long size = std::ftell(file);
    std::rewind(file);
    Bytes bytes(static_cast<std::size_t>(size));
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// A picture of w x h whose pixel (x, y) (y = 0 at the top) is
// (10*x + y, 100 + y, 200 + x): each byte tells where it came from.
Bytes Picture(int w, int h, RowOrder order = RowOrder::TopFirst) {
    Bytes pixels;
    for (int r = 0; r < h; ++r) {
        // y is the row in the picture and r the row in memory. With h = 3 and BottomFirst, r = 0
        // gives y = 2, so the first stored green byte is 102.
        int y = order == RowOrder::TopFirst ? r : h - 1 - r;
        for (int x = 0; x < w; ++x) {
            // Pictures must stay small for the bytes to tell pixels apart: 10 * x + y is ambiguous
            // from y = 10 on and wraps above 255. The largest here, 5 x 3, ends with (42, 102,
            // 204).
            pixels.push_back(static_cast<unsigned char>(10 * x + y));
            pixels.push_back(static_cast<unsigned char>(100 + y));
            pixels.push_back(static_cast<unsigned char>(200 + x));
        }
    }
    return pixels;
}

// Must mirror the formula in Picture with the bytes reversed: pixel (2, 1) is stored there as 21,
// 101, 202 and expected here as 202, 101, 21.
Bytes Bgr(int x, int y) {
    return {static_cast<unsigned char>(200 + x), static_cast<unsigned char>(100 + y),
            static_cast<unsigned char>(10 * x + y)};
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(ImageLayouts, BmpHeaderAndPaddedRowsBottomFirst) {
    struct Case {
        int width, height;
        std::size_t rowSize;
    };
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and grow to 12, 4 pixels
    // fill 12 exactly, and 1 pixel takes 3 and grows to 4.
    for (Case c : {Case{3, 2, 12}, Case{4, 2, 12}, Case{1, 3, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(BmpRowSize(c.width), c.rowSize);
        Bytes pixels = Picture(c.width, c.height);
        Bytes file = Capture([&](std::FILE* f) {
            return WriteBmpImage(f, pixels.data(), c.width, c.height, PixelOrder::Rgb,
                                 RowOrder::TopFirst);
        });
        const std::size_t fileSize = 54 + c.rowSize * c.height;
        Bytes expected = {'B', 'M'};
        // Appends the low byte first, so 78 becomes 78, 0, 0, 0.
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                expected.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        put32(static_cast<std::uint32_t>(fileSize));
        put32(0);
        put32(54);
        put32(40);
        put32(c.width);
        put32(c.height);
        Append(expected, {1, 0, 24, 0});
        put32(0);
        put32(static_cast<std::uint32_t>(c.rowSize * c.height));
        Append(expected, Bytes(16, 0));
        // The hand-built header adds up as 2 + 6 * 4 + 4 + 2 * 4 + 16 = 54. A miscount stops the
        // test here, before it can show up as a confusing pixel mismatch.
        ASSERT_EQ(expected.size(), 54u);
        // A positive height in a BMP means the bottom row comes first, so the rows run backwards
        // although the input is TopFirst.
        for (int y = c.height - 1; y >= 0; --y) {
            for (int x = 0; x < c.width; ++x) Append(expected, Bgr(x, y));
            Append(expected, Bytes(c.rowSize - 3 * c.width, 0));
        }
        EXPECT_EQ(file, expected);
        EXPECT_EQ(file.size(), fileSize);
    }
    // The two cases of the ray tracer's documentation: 78 bytes each.
    Bytes header(54);
    MakeBmpHeader(header.data(), 3, 2);
    // Byte 2 is the lowest byte of the file size. 54 + 2 * 12 = 78 fits in it, so one byte is
    // enough to compare.
    EXPECT_EQ(header[2], 78);
    MakeBmpHeader(header.data(), 4, 2);
    EXPECT_EQ(header[2], 78);
}

TEST(ImageLayouts, TgaHeaderOf640x480AndBothOrigins) {
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, 640, 480, TgaOrigin::TopLeft);
    // Sizes are stored low byte first: 640 is 0x0280, giving 0x80, 0x02, and 480 is 0x01E0, giving
    // 0xE0, 0x01. The last byte carries the origin, 0x20 for the top left.
    EXPECT_EQ(Bytes(header, header + 18),
              (Bytes{0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
                     0x02, 0xE0, 0x01, 0x18, 0x20}));
    MakeTgaHeader(header, 640, 480, TgaOrigin::BottomLeft);
    EXPECT_EQ(header[17], 0);

    Bytes pixels = Picture(3, 2);
    for (TgaOrigin origin : {TgaOrigin::TopLeft, TgaOrigin::BottomLeft}) {
        Bytes file = Capture([&](std::FILE* f) {
            return WriteTgaImage(f, pixels.data(), 3, 2, PixelOrder::Rgb, RowOrder::TopFirst,
                                 origin);
        });
        Bytes expected(18);
        // The header comes from the library itself, so this loop really tests the order of rows
        // and bytes; the literal bytes above cover the header.
        MakeTgaHeader(expected.data(), 3, 2, origin);
        for (int i = 0; i < 2; ++i) {
            int y = origin == TgaOrigin::TopLeft ? i : 1 - i;
            for (int x = 0; x < 3; ++x) Append(expected, Bgr(x, y));
        }
        EXPECT_EQ(file, expected);
    }
}

TEST(ImageLayouts, PpmHeaderAndRows) {
    EXPECT_EQ(MakePpmHeader(640, 480), "P6\n640 480\n255\n");
    const Bytes pixels = {0xFF, 0, 0, 0, 0xFF, 0};  // red, then green
    Bytes file = Capture([&](std::FILE* f) {
        return WritePpmImage(f, pixels.data(), 2, 1, PixelOrder::Rgb, RowOrder::TopFirst);
    });
    // The header takes 11 bytes, and the pixels follow in their RGB order, without the swap that
    // BMP and TGA need.
    EXPECT_EQ(file, (Bytes{'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 0xFF, 0, 0, 0,
                           0xFF, 0}));
}

// The previewer hands over glReadPixels blocks: bottom row first, RGB. A
// 2 x 2 window whose bottom-left pixel is red.
TEST(ImageLayouts, BottomFirstBlocksLandTheRightWayUp) {
    const Bytes block = {0xFF, 0, 0, 1, 2, 3,   // bottom row: red, (1,2,3)
                         4,    5, 6, 7, 8, 9};  // top row
    // The file must hold at least headerSize bytes, or the start of the range would lie past its
    // end.
    auto pixelsOf = [](const Bytes& file, std::size_t headerSize) {
        return Bytes(file.begin() + static_cast<long>(headerSize), file.end());
    };
    Bytes ppm = Capture([&](std::FILE* f) {
        return WritePpmImage(f, block.data(), 2, 2, PixelOrder::Rgb, RowOrder::BottomFirst);
    });
    // PPM stores the top row first, so the two 6-byte rows change places.
    EXPECT_EQ(pixelsOf(ppm, MakePpmHeader(2, 2).size()),
              (Bytes{4, 5, 6, 7, 8, 9, 0xFF, 0, 0, 1, 2, 3}));
    Bytes bmp = Capture([&](std::FILE* f) {
        return WriteBmpImage(f, block.data(), 2, 2, PixelOrder::Rgb, RowOrder::BottomFirst);
    });
    // The rows keep their order, each pixel is reversed, and two zero bytes pad every 6-byte row
    // to 8.
    EXPECT_EQ(pixelsOf(bmp, 54), (Bytes{0, 0, 0xFF, 3, 2, 1, 0, 0, 6, 5, 4, 9, 8, 7, 0, 0}));
    Bytes tga = Capture([&](std::FILE* f) {
        return WriteTgaImage(f, block.data(), 2, 2, PixelOrder::Rgb, RowOrder::BottomFirst,
                             TgaOrigin::BottomLeft);
    });
    EXPECT_EQ(tga[17], 0);
    EXPECT_EQ(pixelsOf(tga, 18), (Bytes{0, 0, 0xFF, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
    // A block already in blue, green, red order is written unchanged.
    Bytes bgr = Capture([&](std::FILE* f) {
        return WriteTgaPixels(f, block.data(), 2, 2, PixelOrder::Bgr, RowOrder::BottomFirst,
                              TgaOrigin::BottomLeft);
    });
    // There is no header to skip here, and neither rows nor bytes need reordering, so the output
    // equals the input.
    EXPECT_EQ(bgr, block);
}

TEST(ImageLayouts, WriteErrorsAreReported) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    // Without a buffer each write reaches the device at once and fails there; buffered bytes could
    // seem written until a later flush. The call has to come before any other operation on the
    // stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    Bytes pixels = Picture(5, 3);
    EXPECT_FALSE(WriteBmpImage(full, pixels.data(), 5, 3, PixelOrder::Rgb, RowOrder::TopFirst));
    EXPECT_FALSE(WritePpmPixels(full, pixels.data(), 5, 3, PixelOrder::Rgb, RowOrder::TopFirst));
    std::fclose(full);
}

}  // namespace
