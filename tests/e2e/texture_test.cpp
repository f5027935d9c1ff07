// Textures through the built lumra: pictures and checkers on surfaces, read
// back from PPM files. The test pictures are made here.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

using Rgb = std::array<int, 3>;

// An 8 x 8 binary PPM of four 4 x 4 quarters: red top left, green top right,
// blue bottom left, white bottom right.
const Rgb kTopLeft{255, 0, 0}, kTopRight{0, 255, 0}, kBottomLeft{0, 0, 255},
    kBottomRight{255, 255, 255};

std::string QuarterPicture() {
    std::string data = "P6 8 8 255\n";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb& c =
                y < 4 ? (x < 4 ? kTopLeft : kTopRight) : (x < 4 ? kBottomLeft : kBottomRight);
            for (int k : c) data += char(k);
        }
    return data;
}

Rgb At(const TestImage& image, int x, int y) {
    const unsigned char* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Renders `scene` (with the quarter picture as quarters.ppm beside it) at
// 64 x 64; the run's output goes to `run`.
TestImage Render(const std::string& scene, RunResult& run) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/quarters.ppm", QuarterPicture());
    WriteFile(dir + "/scene.lms", scene);
    run = RunCommand(ProgramPath("lumra") + " -i scene.lms -o picture -ppm -r 64 64", dir);
    return run.status == 0 ? ReadImage(dir + "/picture.ppm") : TestImage();
}

// A square of side 1 seen straight on, filling the picture: its corners
// (0, 0, 0) .. (1, 1, 0) sit on the picture's corners.
const char kSquareView[] =
    "camera { position <0.5 0.5 1> look_at <0.5 0.5 0> up <0 1 0> fov 53.13010235415598 }\n"
    "settings { background 0 0 0 }\n";

std::string Square(double uvMax) {
    const std::string m = std::to_string(uvMax);
    return "triangle { vertex <0 0 0> uv 0 0 vertex <1 0 0> uv " + m + " 0 vertex <1 1 0> uv " + m +
           " " + m + " }\n" + "triangle { vertex <0 0 0> uv 0 0 vertex <1 1 0> uv " + m + " " + m +
           " vertex <0 1 0> uv 0 " + m + " }\n";
}

TEST(Texture, EachQuarterCentreHasItsTexelExactly) {
    RunResult run;
    TestImage image = Render(
        std::string(kSquareView) +
            "surface { color 1 1 1 ambient 1 diffuse 0 texture \"quarters.ppm\" }\n" + Square(1),
        run);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(image.width, 64);
    // Quarter centres: where the four nearest texels share one colour.
    EXPECT_EQ(At(image, 16, 16), kTopLeft);
    EXPECT_EQ(At(image, 48, 16), kTopRight);
    EXPECT_EQ(At(image, 16, 48), kBottomLeft);
    EXPECT_EQ(At(image, 48, 48), kBottomRight);
}

TEST(Texture, CoordinatesBeyondOneRepeat) {
    RunResult run;
    TestImage image = Render(
        std::string(kSquareView) +
            "surface { color 1 1 1 ambient 1 diffuse 0 texture \"quarters.ppm\" }\n" + Square(2),
        run);
    ASSERT_EQ(run.status, 0) << run.output;
    // Two copies across and up: the pattern of each 32 x 32 block repeats.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            EXPECT_EQ(At(image, 32 * bx + 8, 32 * by + 8), kTopLeft);
            EXPECT_EQ(At(image, 32 * bx + 24, 32 * by + 8), kTopRight);
            EXPECT_EQ(At(image, 32 * bx + 8, 32 * by + 24), kBottomLeft);
            EXPECT_EQ(At(image, 32 * bx + 24, 32 * by + 24), kBottomRight);
        }
}

TEST(Texture, CheckerOnAPlaneAndASphere) {
    RunResult run;
    // The plane z = 0 seen from above, squares of 0.25: (0, 0) .. (0.25,
    // 0.25) is white. A sphere in the middle, poles along z, eight squares
    // around.
    TestImage image = Render(std::string(kSquareView) +
                                 "surface { color 1 1 1 ambient 1 diffuse 0 "
                                 "checker 1 1 1 0 0 1 0.25 }\n"
                                 "plane { normal <0 0 1> distance 0 }\n"
                                 "surface { color 1 1 1 ambient 1 diffuse 0 "
                                 "checker 1 0 0 0 1 0 0.125 }\n"
                                 "sphere { center <0.5 0.5 -5> radius 0.2 }\n",
                             run);
    ASSERT_EQ(run.status, 0) << run.output;
    const Rgb white{255, 255, 255}, blue{0, 0, 255}, red{255, 0, 0}, green{0, 255, 0};
    // Picture row 0 is y = 1; squares of 16 pixels.
    EXPECT_EQ(At(image, 8, 56), white);   // x 0.125, y 0.125
    EXPECT_EQ(At(image, 24, 56), blue);   // x 0.375
    EXPECT_EQ(At(image, 8, 40), blue);    // y 0.375
    EXPECT_EQ(At(image, 24, 40), white);  // both
    // The sphere is below the plane: unseen. Raised above it, it shows both
    // colours of its own checker and none of the plane's.
    image = Render(std::string(kSquareView) +
                       "surface { color 1 1 1 ambient 1 diffuse 0 checker 1 0 0 0 1 0 0.125 }\n"
                       "sphere { center <0.5 0.5 0> radius 0.4 }\n",
                   run);
    ASSERT_EQ(run.status, 0) << run.output;
    int reds = 0, greens = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            Rgb c = At(image, x, y);
            reds += c == red;
            greens += c == green;
        }
    EXPECT_GT(reds, 20);
    EXPECT_GT(greens, 20);
}

TEST(Texture, ReportsBeforeRendering) {
    struct Case {
        const char* surface;
        const char* message;
    } cases[] = {
        {"texture \"missing.png\"", "texture \"missing.png\" cannot be read: not found"},
        {"texture \"scene.lms\"", "texture \"scene.lms\" cannot be read: not a PNG"},
        {"texture_scale 0", "texture_scale must be above 0"},
        {"checker 1 1 1 0 0 0 0", "square size must be above 0"},
    };
    for (const Case& c : cases) {
        RunResult run;
        Render(std::string(kSquareView) + "surface { " + c.surface + " }\n" + Square(1), run);
        EXPECT_EQ(run.status, 255) << c.surface;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Rendering"), std::string::npos) << c.surface;
    }
    const char* faces[] = {
        "triangle { vertex <0 0 0> uv 0 0 vertex <1 0 0> vertex <0 1 0> }",
        "triangle { uv 0 0 vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> }",
        "smooth_triangle { vertex <0 0 0> uv 0 0 normal <0 0 1> vertex <1 0 0> normal <0 0 1> "
        "vertex <0 1 0> normal <0 0 1> }",
    };
    for (const char* face : faces) {
        RunResult run;
        Render(std::string(kSquareView) + "surface { }\n" + face + "\n", run);
        EXPECT_EQ(run.status, 255) << face;
        EXPECT_NE(run.output.find("uv"), std::string::npos) << run.output;
    }
}

}  // namespace
