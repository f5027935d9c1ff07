// Every real 3DS model of the tests goes through the converter and renders
// with lumra, and lumra's own 3DS mode builds the same number of primitives
// from it and the same picture.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

// The number lumra prints before building the hierarchy; -1 when absent.
long PrimitiveCount(const std::string& output) {
    const std::string label = "\n Number of primitives:\t\t";
    size_t at = output.find(label);
    if (at == std::string::npos) return -1;
    return std::stol(output.substr(at + label.size()));
}

// How two pictures of one size differ: the share of pixels with a channel
// more than 2 levels apart.
double ShareApart(const TestImage& a, const TestImage& b) {
    size_t apart = 0, pixels = a.pixels.size() / 3;
    for (size_t i = 0; i < pixels; i++) {
        for (int k = 0; k < 3; k++) {
            if (std::abs(int(a.pixels[i * 3 + k]) - int(b.pixels[i * 3 + k])) > 2) {
                apart++;
                break;
            }
        }
    }
    return double(apart) / double(pixels);
}

// The share of the model's pixels (those not black background) with a
// channel at full white.
double ShareClipped(const TestImage& image) {
    size_t model = 0, clipped = 0;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        const unsigned char* p = &image.pixels[i];
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
        model++;
        if (p[0] == 255 || p[1] == 255 || p[2] == 255) clipped++;
    }
    return model == 0 ? 0 : double(clipped) / double(model);
}

TEST(RoundTrip, ConvertedModelsRenderAndMatchTheThreeDsMode) {
    std::vector<std::string> models = AllModels3ds();
    ASSERT_FALSE(models.empty());
    std::string dir = MakeTempDir();
    // Output names with a folder must work as well.
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
    for (const std::string& path : models) {
        SCOPED_TRACE(path);
        std::string file = path.substr(path.rfind('/') + 1);
        // Scene files name models relatively and the 3DS mode wants a
        // lower-case ".3ds", so each model is linked into the work folder
        // under a plain name.
        std::string stem = file.substr(0, file.size() - 4);
        std::string link = "m" + stem + ".3ds";
        ASSERT_EQ(symlink(path.c_str(), (dir + "/" + link).c_str()), 0);

        RunResult converted =
            RunCommand("'" + ProgramPath("3ds2lms") + "' -i " + link + " -o out/c" + stem, dir);
        ASSERT_EQ(converted.status, 0) << converted.output;

        // Both routes without anti-aliasing, which the converter's
        // settings switch on and the 3DS mode's leave off.
        RunResult rendered = RunCommand("'" + ProgramPath("lumra") + "' -i out/c" + stem +
                                            ".lms -o out/r" + stem + " -ppm -r 80 60 -aan",
                                        dir);
        EXPECT_EQ(rendered.status, 0) << rendered.output;
        EXPECT_TRUE(FileExists(dir + "/out/r" + stem + ".ppm"));

        WriteFile(dir + "/s" + stem + ".txt", "{ input_name \"" + link + "\" display 80 60 }\n");
        RunResult direct = RunCommand(
            "'" + ProgramPath("lumra") + "' -3ds s" + stem + ".txt -o out/d" + stem + " -ppm -aan",
            dir);
        EXPECT_EQ(direct.status, 0) << direct.output;
        EXPECT_EQ(PrimitiveCount(direct.output), PrimitiveCount(rendered.output));
        EXPECT_GE(PrimitiveCount(direct.output), 0);

        // One model, one look: the scene files print numbers with six
        // decimals, so the pictures may differ by a level here and there.
        TestImage viaScene = ReadImage(dir + "/out/r" + stem + ".ppm");
        TestImage viaModel = ReadImage(dir + "/out/d" + stem + ".ppm");
        ASSERT_EQ(viaScene.pixels.size(), 80u * 60 * 3);
        ASSERT_EQ(viaModel.pixels.size(), viaScene.pixels.size());
        EXPECT_LE(ShareApart(viaScene, viaModel), 0.01);
        // The added lights leave light materials their shading (a model's
        // own lights are as the model made them).
        if (direct.output.find(" Lights: added") != std::string::npos) {
            EXPECT_LE(ShareClipped(viaModel), 0.01);
        }
    }
}

}  // namespace
