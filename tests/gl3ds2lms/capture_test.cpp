// Capture files from a pixel block and the TGA texture reader.

#include "gl3ds2lms/capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "support/test_support.h"
#include "support/tga_bytes.h"

namespace {

// A block as glReadPixels gives it: bottom row first, red, green, blue.
// Pixel (x, y) counted from the bottom left gets the colour `colour(x, y)`.
template <typename Colour>
std::vector<unsigned char> Block(int width, int height, Colour colour) {
    std::vector<unsigned char> block(size_t(width) * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            auto c = colour(x, y);
            std::memcpy(&block[(size_t(y) * width + x) * 3], c.data(), 3);
        }
    return block;
}

PixelSource From(const std::vector<unsigned char>& block) {
    return [&block](unsigned char* pixels, int width, int height) {
        std::memcpy(pixels, block.data(), size_t(width) * height * 3);
    };
}

using Rgb = std::array<unsigned char, 3>;

// 2 x 2 window: bottom left red, bottom right green, top left blue, top right white.
Rgb Quad(int x, int y) {
    if (y == 0) return x == 0 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
    return x == 0 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
}

class CaptureFiles : public ::testing::Test {
  protected:
    std::string dir = MakeTempDir();
    std::string Path(const char* name) { return dir + "/" + name; }
    std::string Write(CaptureKind kind, const char* name, int w, int h,
                      const std::vector<unsigned char>& block) {
        TextSink messages;
        EXPECT_EQ(WriteCapture(messages.stream(), kind, Path(name).c_str(), w, h, From(block)), 0)
            << name;
        EXPECT_EQ(messages.Text(), "") << name;
        return ReadFile(Path(name));
    }
};

TEST_F(CaptureFiles, BottomLeftRedInBmpTgaPpm) {
    auto block = Block(2, 2, Quad);
    std::string bmp = Write(CaptureKind::Bmp, "a.bmp", 2, 2, block);
    ASSERT_EQ(bmp.size(), 54u + 8 * 2);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp.substr(54, 8),
              std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8));  // bottom row, padded
    EXPECT_EQ(bmp.substr(62, 6), std::string("\xff\x00\x00\xff\xff\xff", 6));

    std::string tga = Write(CaptureKind::Tga, "a.tga", 2, 2, block);
    ASSERT_EQ(tga.size(), 18u + 12);
    EXPECT_EQ(tga.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18));
    EXPECT_EQ(tga.substr(18, 6), std::string("\x00\x00\xff\x00\xff\x00", 6));

    std::string ppm = Write(CaptureKind::Ppm, "a.ppm", 2, 2, block);
    ASSERT_EQ(ppm.substr(0, 11), "P6\n2 2\n255\n");
    ASSERT_EQ(ppm.size(), 11u + 12);
    EXPECT_EQ(ppm.substr(11, 6), std::string("\x00\x00\xff\xff\xff\xff", 6));  // top row first
    EXPECT_EQ(ppm.substr(17, 6), std::string("\xff\x00\x00\x00\xff\x00", 6));
}

TEST_F(CaptureFiles, OddWidthPadsOnlyBmp) {
    auto block = Block(3, 2, [](int x, int y) {
        return Rgb{(unsigned char)x, (unsigned char)y, 7};
    });
    EXPECT_EQ(Write(CaptureKind::Bmp, "b.bmp", 3, 2, block).size(), 54u + 12 * 2);
    EXPECT_EQ(Write(CaptureKind::Tga, "b.tga", 3, 2, block).size(), 18u + 9 * 2);
    EXPECT_EQ(Write(CaptureKind::Ppm, "b.ppm", 3, 2, block).size(), 11u + 9 * 2);
}

