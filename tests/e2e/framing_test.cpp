// Every real model (3DS and the other formats), and synthetic ones that
// stress the framing, converted and rendered small with the defaults: a model without a camera must
// fill a fair part of the picture without touching its edges, and a model without lights must be
// clearly brighter than with ambient light alone. Both the converter's scene files and lumra's own
// 3DS mode are checked.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/chunk_writer3ds.h"
#include "support/test_support.h"

namespace {

using namespace test3ds;

constexpr int kWidth = 80, kHeight = 60;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[size_t(y * width + x) * 3]; }
};

// Reads the binary PPM lumra writes ("P6\n<w> <h>\n255\n" and the pixels).
Picture ReadPpm(const std::string& path) {
    Picture p;
    std::string bytes = ReadFile(path);
    int maxValue = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxValue, &used) != 3)
        return {};
    size_t size = size_t(p.width) * size_t(p.height) * 3;
    size_t start = size_t(used) + 1;
    if (bytes.size() < start + size) return {};
    p.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + size));
    return p;
}

bool IsBackground(const unsigned char* pixel) {
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
}

struct Measure {
    double coverage = 0;       // share of pixels that differ from the background
    bool touchesEdge = false;  // some such pixel in the outer rows or columns
    double span = 0;           // the larger share of the width or the height
                               // that the box around such pixels spans
};

Measure MeasurePicture(const Picture& p) {
    Measure m;
    int covered = 0, x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            if (IsBackground(p.At(x, y))) continue;
            covered++;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) m.touchesEdge = true;
        }
    }
    m.coverage = double(covered) / (p.width * p.height);
    if (covered > 0)
        m.span = std::max(double(x1 - x0 + 1) / p.width, double(y1 - y0 + 1) / p.height);
    return m;
}

// Mean brightness, over the pixels where `lit` shows the model, of `p`.
double MeanOverModel(const Picture& p, const Picture& lit) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < lit.height; y++) {
        for (int x = 0; x < lit.width; x++) {
            if (IsBackground(lit.At(x, y))) continue;
            const unsigned char* c = p.At(x, y);
            sum += c[0] + c[1] + c[2];
            count++;
        }
    }
    return count > 0 ? sum / count : 0;
}

struct Model {
    std::string name;  // plain name used for the link and the outputs
    std::string path;  // the model file
    std::string ext = ".3ds";
    bool hasCamera = false;
    bool hasLights = false;
    bool damaged = false;  // one face with a NaN vertex, in mesh "bad"
    bool slender = false;  // too thin to cover 5 % of a 4:3 picture
};

Chunk Mesh(const std::string& name, std::vector<float> xyz, std::vector<unsigned> faces) {
    return Object(name, {TriMesh({Vertices(std::move(xyz)), Faces(std::move(faces))})});
}

