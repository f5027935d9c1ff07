// The image file output: console lines, the byte layouts of BMP, TGA and
// PPM, PNG/JPEG/TIFF read back with their own libraries, rows out of order
// and from several threads, and the failures that end the run.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lumra/output/output.h"
#include "lumra/scene/settings.h"
#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A picture whose every byte says where it is: pixel (x, y) is
// (x * 7 + y, y * 13 + 1, 255 - x - y) (all modulo 256).
Bytes Pixel(int x, int y) {
    return {static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(y * 13 + 1),
            static_cast<unsigned char>(255 - x - y)};
}

Bytes Row(int width, int y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
        Bytes p = Pixel(x, y);
        row.insert(row.end(), p.begin(), p.end());
    }
    return row;
}

Bytes Picture(int width, int height) {
    Bytes all;
    for (int y = 0; y < height; ++y) {
        Bytes r = Row(width, y);
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

class ImageOutput : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Opens output `type` as <dir>/<name>, delivers the rows in `order` (each
    // a fresh copy, as the renderer hands them over) and closes it.
    StreamRun Render(int type, const std::string& name, int width, int height,
                     std::vector<int> order) {
        settings_.output_type = type;
        return RunWithStream([&](std::FILE* stream) {
            Output output(stream);
            output.Open(settings_, (dir_ + "/" + name).c_str(), width, height);
            for (int y : order) {
                Bytes row = Row(width, y);
                output.WriteRow(row.data(), y);
            }
            output.Close();
        });
    }
    StreamRun Render(int type, const std::string& name, int width, int height) {
        std::vector<int> order(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) order[static_cast<std::size_t>(y)] = y;
        return Render(type, name, width, height, order);
    }
    // Only opens the output at `path`.
    StreamRun Open(const std::string& path, int width, int height) {
        return RunWithStream([&](std::FILE* stream) {
            Output output(stream);
            output.Open(settings_, path.c_str(), width, height);
        });
    }
    // Opens output <dir>/<name> and hands it to `body`.
    StreamRun WithOutput(const std::string& name, int width, int height,
                         const std::function<void(Output&)>& body) {
        return RunWithStream([&](std::FILE* stream) {
            Output output(stream);
            output.Open(settings_, (dir_ + "/" + name).c_str(), width, height);
            body(output);
        });
    }
    Bytes FileBytes(const std::string& fileName) {
        return AsBytes(ReadFile(dir_ + "/" + fileName));
    }

    std::string dir_;
    Settings settings_{};
};

const char* const kExtension[] = {".tga", ".bmp", ".ppm", ".png", ".jpg", ".tif"};

TEST_F(ImageOutput, NamesTheFileAndPrintsTheTwoLines) {
    StreamRun result = Render(kOutputPng, "out", 2, 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, " Rendering to: " + dir_ + "/out.png\n Resolution:   2 x 1\n");
    EXPECT_TRUE(FileExists(dir_ + "/out.png"));
    for (int type = kOutputTga; type <= kOutputTiff; ++type) {
        SCOPED_TRACE(type);
        result = Render(type, "each", 3, 2);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("/each" + std::string(kExtension[type]) + "\n"),
                  std::string::npos);
        EXPECT_TRUE(FileExists(dir_ + "/each" + kExtension[type]));
    }
}

// Header, bottom row first, blue-green-red pixels, rows padded to 4 bytes.
TEST_F(ImageOutput, BmpBytes) {
    struct Case {
        int width;
        Bytes fileSize, padding;
    };
    for (const Case& c : {Case{3, {78, 0, 0, 0}, {0, 0, 0}}, Case{4, {78, 0, 0, 0}, {}}}) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(Render(kOutputBmp, "pic", c.width, 2).status, 0);
        Bytes expected = {'B', 'M'};
        Append(expected, c.fileSize);
        Append(expected, {0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0});
        Append(expected, {static_cast<unsigned char>(c.width), 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0});
        Append(expected, {0, 0, 0, 0, 24, 0, 0, 0});  // no compression; 2 rows of 12 bytes
        Append(expected, Bytes(16, 0));
        for (int y = 1; y >= 0; --y) {
            for (int x = 0; x < c.width; ++x) {
                Bytes p = Pixel(x, y);
                Append(expected, {p[2], p[1], p[0]});
            }
            Append(expected, c.padding);
        }
        EXPECT_EQ(FileBytes("pic.bmp"), expected);
    }
}

