#include "lumra/shading/pixel_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "lumra/scene/random.h"
#include "lumra/scene/scene.h"

namespace {

// A fake camera and output: samples come from a function of the image point,
// every sample position and every delivered row is recorded.
struct Record {
    std::vector<std::pair<double, double>> samples;
    std::map<int, std::vector<unsigned char>> rows;
    std::vector<int> order;  // rows in delivery order
};
Record record;
Color (*shade)(double x, double y) = nullptr;

void FakeSample(double x, double y, Ray&, Color& color, int& depth) {
    EXPECT_EQ(depth, 0);
    record.samples.push_back({x, y});
    color = shade(x, y);
}

void FakeDeliver(unsigned char* row, int y) {
    EXPECT_EQ(record.rows.count(y), 0u) << "row " << y << " delivered twice";
    record.rows[y].assign(row, row + 3 * renderScene->settings.width);
    record.order.push_back(y);
}

const RowIo kFakeIo = {FakeSample, FakeDeliver, nullptr};

// The renderer's generator, restarted at 1 as every render thread does.
struct Lcg {
    std::uint32_t s = 1;
    double Next() {
        s = s * 214013u + 2531011u;
        return static_cast<int>((s >> 16) & 0x7FFF) / 32767.0;
    }
};

Color Gradient(double x, double y) { return {x / 16.0, y / 16.0, (x + y) / 32.0}; }
Color OutOfRange(double, double) { return {1.5, 0.5, -0.2}; }
Color Uniform(double, double) { return {0.25, 0.5, 0.75}; }
Color RightHalfRed(double x, double) { return {x >= 0.5 ? 1.0 : 0.0, 0, 0}; }

class PixelLoops : public testing::Test {
  protected:
    void SetUp() override {
        ResetRandom();
        record = Record();
        shade = Gradient;
    }
    void Size(int width, int height) {
        scene.settings.width = width;
        scene.settings.height = height;
    }

    Scene scene;
    UseRenderScene useScene{scene};
};

TEST(ColorByte, TruncatesAndSaturates) {
    const std::pair<double, int> cases[] = {
        {0.0, 0},
        {1.0, 255},
        {0.5, 127},
        {0.999, 254},
        {1.5, 255},
        {-0.2, 0},
        {-0.001, 0},
        {256.0, 255},
        {1e300, 255},
        {-1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 255},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [c, byte] : cases) EXPECT_EQ(ColorByte(c), byte) << "component " << c;
    // Inside 0..1 the byte is exactly the truncated product.
    for (int k = 0; k <= 100000; ++k) {
        double c = k / 100000.0;
        ASSERT_EQ(ColorByte(c), static_cast<int>(c * 255)) << "component " << c;
    }
}

TEST_F(PixelLoops, PlainSamplesPixelCentresAndDeliversEachRowOnce) {
    Size(5, 8);
    RenderRowsPlain(2, 6, kFakeIo);
    EXPECT_EQ(record.order, (std::vector<int>{2, 3, 4, 5}));
    ASSERT_EQ(record.samples.size(), 20u);
    EXPECT_EQ(record.samples[0], std::make_pair(0.5, 2.5));
    EXPECT_EQ(record.samples[19], std::make_pair(4.5, 5.5));
    const std::vector<unsigned char>& row = record.rows[3];
    for (int col = 0; col < 5; ++col) {
        Color c = Gradient(col + 0.5, 3.5);
        EXPECT_EQ(row[3 * col], static_cast<int>(c.red * 255));
        EXPECT_EQ(row[3 * col + 1], static_cast<int>(c.green * 255));
        EXPECT_EQ(row[3 * col + 2], static_cast<int>(c.blue * 255));
    }
}

TEST_F(PixelLoops, PlainJitterDrawsVerticalThenHorizontal) {
    Size(3, 2);
    scene.settings.jitter = 1;
    RenderRowsPlain(0, 2, kFakeIo);
    Lcg lcg;
    ASSERT_EQ(record.samples.size(), 6u);
    for (int y = 0; y < 2; ++y)
        for (int col = 0; col < 3; ++col) {
            double r1 = lcg.Next(), r2 = lcg.Next();
            EXPECT_EQ(record.samples[3 * y + col], std::make_pair(col + r2, y + r1));
        }
}

TEST_F(PixelLoops, QuickAveragesFourSamplesAroundEachPixelCorner) {
    Size(4, 6);
    RenderRowsQuick(2, 5, kFakeIo);
    // One extra sample row half a pixel above the band, then one per row;
    // every row has width + 1 samples.
    ASSERT_EQ(record.samples.size(), 4u * 5u);
    EXPECT_EQ(record.samples.front(), std::make_pair(0.5, 1.5));
    EXPECT_EQ(record.samples[4], std::make_pair(4.5, 1.5));
    EXPECT_EQ(record.samples.back(), std::make_pair(4.5, 4.5));
    EXPECT_EQ(record.order, (std::vector<int>{2, 3, 4}));
    for (int y = 2; y < 5; ++y)
        for (int col = 0; col < 4; ++col) {
            const double xs[] = {col + 0.5, col + 1.5, col + 0.5, col + 1.5};
            const double ys[] = {y - 0.5, y - 0.5, y + 0.5, y + 0.5};
            int sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                Color c = Gradient(xs[k], ys[k]);
                sum[0] += ColorByte(c.red);
                sum[1] += ColorByte(c.green);
                sum[2] += ColorByte(c.blue);
            }
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(record.rows[y][3 * col + ch], sum[ch] / 4) << col << "," << y;
        }
}

