#include "common/image_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/image_formats.h"
#include "common/image_layouts.h"
#include "support/test_support.h"
#include "support/tga_bytes.h"

namespace {

using Rgb = std::array<unsigned char, 3>;

// A 3 x 2 picture of distinct colours, top row first.
const std::vector<unsigned char> kPixels = {255, 0,   0,   0,  255, 0,  0,   0,   255,
                                            255, 255, 255, 10, 20,  30, 200, 100, 50};

// Writes kPixels in `format` with the writer of the format table.
std::string Written(ImageFormat format, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    ImageWriteSettings settings;
    settings.jpegQuality = 100;
    settings.tgaOrigin = TgaOrigin::BottomLeft;
    EXPECT_TRUE(
        WriteImage(format, file, path.c_str(), {kPixels.data(), 3, 2, RowOrder::TopFirst}, settings)
            .Written());
    std::fclose(file);
    return ReadFile(path);
}

// Every format the table reads; TIFF is only written.
const ImageFormat kFormats[] = {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp,
                                ImageFormat::Ppm, ImageFormat::Tga};

TEST(ImageReaders, ReadWhatTheWritersWrite) {
    std::string dir = MakeTempDir();
    for (ImageFormat format : kFormats) {
        std::string path = dir + "/p." + ImageFormatName(format);
        std::string data = Written(format, path);
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        EXPECT_EQ(ImageFormatOf(bytes, data.size()), format);
        Image picture;
        std::string reason;
        TextSink quiet;
        ASSERT_TRUE(ReadImageFile(quiet.stream(), path.c_str(), picture, reason)) << reason;
        EXPECT_EQ(quiet.Text(), "");
        EXPECT_EQ(picture.width, 3);
        EXPECT_EQ(picture.height, 2);
        ASSERT_EQ(picture.pixels.size(), kPixels.size());
        if (format != ImageFormat::Jpeg) {
            EXPECT_EQ(picture.pixels, kPixels) << ImageFormatName(format);
            continue;
        }
        // JPEG shares colour between neighbouring pixels: each channel's
        // mean survives.
        for (int channel = 0; channel < 3; channel++) {
            int written = 0, read = 0;
            for (std::size_t i = std::size_t(channel); i < kPixels.size(); i += 3) {
                written += kPixels[i];
                read += picture.pixels[i];
            }
            EXPECT_NEAR(read / 6, written / 6, 12) << "channel " << channel;
        }
    }
}

// Every prefix of every format is refused with a reason, and never read
// past (the sanitizer builds prove the second half).
TEST(ImageReaders, TruncatedPicturesAreRefused) {
    std::string dir = MakeTempDir();
    for (ImageFormat format : kFormats) {
        std::string data = Written(format, dir + "/t");
        for (std::size_t size = 0; size < data.size(); size++) {
            std::vector<unsigned char> prefix(data.begin(), data.begin() + long(size));
            Image picture;
            std::string reason;
            bool ok = DecodeImage(prefix.data(), size, picture, reason);
            // A JPEG cut short still decodes (libjpeg pads it, as viewers
            // do); a PNG cut after its pixel data has every pixel.
            if (ok && format == ImageFormat::Jpeg) continue;
            if (ok && format == ImageFormat::Png && picture.pixels == kPixels) continue;
            EXPECT_FALSE(ok) << ImageFormatName(format) << " prefix " << size;
            EXPECT_FALSE(reason.empty());
            EXPECT_TRUE(picture.pixels.empty());
        }
    }
}

TEST(ImageReaders, OtherLayouts) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<unsigned char> pixels;  // empty: refused
    } cases[] = {
        {"plain PPM with comments, maximum 15",
         "P3 # c\n2 1\n15\n15 0 0  0 15 7\n",
         {255, 0, 0, 0, 255, 119}},
        {"16-bit PPM",
         std::string("P6 1 1 65535\n\xFF\xFF\x00\x00\x80\x00", 13 + 6),
         {255, 0, 128}},
        {"PPM maximum 0", "P6 1 1 0\n\1\2\3", {}},
        {"run-length TGA, top row first",
         std::string("\0\0\12\0\0\0\0\0\0\0\0\0\2\0\2\0\30\40"
                     "\x81\3\2\1"           // two pixels of one colour
                     "\x01\6\5\4\11\10\7",  // two literal pixels
                     18 + 4 + 7),
         {1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"grey TGA with an image id",
         std::string("\2\0\3\0\0\0\0\0\0\0\0\0\1\0\1\0\10\0ab\x7f", 21),
         {127, 127, 127}},
        {"colour-mapped TGA", std::string("\0\1\1\0\0\0\0\0\0\0\0\0\1\0\1\0\10\0\0", 19), {}},
        {"16-bit BMP",
         [] {
             unsigned char header[kBmpHeaderSize];
             MakeBmpHeader(header, 1, 1);
             header[28] = 16;
             return std::string(reinterpret_cast<char*>(header), sizeof header) + "\0\0\0\0";
         }(),
         {}},
        {"not a picture", "hello", {}},
    };
    for (const Case& c : cases) {
        Image picture;
        std::string reason;
        bool ok = DecodeImage(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(),
                              picture, reason);
        EXPECT_EQ(ok, !c.pixels.empty()) << c.name << ": " << reason;
        EXPECT_EQ(picture.pixels, c.pixels) << c.name;
        if (!ok) {
            EXPECT_FALSE(reason.empty()) << c.name;
        }
    }
}