TEST_F(ImageOutput, TgaBytes) {
    ASSERT_EQ(Render(kOutputTga, "big", 640, 480).status, 0);
    Bytes file = FileBytes("big.tga");
    ASSERT_EQ(file.size(), 18u + 640 * 480 * 3);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 18),
              (Bytes{0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
                     0x02, 0xE0, 0x01, 0x18, 0x20}));
    // Top row first, blue-green-red.
    for (int y : {0, 1, 479}) {
        for (int x : {0, 1, 639}) {
            const std::size_t at = 18 + (static_cast<std::size_t>(y) * 640 + x) * 3;
            Bytes p = Pixel(x, y);
            EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 3), (Bytes{p[2], p[1], p[0]}));
        }
    }
}

TEST_F(ImageOutput, PpmBytes) {
    StreamRun result = RunWithStream([&](std::FILE* stream) {
        settings_.output_type = kOutputPpm;
        Output output(stream);
        output.Open(settings_, (dir_ + "/two").c_str(), 2, 1);
        Bytes row = {0xFF, 0, 0, 0, 0xFF, 0};  // red, green
        output.WriteRow(row.data(), 0);
        output.Close();
    });
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(FileBytes("two.ppm"), (Bytes{0x50, 0x36, 0x0A, 0x32, 0x20, 0x31, 0x0A, 0x32, 0x35,
                                           0x35, 0x0A, 0xFF, 0, 0, 0, 0xFF, 0}));
}