// PNG, JPEG and TIFF all start with the window's top row.
TEST_F(CaptureFiles, LibraryFormatsTopRowFirst) {
    const int w = 16, h = 16;
    // Lower half red, upper half blue; the rows stay distinct after JPEG.
    auto block = Block(w, h, [](int, int y) {
        return y < h / 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    });

    for (const char* name : {"c.png", "c.jpg", "c.tif"}) {
        SCOPED_TRACE(name);
        const std::string file = name;
        const CaptureKind kind = file == "c.png"   ? CaptureKind::Png
                                 : file == "c.jpg" ? CaptureKind::Jpeg
                                                   : CaptureKind::Tiff;
        Write(kind, name, w, h, block);
        TestImage image = ReadImage(Path(name));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        // JPEG is lossy: near enough to tell blue (top) from red (bottom).
        const unsigned char* top = image.Pixel(0, 0);
        const unsigned char* bottom = image.Pixel(0, h - 1);
        EXPECT_GT(top[2], 200);
        EXPECT_LT(top[0], 60);
        EXPECT_GT(bottom[0], 200);
        EXPECT_LT(bottom[2], 60);
    }

    TIFF* tiff = TIFFOpen(Path("c.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t tw = 0, th = 0;
    char* description = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tw);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &th);
    TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description);
    EXPECT_EQ(tw, uint32_t(w));
    EXPECT_EQ(th, uint32_t(h));
    EXPECT_STREQ(description, "earth");
    TIFFClose(tiff);
}

TEST_F(CaptureFiles, FailuresReportedByEveryWriter) {
    auto block = Block(2, 2, Quad);
    std::string missing = dir + "/no/such/folder/x";
    for (CaptureKind kind : {CaptureKind::Bmp, CaptureKind::Tga, CaptureKind::Ppm, CaptureKind::Png,
                             CaptureKind::Jpeg, CaptureKind::Tiff}) {
        TextSink messages;
        EXPECT_NE(WriteCapture(messages.stream(), kind, missing.c_str(), 2, 2, From(block)), 0);
        EXPECT_EQ(messages.Text(), " File open failed for screen capture.\n");
    }
    // A size with no pixels cannot be captured.
    TextSink zero;
    EXPECT_NE(
        WriteCapture(zero.stream(), CaptureKind::Bmp, Path("zero.bmp").c_str(), 0, 0, From(block)),
        0);
    EXPECT_EQ(zero.Text(), " Memory allocation failed for screen capture.\n");
    // A full device is a failed capture.
    if (FileExists("/dev/full")) {
        auto big = Block(64, 64, Quad);
        for (CaptureKind kind :
             {CaptureKind::Bmp, CaptureKind::Ppm, CaptureKind::Png, CaptureKind::Jpeg}) {
            TextSink messages;
            // The image libraries print their own complaints on standard error
            // and take no stream: captured only to keep them out of the log.
            testing::internal::CaptureStderr();
            const int result =
                WriteCapture(messages.stream(), kind, "/dev/full", 64, 64, From(big));
            testing::internal::GetCapturedStderr();
            EXPECT_NE(result, 0) << int(kind);
        }
    }
}

// A capture that cannot be written whole (here: a file size limit, as a full
// disk) leaves the file there before as it was, and no temporary file; a
// capture over a symbolic link replaces the link, not what it points to.
TEST_F(CaptureFiles, FailedCaptureKeepsTheOldFileAndLinksAreReplaced) {
    auto big = Block(64, 64, Quad);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (CaptureKind kind : {CaptureKind::Bmp, CaptureKind::Tga, CaptureKind::Ppm, CaptureKind::Png,
                             CaptureKind::Jpeg, CaptureKind::Tiff}) {
        WriteFile(Path("old"), "old capture");
        struct rlimit limited = saved;
        limited.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        TextSink messages;
        // The image libraries print their own complaints on standard error
        // and take no stream: captured only to keep them out of the log.
        testing::internal::CaptureStderr();
        const int result =
            WriteCapture(messages.stream(), kind, Path("old").c_str(), 64, 64, From(big));
        setrlimit(RLIMIT_FSIZE, &saved);
        testing::internal::GetCapturedStderr();
        EXPECT_NE(result, 0) << int(kind);
        EXPECT_EQ(ReadFile(Path("old")), "old capture") << int(kind);
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(RunCommand("ls -A", dir).output, "old\n");

    ASSERT_EQ(symlink("old", Path("link.ppm").c_str()), 0);
    const std::string ppm = Write(CaptureKind::Ppm, "link.ppm", 64, 64, big);
    EXPECT_EQ(ppm.rfind("P6\n64 64\n255\n", 0), 0u);
    EXPECT_EQ(ReadFile(Path("old")), "old capture");
}

}  // namespace