// Bytes too few for any header are no picture, not a picture cut short.
TEST(ImageReaders, TooShortForAnyHeader) {
    Image picture;
    std::string reason;
    const std::string data = "hello";
    EXPECT_FALSE(DecodeImage(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                             picture, reason));
    EXPECT_EQ(reason.rfind("not a PNG, JPEG, TGA, BMP or PPM picture (", 0), 0u) << reason;
}

// A few bytes announcing a large picture are refused before the picture is
// allocated, in every format whose size the data bounds.
TEST(ImageReaders, LargePicturesAnnouncedByFewBytes) {
    std::string bmp(54, '\0');
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54;
    bmp[18] = bmp[19] = bmp[22] = bmp[23] = char(0x20);  // 8,224 x 8,224
    bmp[28] = 24;
    for (const std::string& data :
         {std::string("P6 8000 8000 255\n\1\2\3"), std::string("P3 8000 8000 255\n1 2 3"), bmp}) {
        Image picture;
        std::string reason;
        EXPECT_FALSE(DecodeImage(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                 picture, reason))
            << data.substr(0, 2);
        EXPECT_EQ(reason, "the file is shorter than its header says") << data.substr(0, 2);
    }
}

TEST(ImageReaders, FilesThatCannotBeRead) {
    std::string dir = MakeTempDir();
    Image picture;
    std::string reason;
    TextSink missing;
    EXPECT_FALSE(ReadImageFile(missing.stream(), (dir + "/missing.png").c_str(), picture, reason));
    EXPECT_EQ(reason, "not found");
    EXPECT_EQ(missing.Text(), "");  // the caller says it is missing
    TextSink folder;
    EXPECT_FALSE(ReadImageFile(folder.stream(), dir.c_str(), picture, reason));
    EXPECT_EQ(reason, "refused");
    EXPECT_EQ(folder.Text(), "\n " + dir + " is not a regular file\n");
}

// ---- TGA pictures, as the previewer's texture maps were read before they
// came here: both row orders, and data cut short.

Image DecodeTga(const std::string& data, bool readable) {
    Image picture;
    std::string reason;
    EXPECT_EQ(DecodeImage(reinterpret_cast<const unsigned char*>(data.data()), data.size(), picture,
                          reason),
              readable)
        << reason;
    return picture;
}

TEST(TgaPictures, DescriptorZeroAndThirtyTwoGiveTheSamePixels) {
    const Rgb top0{1, 2, 3}, top1{4, 5, 6}, bottom0{7, 8, 9}, bottom1{10, 11, 12};
    Image bottomUp = DecodeTga(TgaBytes(2, 2, 24, 0, {bottom0, bottom1, top0, top1}), true);
    Image topDown = DecodeTga(TgaBytes(2, 2, 24, 32, {top0, top1, bottom0, bottom1}), true);
    EXPECT_EQ(bottomUp.width, 2);
    EXPECT_EQ(bottomUp.height, 2);
    EXPECT_EQ(bottomUp.pixels, topDown.pixels);
    EXPECT_EQ(topDown.pixels, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(TgaPictures, DepthsAndShortData) {
    // 32 bits: the fourth byte (alpha) is dropped.
    Image picture = DecodeTga(TgaBytes(1, 1, 32, 0, {}) + "\3\2\1\x80", true);
    EXPECT_EQ(picture.pixels, (std::vector<unsigned char>{1, 2, 3}));
    DecodeTga(TgaBytes(1, 1, 16, 0, {}) + "\3\2", false);
    DecodeTga(TgaBytes(2, 2, 24, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), false);  // one pixel short
    DecodeTga(std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0", 14), false);
    // 65535 x 65535 announced, 3 bytes present: refused before any allocation.
    DecodeTga(TgaBytes(65535, 65535, 24, 0, {{1, 2, 3}}), false);
    // Run-length data holds at most 128 pixels per packet of a count byte
    // and one pixel: 256 pixels in two 4-byte packets decode, while 62,210 x
    // 1,026 announced over 12 bytes is refused before 190 MB are allocated.
    auto runLength = [](unsigned width, unsigned height, const std::string& packets) {
        std::string header(18, '\0');
        header[2] = 10;
        header[12] = char(width & 0xFF), header[13] = char(width >> 8);
        header[14] = char(height & 0xFF), header[15] = char(height >> 8);
        header[16] = 24;
        return header + packets;
    };
    const std::string packet("\xff\3\2\1", 4);  // 128 copies of (1, 2, 3)
    picture = DecodeTga(runLength(256, 1, packet + packet), true);
    EXPECT_EQ(picture.pixels.size(), 256u * 3u);
    EXPECT_EQ(std::vector<unsigned char>(picture.pixels.end() - 3, picture.pixels.end()),
              (std::vector<unsigned char>{1, 2, 3}));
    DecodeTga(runLength(256, 1, packet + packet.substr(0, 3)), false);
    Image refused;
    std::string reason;
    const std::string claim = runLength(62210, 1026, packet + packet + packet);
    EXPECT_FALSE(DecodeImage(reinterpret_cast<const unsigned char*>(claim.data()), claim.size(),
                             refused, reason));
    EXPECT_EQ(reason, "the file is shorter than its header says");
    // Trailing bytes after the pixels are ignored.
    picture = DecodeTga(TgaBytes(1, 1, 24, 0, {{1, 2, 3}}) + "junk", true);
    EXPECT_EQ(picture.pixels, (std::vector<unsigned char>{1, 2, 3}));
}

}  // namespace