// Rows handed over in reverse order, or by several threads at once in a
// shuffled order, give the same file as rows in order, for every format.
TEST_F(ImageOutput, RowOrderDoesNotMatter) {
    const int width = 37, height = 23;
    std::vector<int> reversed;
    for (int y = height - 1; y >= 0; --y) reversed.push_back(y);
    for (int type = kOutputTga; type <= kOutputTiff; ++type) {
        SCOPED_TRACE(type);
        const std::string ext = kExtension[type];
        ASSERT_EQ(Render(type, "inorder", width, height).status, 0);
        ASSERT_EQ(Render(type, "reversed", width, height, reversed).status, 0);

        settings_.output_type = type;
        StreamRun threaded = RunWithStream([&](std::FILE* stream) {
            Output output(stream);
            output.Open(settings_, (dir_ + "/threads").c_str(), width, height);
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([t, width, height, &output] {
                    std::vector<int> mine;
                    for (int y = t; y < height; y += 4) mine.push_back(y);
                    std::shuffle(mine.begin(), mine.end(), std::mt19937(static_cast<unsigned>(t)));
                    for (int y : mine) {
                        Bytes row = Row(width, y);
                        output.WriteRow(row.data(), y);
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            output.Close();
        });
        ASSERT_EQ(threaded.status, 0);
        Bytes inOrder = FileBytes("inorder" + ext);
        EXPECT_FALSE(inOrder.empty());
        EXPECT_EQ(FileBytes("reversed" + ext), inOrder);
        EXPECT_EQ(FileBytes("threads" + ext), inOrder);
    }
}

// Rows that never arrive come out black, not as stale memory.
TEST_F(ImageOutput, FrameBufferStartsCleared) {
    ASSERT_EQ(Render(kOutputPpm, "holes", 4, 3, {1}).status, 0);
    Bytes expected = AsBytes("P6\n4 3\n255\n");
    Append(expected, Bytes(12, 0));
    Append(expected, Row(4, 1));
    Append(expected, Bytes(12, 0));
    EXPECT_EQ(FileBytes("holes.ppm"), expected);
}

TEST_F(ImageOutput, PngReadsBackLossless) {
    ASSERT_EQ(Render(kOutputPng, "pic", 13, 7).status, 0);
    TestImage image = ReadImage(dir_ + "/pic.png");
    EXPECT_EQ(image.width, 13);
    EXPECT_EQ(image.height, 7);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(image.pixels, Picture(13, 7));
}

TEST_F(ImageOutput, TiffReadsBackWithItsFields) {
    ASSERT_EQ(Render(kOutputTiff, "pic", 13, 7).status, 0);
    TIFF* tiff = TIFFOpen((dir_ + "/pic.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
    std::uint16_t bits = 0, compression = 0, photometric = 0, samples = 0, planar = 0;
    char* description = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description));
    EXPECT_EQ(width, 13u);
    EXPECT_EQ(height, 7u);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(rowsPerStrip, 1u);
    EXPECT_STREQ(description, "lumra pic!");
    EXPECT_EQ(TIFFNumberOfStrips(tiff), 7u);
    TIFFClose(tiff);
    EXPECT_EQ(ReadImage(dir_ + "/pic.tif").pixels, Picture(13, 7));
}

// The luminance quantisation table libjpeg builds for `quality` (baseline).
std::vector<unsigned> ExpectedLuminanceTable(int quality) {
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    compress.in_color_space = JCS_RGB;
    compress.input_components = 3;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    std::vector<unsigned> table(compress.quant_tbl_ptrs[0]->quantval,
                                compress.quant_tbl_ptrs[0]->quantval + 64);
    jpeg_destroy_compress(&compress);
    return table;
}

// The quality shows in the quantisation tables stored in the file: not
// given (0) and negative mean 90, above 100 means 100.
TEST_F(ImageOutput, JpegQualityAndPixels) {
    struct Case {
        int setting, quality;
    };
    for (Case c : {Case{0, 90}, Case{-5, 90}, Case{150, 100}, Case{75, 75}, Case{100, 100}}) {
        SCOPED_TRACE(c.setting);
        settings_.jpeg_quality = c.setting;
        ASSERT_EQ(Render(kOutputJpeg, "pic", 16, 8).status, 0);
        TestImage read = ReadImage(dir_ + "/pic.jpg");
        EXPECT_EQ(read.width, 16);
        EXPECT_EQ(read.height, 8);
        EXPECT_EQ(read.components, 3);
        EXPECT_FALSE(read.progressive);
        EXPECT_EQ(read.luminanceTable, ExpectedLuminanceTable(c.quality));
    }
    EXPECT_EQ(ExpectedLuminanceTable(90)[0], 3u);  // 16 scaled by 20 %
    EXPECT_EQ(ExpectedLuminanceTable(100), std::vector<unsigned>(64, 1));

    // A flat picture survives the compression closely, the right way up.
    settings_.output_type = kOutputJpeg;
    settings_.jpeg_quality = 0;
    ASSERT_EQ(RunWithStream([&](std::FILE* stream) {
                  Output output(stream);
                  output.Open(settings_, (dir_ + "/flat").c_str(), 16, 16);
                  for (int y = 0; y < 16; ++y) {
                      Bytes row;
                      for (int x = 0; x < 16; ++x)
                          Append(row, y < 8 ? Bytes{200, 40, 40} : Bytes{30, 60, 220});
                      output.WriteRow(row.data(), y);
                  }
                  output.Close();
              }).status,
              0);
    TestImage flat = ReadImage(dir_ + "/flat.jpg");
    ASSERT_EQ(flat.pixels.size(), 16u * 16 * 3);
    auto near = [](const unsigned char* p, Bytes want) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(p[i] - want[static_cast<std::size_t>(i)]) > 12) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(&flat.pixels[(2 * 16 + 5) * 3], {200, 40, 40}));
    EXPECT_TRUE(near(&flat.pixels[(13 * 16 + 5) * 3], {30, 60, 220}));
}

// Stopped half way, the rows delivered so far go to NAME.partial.EXT beside
// the output, which is not written.
TEST_F(ImageOutput, StoppedOutputKeepsItsRowsBesideTheFile) {
    settings_.output_type = kOutputPpm;
    StreamRun result = WithOutput("part", 4, 3, [&](Output& output) {
        Bytes row = Row(4, 1);
        output.WriteRow(row.data(), 1);
        output.Stop();
    });
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.output, " Rendering to: " + dir_ + "/part.ppm\n Resolution:   4 x 3\n" +
                                 "\n Stopped: the rows rendered so far are in " + dir_ +
                                 "/part.partial.ppm\n");
    EXPECT_FALSE(FileExists(dir_ + "/part.ppm"));
    Bytes expected = AsBytes("P6\n4 3\n255\n");
    Append(expected, Bytes(12, 0));
    Append(expected, Row(4, 1));
    Append(expected, Bytes(12, 0));
    EXPECT_EQ(FileBytes("part.partial.ppm"), expected);
}

// An output that cannot be made ends the run with -1 before anything is
// rendered, naming the file, for every file format.
TEST_F(ImageOutput, UnwritablePathEndsTheRun) {
    for (int type = kOutputTga; type <= kOutputTiff; ++type) {
        SCOPED_TRACE(type);
        const std::string name = dir_ + "/missing-folder/out";
        settings_.output_type = type;
        StreamRun result = Open(name, 4, 4);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.message, " Cannot create output file " + name + kExtension[type] +
                                      ": No such file or directory\n");
        EXPECT_EQ(result.output, "");
    }
}