TEST_F(PixelLoops, QuickTopBandSamplesAboveTheImage) {
    Size(2, 2);
    RenderRowsQuick(0, 2, kFakeIo);
    EXPECT_EQ(record.samples.front(), std::make_pair(0.5, -0.5));
    EXPECT_EQ(record.order, (std::vector<int>{0, 1}));
}

TEST_F(PixelLoops, BandSplitDoesNotChangeTheImageWithoutJitter) {
    using Renderer = void (*)(int, int, const RowIo&);
    const std::pair<const char*, Renderer> renderers[] = {
        {"plain", RenderRowsPlain}, {"quick", RenderRowsQuick}, {"adaptive", RenderRowsAdaptive}};
    scene.settings.aa_distance = 8;
    for (const auto& [name, render] : renderers) {
        Size(7, 9);
        record = Record();
        render(0, 9, kFakeIo);
        auto whole = record.rows;
        record = Record();
        render(0, 2, kFakeIo);
        render(2, 3, kFakeIo);
        render(3, 3, kFakeIo);  // an empty band
        render(3, 9, kFakeIo);
        EXPECT_EQ(record.rows, whole) << name;
        EXPECT_EQ(record.rows.size(), 9u) << name;
    }
}

TEST_F(PixelLoops, OutOfRangeColorsSaturateInEveryMode) {
    using Renderer = void (*)(int, int, const RowIo&);
    shade = OutOfRange;
    scene.settings.aa_distance = 0;  // adaptive: subdivide every pixel
    const Renderer renderers[] = {RenderRowsPlain, RenderRowsQuick, RenderRowsAdaptive};
    for (Renderer render : renderers) {
        Size(3, 2);
        record = Record();
        render(0, 2, kFakeIo);
        ASSERT_EQ(record.rows.size(), 2u);
        for (const auto& [y, row] : record.rows)
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(row[3 * col], 255);
                EXPECT_EQ(row[3 * col + 1], 127);
                EXPECT_EQ(row[3 * col + 2], 0);
            }
    }
}

