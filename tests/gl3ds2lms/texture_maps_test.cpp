// Finding and reading the previewer's texture maps, without a window.

#include "gl3ds2lms/texture_maps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/image_codecs.h"
#include "support/test_support.h"
#include "support/tga_bytes.h"

namespace {

// A 1 x 1 PNG of the colour (1, 2, 3).
std::string PngBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const unsigned char pixel[3] = {1, 2, 3};
    EXPECT_TRUE(FinishPngImage(StartPngImage(file, 1, 1), pixel, RowOrder::TopFirst));
    std::fclose(file);
    return ReadFile(path);
}

// Maps are looked for next to the model, their letters in any case (3DS
// files name them in upper case), '\\' between folders; any picture format
// of the image readers is drawn, anything else is one warning line.
TEST(TextureMaps, FoundNextToTheModelInAnyCase) {
    std::string dir = MakeTempDir();
    RunCommand("mkdir -p models/Maps", dir);
    const std::string png = PngBytes(dir + "/scratch.png");
    WriteFile(dir + "/models/Maps/wood.png", png);
    WriteFile(dir + "/models/stone.tga", TgaBytes(1, 1, 32, 0, {}) + "\3\2\1\xff");
    WriteFile(dir + "/models/plain.txt", "hello, this is a text and no picture");
    WriteFile(dir + "/NEAR.PNG", png);  // in the working folder, not next to the model
    const std::string model = dir + "/models/car.3ds";
    struct Case {
        const char* map;
        const char* warning;  // empty: read
    } cases[] = {
        {"MAPS\\WOOD.PNG", ""},
        {"maps/Wood.png", ""},
        {"STONE.TGA", ""},
        {"NEAR.PNG", "NEAR.PNG not drawn (not found next to the model)"},
        {"MAPS\\", "MAPS\\ not drawn (not found next to the model)"},
        {"plain.txt", "plain.txt not drawn (not a PNG, JPEG, TGA, BMP or PPM picture"},
    };
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const Case& c : cases) {
        Image picture;
        bool read = false;
        RunResult run = RunInProcess([&] { read = LoadTextureMap(model, c.map, picture); });
        if (c.warning[0] == 0) {
            EXPECT_TRUE(read) << c.map << run.output;
            EXPECT_EQ(run.output, "") << c.map;
            EXPECT_EQ(picture.pixels, (std::vector<unsigned char>{1, 2, 3})) << c.map;
            continue;
        }
        EXPECT_FALSE(read) << c.map;
        EXPECT_EQ(run.output.rfind(std::string(" Warning: texture ") + c.warning, 0), 0u)
            << run.output;
        EXPECT_NE(run.output.find("; its material is drawn in its colour\n"), std::string::npos);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
}

}  // namespace