TEST_F(ImageOutput, RefusedNamesTypesAndSizes) {
    settings_.output_type = kOutputBmp;
    // 2043 characters + ".bmp" fill the 2047 the name may have; one more is refused.
    std::string fits = dir_ + "/" + std::string(2043 - dir_.size() - 1, 'n');
    std::string tooLong = fits + "n";
    StreamRun result = Open(tooLong, 2, 2);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.message, " Output file name is longer than 2047 characters (2048): " +
                                  tooLong.substr(0, 60) + "...\n");
    // The fitting name gets as far as the system (whose name limit is lower).
    result = Open(fits, 2, 2);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.message.find("longer than 2047"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(fits + ".bmp"), std::string::npos);

    struct Case {
        int type, width, height;
        std::string message;
    };
    const Case cases[] = {
        {kOutputPpm, 0, 5, " Cannot make a picture of 0 x 5 pixels.\n"},
        {kOutputPng, 5, -1, " Cannot make a picture of 5 x -1 pixels.\n"},
        {kOutputTga, 70000, 2,
         " Output file " + dir_ + "/size.tga: a TGA file cannot hold 70000 x 2 pixels (at most " +
             "65535 each way).\n"},
        {kOutputJpeg, 2, 70000,
         " Output file " + dir_ + "/size.jpg: a JPEG file cannot hold 2 x 70000 pixels (at most " +
             "65500 each way).\n"},
        // The PNG library itself refuses this width.
        {kOutputPng, 2000000, 1,
         " Cannot start the PNG library for output file " + dir_ + "/size.png\n"},
        {7, 2, 2, " Unknown output type 7.\n"},
        {-1, 2, 2, " Unknown output type -1.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        settings_.output_type = c.type;
        result = Open(dir_ + "/size", c.width, c.height);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.output, "");
    }
    for (int type = kOutputTga; type <= kOutputTiff; ++type) {
        EXPECT_FALSE(FileExists(dir_ + "/size" + kExtension[type])) << "left behind: type " << type;
    }
}

TEST_F(ImageOutput, FrameBufferThatCannotBeAllocated) {
    for (int type : {kOutputPpm, kOutputTiff}) {
        SCOPED_TRACE(type);
        settings_.output_type = type;
        // About 11 TB: no machine hands that out.
        StreamRun result = Open(dir_ + "/huge", 60000, 60000000);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.message, " Memory allocation for the frame buffer of " + dir_ + "/huge" +
                                      kExtension[type] + " (60000 x 60000000) failed.\n");
        EXPECT_FALSE(FileExists(dir_ + "/huge" + kExtension[type]));
    }
}

// A file that cannot be written completely (here: a file size limit, as a
// full disk) ends the run with -1 and a message naming the file, JPEG (whose
// library would end the process on its own) like the others; the file
// already there keeps its bytes and no temporary file is left.
TEST_F(ImageOutput, WriteFailuresAtCloseAreReported) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (int type = kOutputTga; type <= kOutputTiff; ++type) {
        SCOPED_TRACE(type);
        const std::string file = "full" + std::string(kExtension[type]);
        WriteFile(dir_ + "/" + file, "old");
        settings_.output_type = type;
        struct rlimit limited = saved;
        limited.rlim_cur = 20000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Rows of noise, so that even compressed data overflows every buffer.
        StreamRun result = WithOutput("full", 300, 200, [](Output& output) {
            std::mt19937 noise(7);
            for (int y = 0; y < 200; ++y) {
                Bytes row(900);
                for (unsigned char& b : row) b = static_cast<unsigned char>(noise());
                output.WriteRow(row.data(), y);
            }
            output.Close();
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.message.rfind(" Writing output file " + dir_ + "/" + file + " failed", 0),
                  0u)
            << result.message;
        EXPECT_EQ(result.output.find("failed"), std::string::npos);
        EXPECT_EQ(ReadFile(dir_ + "/" + file), "old");
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(RunCommand("ls -A | grep '^[.]' || true", dir_).output, "");
}

// libtiff writes its header when the file is opened, so a full disk already
// stops the open; a file size limit lets the open succeed and a row fail.
TEST_F(ImageOutput, TiffRowFailureIsReported) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    settings_.output_type = kOutputTiff;
    StreamRun result = WithOutput("limited", 100, 100, [](Output& output) {
        for (int y = 0; y < 100; ++y) {
            Bytes row = Row(100, y);
            output.WriteRow(row.data(), y);
        }
        output.Close();
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(
        result.message.rfind(" Writing output file " + dir_ + "/limited.tif failed at row", 0), 0u)
        << result.message;
}

}  // namespace