// A box from `lo` to `hi` as twelve triangles.
Chunk Box(const std::string& name, float x0, float y0, float z0, float x1, float y1, float z1) {
    std::vector<float> v = {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0,
                            x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1};
    return Mesh(name, v, {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                          1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
}

// Synthetic models that real files only hint at: far from the origin, very
// small, very large, flat, tall, a needle, damaged, and lit by a pure red
// light.
std::vector<std::pair<std::string, std::string>> SyntheticModels() {
    const float nan = std::nanf("");
    return {
        {"far_shelf", File({Box("shelf", 5000, -3000, 200, 5100, -2980, 202)})},
        {"tiny", File({Box("grain", -0.001f, -0.001f, 0, 0.001f, 0.002f, 0.0005f)})},
        {"huge", File({Box("hall", -2e5f, -1e5f, 0, 2e5f, 1e5f, 5e4f)})},
        {"flat", File({Mesh("floor", {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0},
                            {0, 1, 2, 0, 2, 3})})},
        {"tower", File({Box("tower", 0, 0, 0, 1, 1, 6)})},
        {"needle", File({Box("needle", 0, 0, 0, 60, 0.5f, 0.5f)})},
        {"damaged",
         File({Box("good", 0, 0, 0, 4, 3, 2),
               Mesh("bad", {0, 0, 0, nan, 1, 1, 1, 0, 1, 5, 5, 5}, {0, 1, 2, 0, 2, 3})})},
        {"red_light",
         File({Box("cube", -1, -1, -1, 1, 1, 1),
               Object("Red", {Light(0, -10, 5, {Chunk(0x0010, Floats({1, 0, 0}))})})})},
    };
}

class Framing : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }

    // Renders `scene` (a parameters file, or a 3DS settings file with
    // threeDs) to <out>.ppm and reads it.
    Picture Render(const std::string& scene, const std::string& out, bool threeDs,
                   std::string* output = nullptr) {
        RunResult run = RunCommand("'" + ProgramPath("lumra") + "' " + (threeDs ? "-3ds " : "-i ") +
                                       scene + " -r " + std::to_string(kWidth) + " " +
                                       std::to_string(kHeight) + " -ppm -o " + out,
                                   dir_);
        EXPECT_EQ(run.status, 0) << run.output;
        if (output != nullptr) *output = run.output;
        return ReadPpm(dir_ + "/" + out + ".ppm");
    }

    void Check(const Model& model) {
        SCOPED_TRACE(model.name);
        const std::string file = model.name + model.ext;
        ASSERT_EQ(symlink(model.path.c_str(), (dir_ + "/" + file).c_str()), 0);
        RunResult converted = RunCommand("'" + ProgramPath("3ds2lms") + "' -i " + file, dir_);
        ASSERT_EQ(converted.status, 0) << converted.output;
        EXPECT_NE(converted.output.find(" Model bounds: <"), std::string::npos) << converted.output;
        const std::string warning =
            " Warning: 1 face of mesh \"bad\" left out: vertices or normals are not finite";
        EXPECT_EQ(converted.output.find(warning) != std::string::npos, model.damaged)
            << converted.output;
        EXPECT_EQ(ReadFile(dir_ + "/" + model.name + ".inc").find("nan"), std::string::npos);
        std::string parameters = ReadFile(dir_ + "/" + model.name + ".lms");
        ASSERT_FALSE(parameters.empty());

        // A scene without the added lights, for the ambient-only picture.
        std::string ambient = parameters;
        size_t added = ambient.find("\n[No light in the model");
        EXPECT_EQ(added != std::string::npos, !model.hasLights) << parameters;
        if (added != std::string::npos) {
            size_t include = ambient.find("\ninclude ", added);
            ASSERT_NE(include, std::string::npos);
            ambient.erase(added, include - added);
        }
        WriteFile(dir_ + "/" + model.name + "_ambient.lms", ambient);
        WriteFile(dir_ + "/" + model.name + ".txt", "{ input_name \"" + file + "\" }\n");
        WriteFile(dir_ + "/" + model.name + "_off.txt",
                  "{ input_name \"" + file + "\" default_lights \"no\" }\n");

        for (bool threeDs : {false, true}) {
            SCOPED_TRACE(threeDs ? "lumra -3ds" : "3ds2lms, lumra -i");
            std::string stem = model.name + (threeDs ? "_3ds" : "_lms");
            std::string output;
            Picture lit = Render(model.name + (threeDs ? ".txt" : ".lms"), stem, threeDs, &output);
            if (threeDs) {
                EXPECT_NE(output.find(" Model bounds: <"), std::string::npos) << output;
                EXPECT_EQ(output.find(warning) != std::string::npos, model.damaged) << output;
            }
            ASSERT_EQ(lit.width, kWidth);
            Measure m = MeasurePicture(lit);
            if (!model.hasCamera) {
                if (!model.slender) {
                    EXPECT_GE(m.coverage, 0.05);
                }
                EXPECT_LE(m.coverage, 0.95);
                EXPECT_GE(m.span, 0.5);
                EXPECT_FALSE(m.touchesEdge);
            }
            if (!model.hasLights) {
                Picture dark = Render(model.name + (threeDs ? "_off.txt" : "_ambient.lms"),
                                      stem + "_dark", threeDs);
                ASSERT_EQ(dark.width, kWidth);
                EXPECT_GT(MeanOverModel(lit, lit), 1.3 * MeanOverModel(dark, lit));
            }
        }
    }

    std::string dir_;
};

TEST_F(Framing, EveryRealModelIsInFrameAndLit) {
    std::vector<std::string> paths = AllModels3ds();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        std::string file = path.substr(path.rfind('/') + 1);
        Model model;
        model.name = "m" + file.substr(0, file.size() - 4);
        model.path = path;
        // The two CameraRollAnim files carry a camera, pyramob a camera and
        // three lights.
        model.hasCamera = file.rfind("CameraRollAnim", 0) == 0 || file == "pyramob.3DS";
        model.hasLights = file == "pyramob.3DS";
        Check(model);
    }
}

// The models of the other formats kept with the tests; the files beside each
// (.mtl, .bin) are linked with it. Those without geometry are left to the
// loader's tests.
TEST_F(Framing, EveryModelFormatIsInFrameAndLit) {
    const std::string models = SourcePath("tests/data/models");
    if (!FileExists(models + "/SOURCES.md"))
        GTEST_SKIP() << "tests/data/models is not in this tree";
    const char* const files[] = {
        "obj/spider.obj",        "obj/box.obj",
        "obj/cube_usemtl.obj",   "ply/cube.ply",
        "ply/cube_binary.ply",   "ply/cube_uv.ply",
        "stl/Spider_binary.stl", "stl/sphereWithHole.stl",
        "gltf/BoxTextured.glb",  "gltf/BoxTextured/BoxTextured.gltf",
        "fbx/box.fbx",           "fbx/phong_cube.fbx",
        "dae/sphere.dae",        "dae/tall_box_zup.dae",
        "off/tetrahedron.off",
    };
    const std::string first = dir_;
    for (const std::string file : files) {
        dir_ = MakeTempDir();
        const size_t slash = file.rfind('/'), dot = file.rfind('.');
        const std::string folder = models + "/" + file.substr(0, slash);
        RunCommand("for f in '" + folder + "'/*; do ln -s \"$f\" .; done", dir_);
        Model model;
        model.name = "m" + file.substr(slash + 1, dot - slash - 1);
        model.ext = file.substr(dot);
        model.path = models + "/" + file;
        model.hasCamera = model.hasLights = file == "dae/tall_box_zup.dae";
        Check(model);
        RunCommand("rm -rf '" + dir_ + "'");
    }
    dir_ = first;
}

TEST_F(Framing, SyntheticModelsAreInFrameAndLit) {
    for (const auto& [name, bytes] : SyntheticModels()) {
        Model model;
        model.name = name;
        model.path = dir_ + "/" + name + ".bytes";
        model.hasLights = name == "red_light";
        model.damaged = name == "damaged";
        model.slender = name == "needle";
        WriteFile(model.path, bytes);
        Check(model);
    }
}

}  // namespace