TEST_F(PixelLoops, AdaptiveSamplesEverySharedCornerOnce) {
    shade = Uniform;
    Size(6, 4);
    scene.settings.aa_distance = 20;
    RenderRowsAdaptive(0, 4, kFakeIo);
    // First row: 4 corners for the first pixel, 2 for each further one.
    // Later rows: 3 for the first pixel (its top-left corner is taken again),
    // then one (the bottom-right corner) per pixel.
    const size_t width = 6, height = 4;
    EXPECT_EQ(record.samples.size(), (2 * width + 2) + (height - 1) * (width + 2));
    std::set<std::pair<double, double>> distinct(record.samples.begin(), record.samples.end());
    EXPECT_EQ(distinct.size(), (width + 1) * (height + 1));
    for (const auto& [y, row] : record.rows)
        for (size_t col = 0; col < width; ++col) {
            EXPECT_EQ(row[3 * col], 63);
            EXPECT_EQ(row[3 * col + 1], 127);
            EXPECT_EQ(row[3 * col + 2], 191);
        }
}

struct SubdivisionCase {
    int aa_distance;
    int red;
    size_t samples;
};

TEST_F(PixelLoops, AdaptiveSubdividesWhereCornersDiffer) {
    // One pixel, black on the left, red from x = 0.5 on. Corners 0 and 255
    // have the mean 127, so the differences are 127 and 128.
    shade = RightHalfRed;
    const SubdivisionCase cases[] = {
        {256, 127, 4},  // never subdivides: the mean of the four corners
        {129, 127, 4},
        // 128 >= 128: the left half goes down to quarter pixels (its 15
        // corners), the uniform right half stops at half pixels (3 more).
        {128, 159, 18},
        {0, 159, 25},
        {-5, 159, 25},
    };
    for (const SubdivisionCase& c : cases) {
        Size(1, 1);
        scene.settings.aa_distance = c.aa_distance;
        record = Record();
        RenderRowsAdaptive(0, 1, kFakeIo);
        EXPECT_EQ(record.rows[0][0], c.red) << "aa_distance " << c.aa_distance;
        EXPECT_EQ(record.samples.size(), c.samples) << "aa_distance " << c.aa_distance;
    }
}

TEST_F(PixelLoops, SubdivideSampleReusesPresentCorners) {
    shade = RightHalfRed;
    scene.settings.aa_distance = 0;
    AdaptiveCell cell{};
    cell.io = &kFakeIo;
    // Corner (0, 0) is already known (and deliberately not what the scene
    // would give): it must not be sampled again.
    cell.red[0][0] = 255;
    cell.present[0][0] = 1;
    Color c = SubdivideSample(cell, 0, 0, 0, 20, 1);
    EXPECT_EQ(cell.samplesTaken, 3);
    ASSERT_EQ(record.samples.size(), 3u);
    EXPECT_EQ(record.samples[0], std::make_pair(0.25, 20.0));
    EXPECT_EQ(record.samples[1], std::make_pair(0.0, 20.25));
    EXPECT_EQ(record.samples[2], std::make_pair(0.25, 20.25));
    EXPECT_EQ(c.red, 255 / 4);  // (255 + 0 + 0 + 0) / 4; x < 0.5 everywhere here
}

TEST_F(PixelLoops, AdaptiveJitterKeepsSharedCornersWithinAnEighthPixel) {
    shade = Uniform;
    Size(4, 3);
    scene.settings.jitter = 1;
    scene.settings.aa_distance = 20;
    RenderRowsAdaptive(0, 3, kFakeIo);
    // The same corners as without jitter, each drawn once: r1 vertical, r2
    // horizontal, offsets within [-0.125, 0.125].
    EXPECT_EQ(record.samples.size(), (2u * 4 + 2) + 2u * (4 + 2));
    Lcg lcg;
    for (const auto& [x, y] : record.samples) {
        double r1 = lcg.Next(), r2 = lcg.Next();
        double gx = std::round(4 * x) / 4, gy = std::round(4 * y) / 4;
        EXPECT_EQ(x, gx + r2 / 4 - 0.125);
        EXPECT_EQ(y, gy + r1 / 4 - 0.125);
    }
}

}  // namespace
