// Models bring their textures: through lumra's model mode and through
// 3ds2lms and lumra, a model's texture pictures show in the render; a
// missing one is a warning, and a black material that relied on it is grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "common/chunk_writer3ds.h"
#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

// The two routes a model takes to a picture.
enum class Route { Model, Converted };

class ModelTextures : public testing::TestWithParam<Route> {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }

    // Renders `model` into picture.ppm in the test's folder (80 x 60); the
    // converted route writes its scene files as out/scene.* first.
    TestImage Render(const std::string& model, RunResult& run) {
        const std::string lumra = "'" + ProgramPath("lumra") + "' ";
        if (GetParam() == Route::Model) {
            run = RunCommand(lumra + "'" + model + "' -r 80 60 -ppm -o picture -t 2", dir_);
        } else {
            RunCommand("mkdir -p out", dir_);
            run = RunCommand("'" + ProgramPath("3ds2lms") + "' -i '" + model + "' -o out/scene",
                             dir_);
            if (run.status != 0) return TestImage();
            RunResult render =
                RunCommand(lumra + "-i out/scene.lms -r 80 60 -ppm -o picture -t 2", dir_);
            run.output += render.output;
            run.status = render.status;
        }
        return run.status == 0 ? ReadImage(dir_ + "/picture.ppm") : TestImage();
    }

    std::string dir_;
};

// Lit pixels of a clear hue. The models' material colours are near grey
// (their channels differ by at most 11 % of the brightest) and their lights
// white, so without the texture no pixel has one.
int ColouredPixels(const TestImage& image) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.Pixel(x, y);
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            count += high > 20 && high - low > high / 4;
        }
    return count;
}

TEST_P(ModelTextures, ObjAndGlbShowTheirPictures) {
    // spider.obj: five materials of near-grey colours, each with a JPEG
    // named ".\name.jpg"; BoxTextured.glb: a grey material whose PNG the
    // file holds.
    for (const char* model : {"obj/spider.obj", "gltf/BoxTextured.glb"}) {
        const std::string path = SourcePath("tests/data/models/") + model;
        ASSERT_TRUE(FileExists(path)) << "tests/data/models is absent";
        RunResult run;
        TestImage image = Render(path, run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
        EXPECT_GT(ColouredPixels(image), 100) << model;
    }
    // A GLB's picture: written beside the converted scene; in the model
    // mode used from memory, nothing but the render is written.
    if (GetParam() == Route::Converted) {
        EXPECT_TRUE(FileExists(dir_ + "/out/scene_texture1.png"));
        EXPECT_NE(ReadFile(dir_ + "/out/scene.inc").find("texture \"scene_texture1.png\""),
                  std::string::npos);
    } else {
        RunResult listing = RunCommand("ls -A", dir_);
        EXPECT_EQ(listing.output, "picture.ppm\n");
    }
}

// A 3DS model made here: two squares standing upright, facing the fitted
// view; the left one of a black material whose map the file names in upper
// case (as 3DS names are), with mapping coordinates; the right one red.
std::string TwoSquares() {
    using namespace test3ds;
    auto square = [](float x) {
        return std::vector<float>{x, 0, 0, x + 1, 0, 0, x + 1, 0, 1, x, 0, 1};
    };
    std::vector<float> left = square(-1.1f), right = square(0.1f);
    return File({
        Material(
            {MaterialName("PICTURE"), Diffuse({Color24(0, 0, 0)}), TextureMap("QUARTERS.PPM")}),
        Material({MaterialName("RED"), Diffuse({Color24(200, 0, 0)})}),
        Object("left", {TriMesh({Vertices(left), TexCoords({0, 0, 1, 0, 1, 1, 0, 1}),
                                 Faces({0, 1, 2, 0, 2, 3}, {FaceGroup("PICTURE", {0, 1})})})}),
        Object("right", {TriMesh({Vertices(right), TexCoords({0, 0, 1, 0, 1, 1, 0, 1}),
                                  Faces({0, 1, 2, 0, 2, 3}, {FaceGroup("RED", {0, 1})})})}),
    });
}

// Four 4 x 4 quarters: red, green, blue and white.
std::string Quarters() {
    std::string data = "P6 8 8 255\n";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int quarter = (y < 4 ? 0 : 2) + (x < 4 ? 0 : 1);
            const char c[4][3] = {
                {'\xff', 0, 0}, {0, '\xff', 0}, {0, 0, '\xff'}, {'\xff', '\xff', '\xff'}};
            data.append(c[quarter], 3);
        }
    return data;
}

// Counts of the pixels of the left half that are clearly red, green and
// blue, and of those that are grey and lit.
struct LeftHalf {
    int red = 0, green = 0, blue = 0, grey = 0;
};

LeftHalf Count(const TestImage& image) {
    LeftHalf half;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width / 2; ++x) {
            const unsigned char* p = image.Pixel(x, y);
            const int r = p[0], g = p[1], b = p[2];
            half.red += r > 60 && g < 20 && b < 20;
            half.green += g > 60 && r < 20 && b < 20;
            half.blue += b > 60 && r < 20 && g < 20;
            half.grey += r > 30 && r == g && g == b;
        }
    return half;
}

TEST_P(ModelTextures, ThreeDsMapNamedInUpperCase) {
    // Named from the working folder: the scene names the picture from its own.
    const std::string model = "squares.3ds";
    WriteFile(dir_ + "/" + model, TwoSquares());
    WriteFile(dir_ + "/quarters.ppm", Quarters());
    RunResult run;
    TestImage image = Render(model, run);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
    LeftHalf half = Count(image);
    EXPECT_GT(half.red, 20);
    EXPECT_GT(half.green, 20);
    EXPECT_GT(half.blue, 20);
    if (GetParam() == Route::Converted) {
        // Only the textured squares' triangles carry coordinates.
        const std::string objects = ReadFile(dir_ + "/out/scene.inc");
        EXPECT_NE(objects.find("texture \"../quarters.ppm\""), std::string::npos) << objects;
        std::istringstream lines(objects);
        int uvLines = 0;
        for (std::string line; std::getline(lines, line);)
            uvLines += line.find(" uv ") != line.npos;
        EXPECT_EQ(uvLines, 2) << objects;
    }

    // Without the picture: a warning naming it, and the black square grey.
    RunCommand("rm quarters.ppm", dir_);
    image = Render(model, run);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Warning: the texture QUARTERS.PPM of material \"PICTURE\" was not "
                              "found next to"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("its colour is black, so it is drawn grey"), std::string::npos);
    half = Count(image);
    EXPECT_EQ(half.red + half.green + half.blue, 0);
    EXPECT_GT(half.grey, 100);
}

INSTANTIATE_TEST_SUITE_P(Routes, ModelTextures, testing::Values(Route::Model, Route::Converted),
                         [](const testing::TestParamInfo<Route>& info) {
                             return info.param == Route::Model ? "LumraModelMode"
                                                               : "ConverterAndLumra";
                         });

}  // namespace
