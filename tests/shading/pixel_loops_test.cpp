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

namespace {

// A fake camera and output: samples come from a function of the image point,
// every sample position and every delivered row is recorded.
struct Record {
    std::vector<std::pair<double, double>> samples;
    std::map<int, std::vector<unsigned char>> rows;
    std::vector<int> order;  // rows in delivery order
};

class FakeIo final : public RowSampler, public RowSink {
  public:
    void Sample(double x, double y, Ray&, Color& color, int& depth) const override {
        EXPECT_EQ(depth, 0);
        record->samples.push_back({x, y});
        color = shade(x, y);
    }
    void Deliver(unsigned char* row, int y) override {
        EXPECT_EQ(record->rows.count(y), 0u) << "row " << y << " delivered twice";
        record->rows[y].assign(row, row + 3 * width);
        record->order.push_back(y);
    }

    Record* record = nullptr;
    Color (*shade)(double x, double y) = nullptr;
    int width = 0;
};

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
        fake_.record = &record;
        fake_.shade = Gradient;
    }
    // Rows `width` pixels wide.
    void Width(int width) {
        fake_.width = width;
        io_.width = width;
    }
    void Shade(Color (*shade)(double, double)) { fake_.shade = shade; }

    Record record;
    FakeIo fake_;
    RowIo io_{0, false, 20, Ray{}, &fake_, &fake_, stdout, nullptr};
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
    Width(5);
    RenderRowsPlain(2, 6, io_);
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
    Width(3);
    io_.jitter = true;
    RenderRowsPlain(0, 2, io_);
    Lcg lcg;
    ASSERT_EQ(record.samples.size(), 6u);
    for (int y = 0; y < 2; ++y)
        for (int col = 0; col < 3; ++col) {
            double r1 = lcg.Next(), r2 = lcg.Next();
            EXPECT_EQ(record.samples[3 * y + col], std::make_pair(col + r2, y + r1));
        }
}

TEST_F(PixelLoops, QuickAveragesFourSamplesAroundEachPixelCorner) {
    Width(4);
    RenderRowsQuick(2, 5, io_);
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
    Width(2);
    RenderRowsQuick(0, 2, io_);
    EXPECT_EQ(record.samples.front(), std::make_pair(0.5, -0.5));
    EXPECT_EQ(record.order, (std::vector<int>{0, 1}));
}

TEST_F(PixelLoops, BandSplitDoesNotChangeTheImageWithoutJitter) {
    using Renderer = void (*)(int, int, const RowIo&);
    const std::pair<const char*, Renderer> renderers[] = {
        {"plain", RenderRowsPlain}, {"quick", RenderRowsQuick}, {"adaptive", RenderRowsAdaptive}};
    io_.aaDistance = 8;
    for (const auto& [name, render] : renderers) {
        Width(7);
        record = Record();
        render(0, 9, io_);
        auto whole = record.rows;
        record = Record();
        render(0, 2, io_);
        render(2, 3, io_);
        render(3, 3, io_);  // an empty band
        render(3, 9, io_);
        EXPECT_EQ(record.rows, whole) << name;
        EXPECT_EQ(record.rows.size(), 9u) << name;
    }
}

TEST_F(PixelLoops, OutOfRangeColorsSaturateInEveryMode) {
    using Renderer = void (*)(int, int, const RowIo&);
    Shade(OutOfRange);
    io_.aaDistance = 0;  // adaptive: subdivide every pixel
    const Renderer renderers[] = {RenderRowsPlain, RenderRowsQuick, RenderRowsAdaptive};
    for (Renderer render : renderers) {
        Width(3);
        record = Record();
        render(0, 2, io_);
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
    Shade(Uniform);
    Width(6);
    io_.aaDistance = 20;
    RenderRowsAdaptive(0, 4, io_);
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
    Shade(RightHalfRed);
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
        Width(1);
        io_.aaDistance = c.aa_distance;
        record = Record();
        RenderRowsAdaptive(0, 1, io_);
        EXPECT_EQ(record.rows[0][0], c.red) << "aa_distance " << c.aa_distance;
        EXPECT_EQ(record.samples.size(), c.samples) << "aa_distance " << c.aa_distance;
    }
}

TEST_F(PixelLoops, SubdivideSampleReusesPresentCorners) {
    Shade(RightHalfRed);
    io_.aaDistance = 0;
    AdaptiveCell cell{};
    cell.io = &io_;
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
    Shade(Uniform);
    Width(4);
    io_.jitter = true;
    io_.aaDistance = 20;
    RenderRowsAdaptive(0, 3, io_);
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
