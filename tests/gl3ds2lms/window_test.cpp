// The previewer's window driven by keys under a virtual X display.

#include <dirent.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/chunk_writer3ds.h"
#include "common/image_codecs.h"
#include "gl3ds2lms/model_bytes.h"
#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

bool HaveWindowTools() {
    return RunCommand("command -v xvfb-run && command -v xdotool").status == 0;
}

#define REQUIRE_WINDOW_TOOLS() \
    if (!HaveWindowTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed"

// A model of the repository's test data, and one that may be absent.
#define REQUIRE_MODEL(name)                       \
    const std::string model = Model3dsPath(name); \
    ASSERT_FALSE(model.empty()) << MissingModel3ds(name)
#define OPTIONAL_MODEL(name)                      \
    const std::string model = Model3dsPath(name); \
    if (model.empty()) GTEST_SKIP() << MissingModel3ds(name)

struct WindowRun {
    std::string report;  // what the driver script printed
    std::string output;  // the program's standard output
};

// Starts gl3ds2lms in `dir` on a fresh virtual display, runs the actions of
// drive_window.sh and stops everything (bounded by `timeout`).
WindowRun Drive(const std::string& dir, const std::string& args, const std::string& actions) {
    std::string command = "timeout -k 5 240 " + XvfbRun() + " -s '-screen 0 1280x1024x24' sh '" +
                          SourcePath("tests/gl3ds2lms/drive_window.sh") + "' '" + dir + "' '" +
                          ProgramPath("gl3ds2lms") + "' " + args + " -- " + actions;
    // Another virtual display starting at the same moment can take the
    // display number xvfb-run chose: try again then.
    WindowRun run;
    for (int attempt = 0; attempt < 3; attempt++) {
        run.report = RunCommand(command).output;
        run.output = ReadFile(dir + "/program.out");
        if (run.output.find(" Unable to open the OpenGL window") == std::string::npos) break;
    }
    return run;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Width and height of a capture file, read by its extension.
std::pair<unsigned, unsigned> ImageSize(const std::string& path) {
    TestImage image = ReadImage(path);
    return {static_cast<unsigned>(image.width), static_cast<unsigned>(image.height)};
}

int CountFiles(const std::string& dir, const std::string& prefix) {
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0) count++;
        closedir(d);
    }
    return count;
}

TEST(PreviewerWindow, CapturesExportsAndQuit) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("test1.3ds");
    std::string dir = MakeTempDir();
    WindowRun run =
        Drive(dir, "-i '" + model + "' -w 320 -h 240 -o view",
              "key:j key:b wait:gl3ds2lms000.bmp key:C wait:gl3ds2lms001.tga key:i "
              "wait:gl3ds2lms002.ppm key:k wait:gl3ds2lms003.jpg key:p wait:gl3ds2lms004.png "
              "key:t wait:gl3ds2lms005.tif resize:200:150 key:B wait:gl3ds2lms006.bmp "
              "key:c wait:view.lms wait:view.inc key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_FALSE(Has(run.report, "timeout")) << run.report;

    const char* files[] = {"gl3ds2lms000.bmp", "gl3ds2lms001.tga", "gl3ds2lms002.ppm",
                           "gl3ds2lms003.jpg", "gl3ds2lms004.png", "gl3ds2lms005.tif",
                           "gl3ds2lms006.bmp"};
    for (const char* name : files) {
        EXPECT_TRUE(Has(run.output, std::string(" Screen captured in ") + name + "\n")) << name;
        // The capture size stays the size the window was created with, also
        // after the window was resized by hand.
        EXPECT_EQ(ImageSize(dir + "/" + name), std::make_pair(320u, 240u)) << name;
    }
    // The model is drawn: the capture is not all background.
    std::string bmp = ReadFile(dir + "/gl3ds2lms000.bmp");
    EXPECT_NE(bmp.find_first_not_of('\0', 54), std::string::npos);

    EXPECT_TRUE(Has(run.output, " All parameters successfully dumped to: view.lms\n"));
    EXPECT_TRUE(Has(run.output, " All objects successfully dumped to: view.inc\n"));
    std::string parameters = ReadFile(dir + "/view.lms");
    // No camera in the model: the view fitted to its bounds, the same as the
    // converter's, and the added lights.
    RunCommand("'" + ProgramPath("3ds2lms") + "' -i '" + model + "' -o converted", dir);
    std::string converted = ReadFile(dir + "/converted.lms");
    size_t position = converted.find("\tposition <"), lookAt = converted.find("\tlook_at <");
    ASSERT_NE(lookAt, std::string::npos) << converted;
    std::string expected =
        "camera{position <" + converted.substr(position + 11, lookAt - position - 13) +
        "> look_at <" + converted.substr(lookAt + 10, converted.find('>', lookAt) - lookAt - 10) +
        "> up <0.000000 0.000000 1.000000> fov 40.000000}\n[\n]\n";
    EXPECT_EQ(parameters.rfind(expected, 0), 0u) << expected << "\n" << parameters;
    EXPECT_TRUE(
        Has(parameters,
            "[No light in the model: a key light and a fill light were added]\nlight{position <"))
        << parameters;
    EXPECT_TRUE(Has(parameters, "output_name \"view\"\n"));
    EXPECT_TRUE(Has(parameters, "include \"view.inc\"\n"));
    EXPECT_TRUE(Has(ReadFile(dir + "/view.inc"), "smooth_triangle {vertex <"));
    // The anti-aliased frame prints one blank per pass.
    EXPECT_TRUE(Has(run.output, "        Screen captured in gl3ds2lms000.bmp")) << run.output;
}

TEST(PreviewerWindow, TurntableKeyWritesFramesAroundTheShownView) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("test1.3ds");
    std::string dir = MakeTempDir();
    WindowRun run =
        Drive(dir, "-i '" + model + "' -w 160 -h 120 -o view",
              "key:s wait:view.lms key:r wait:view.frame0035.lms wait:view.inc key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_TRUE(
        Has(run.output, " Turntable of 36 frames: view.frame0000.lms to view.frame0035.lms\n"))
        << run.output;
    EXPECT_EQ(CountFiles(dir, "view.frame"), 36);
    // Frame 0 is the shown view; half way round the camera stands elsewhere.
    auto camera = [](const std::string& text) { return text.substr(0, text.find('}')); };
    std::string shown = camera(ReadFile(dir + "/view.lms"));
    std::string first = ReadFile(dir + "/view.frame0000.lms");
    EXPECT_EQ(camera(first), shown);
    EXPECT_NE(camera(ReadFile(dir + "/view.frame0018.lms")), shown);
    EXPECT_TRUE(Has(first, "include \"view.inc\"\n"));
    EXPECT_TRUE(Has(first, "output_name \"view.frame0000\"\n"));
    RunCommand("rm -rf '" + dir + "'");
}

TEST(PreviewerWindow, KeysChangeTheExportedView) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("CameraRollAnim.3ds");
    std::string dir = MakeTempDir();
    // The model's only camera; + twice narrows the view by two degrees, and
    // the spin (about z) reaches the file as a camera turned the other way.
    WindowRun run =
        Drive(dir, "-i '" + model + "' -w 160 -h 120 -t -d triangles",
              "key:plus key:plus key:y key:Y key:a sleep:0.3 key:a key:s wait:model.lms "
              "gone:model.inc key:Q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    std::string parameters = ReadFile(dir + "/model.lms");
    double eye[3], center[3], up[3];
    ASSERT_EQ(
        std::sscanf(parameters.c_str(),
                    "camera{position <%lf %lf %lf> look_at <%lf %lf %lf> up <%lf %lf %lf>", &eye[0],
                    &eye[1], &eye[2], &center[0], &center[1], &center[2], &up[0], &up[1], &up[2]),
        9)
        << parameters;
    EXPECT_NEAR(std::hypot(eye[0], eye[1]), std::hypot(-153.077103, 3.272005), 1e-5);
    EXPECT_NEAR(eye[2], 22.777624, 1e-6);
    EXPECT_NEAR(std::hypot(center[0], center[1]), std::hypot(-37.227905, -0.220475), 1e-5);
    EXPECT_NEAR(up[2], 1, 1e-6);
    // 53.3333 mm is 37.689970 degrees in the previewer; + twice takes 2 off.
    EXPECT_TRUE(Has(parameters, "fov 35.689970}\n[\n")) << parameters;
    EXPECT_TRUE(Has(parameters, "[\ncamera{position <-153.07")) << parameters;
    EXPECT_FALSE(Has(run.report, "present:model.inc"));
    EXPECT_TRUE(Has(run.output,
                    "    Number of cameras:\t\t1\n    Number of lights:\t\t0\n"
                    "    Number of materials:\t0\n    Number of objects:\t\t2\n"));
    EXPECT_FALSE(Has(run.output, "Computing normals"));  // -t loads no normals
}

TEST(PreviewerWindow, FullScreenAndBack) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("RotatingCube.3DS");
    std::string dir = MakeTempDir();
    // n before any f keeps the window and capture size; f reads the window
    // size at once (the full-screen request completes later), so the second
    // f saves it and n goes back to it.
    WindowRun run =
        Drive(dir, "-i '" + model + "' -w 320 -h 240",
              "key:n sleep:0.3 key:b wait:gl3ds2lms000.bmp key:f sleep:0.5 key:f sleep:0.5 key:b "
              "wait:gl3ds2lms001.bmp key:n sleep:0.5 key:b wait:gl3ds2lms002.bmp key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_EQ(ImageSize(dir + "/gl3ds2lms000.bmp"), std::make_pair(320u, 240u));
    EXPECT_EQ(ImageSize(dir + "/gl3ds2lms001.bmp"), std::make_pair(1280u, 1024u));
    EXPECT_EQ(ImageSize(dir + "/gl3ds2lms002.bmp"), std::make_pair(320u, 240u));
}

TEST(PreviewerWindow, RotationCaptureStopsAfter360Frames) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("RotatingCube.3DS");
    std::string dir = MakeTempDir();
    WindowRun run =
        Drive(dir, "-i '" + model + "' -w 48 -h 36",
              "key:d wait:3dsload359.png sleep:0.5 key:d key:p wait:gl3ds2lms360.png key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_FALSE(Has(run.report, "timeout")) << run.report;
    EXPECT_EQ(CountFiles(dir, "3dsload"), 360);
    EXPECT_TRUE(Has(run.output, " Screen captured in 3dsload000.png\n"));
    EXPECT_FALSE(FileExists(dir + "/3dsload360.png"));
    EXPECT_EQ(ImageSize(dir + "/3dsload123.png"), std::make_pair(48u, 36u));
}

// A 2 x 2 TGA picture, every pixel the colour (64, 64, 64) stored at
// `depth` bits.
std::string TgaFile(int depth, int descriptor) {
    std::string data(18, '\0');
    data[2] = 2;
    data[12] = 2;
    data[14] = 2;
    data[16] = char(depth);
    data[17] = char(descriptor);
    data += std::string(size_t(2 * 2 * depth / 8), '\x40');
    return data;
}

// Texture maps of any picture format are drawn; one that is missing or
// cannot be read is a warning, and the model is shown in its colours.
TEST(PreviewerWindow, Textures) {
    REQUIRE_WINDOW_TOOLS();
    REQUIRE_MODEL("cube_with_diffuse_texture.3DS");  // its map is TEST.PNG
    const std::string notDrawn = " Warning: the texture TEST.PNG of material ";
    struct Case {
        std::string texture;  // empty: no file
        std::string expected;
    } cases[] = {
        {"", "was not found next to cube.3ds; "},
        {TgaFile(24, 0).substr(0, 25), "cannot be read: the file is shorter than its header says"},
        {TgaFile(32, 0), ""},
        {TgaFile(24, 32), ""},
    };
    for (const Case& c : cases) {
        std::string dir = MakeTempDir();
        RunCommand("cp '" + model + "' cube.3ds", dir);
        if (!c.texture.empty()) WriteFile(dir + "/test.png", c.texture);  // any case matches
        WindowRun run = Drive(dir, "-x -i cube.3ds -w 64 -h 48 -d triangles",
                              "key:p wait:gl3ds2lms000.png key:q exit");
        EXPECT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
        EXPECT_TRUE(Has(run.output, " Screen captured in gl3ds2lms000.png\n")) << run.output;
        if (c.expected.empty()) {
            EXPECT_FALSE(Has(run.output, "Warning")) << run.output;
        } else {
            EXPECT_TRUE(Has(run.output, notDrawn)) << run.output;
            EXPECT_TRUE(Has(run.output, c.expected)) << run.output;
        }
    }
}

// One object whose two faces lie in two material groups: the window draws
// each face in its own material's colour, and the export switches the
// surface between them.
TEST(PreviewerWindow, EachFaceInItsGroupsMaterial) {
    REQUIRE_WINDOW_TOOLS();
    using namespace test3ds;
    auto material = [](const std::string& name, unsigned r, unsigned g, unsigned b) {
        return Material({MaterialName(name), Diffuse({Color24(r, g, b)})});
    };
    std::string dir = MakeTempDir();
    WriteFile(dir + "/two.3ds",
              File({material("red", 255, 0, 0), material("green", 0, 255, 0),
                    Object("square",
                           {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                                     Faces({0, 1, 2, 0, 2, 3},
                                           {FaceGroup("red", {0}), FaceGroup("green", {1})})})})}));
    WindowRun run = Drive(dir, "-i two.3ds -w 160 -h 120 -d triangles -o two",
                          "key:i wait:gl3ds2lms000.ppm key:c wait:two.inc key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    TestImage image = ReadImage(dir + "/gl3ds2lms000.ppm");
    int red = 0, green = 0;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        int r = image.pixels[i], g = image.pixels[i + 1], b = image.pixels[i + 2];
        if (r > 40 && g < 10 && b < 10) red++;
        if (g > 40 && r < 10 && b < 10) green++;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    std::string objects = ReadFile(dir + "/two.inc");
    EXPECT_EQ(objects.find("surface{color 1.000000 0.000000 0.000000"), 0u) << objects;
    EXPECT_TRUE(Has(objects, "}\nsurface{color 0.000000 1.000000 0.000000")) << objects;
}

// A cube of side 2 around the origin whose six sides each carry the whole
// texture, uv 0..1: x, y, z and u, v per corner, four corners per side.
std::vector<float> CubeCorners() {
    std::vector<float> corners;
    for (int axis = 0; axis < 3; axis++) {
        for (float side : {-1.0f, 1.0f}) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& uv : square) {
                float p[3];
                p[axis] = side;
                p[a] = uv[0] * 2 - 1;
                p[b] = uv[1] * 2 - 1;
                corners.insert(corners.end(), {p[0], p[1], p[2], uv[0], uv[1]});
            }
        }
    }
    return corners;
}

// Mean colour over the pixels that are not the black background, and how
// many there are.
struct ModelMean {
    double rgb[3] = {0, 0, 0};
    int pixels = 0;
};
ModelMean MeanOverModel(const TestImage& image) {
    ModelMean mean;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        const unsigned char* p = &image.pixels[i];
        if (std::max({p[0], p[1], p[2]}) <= 8) continue;
        for (int k = 0; k < 3; k++) mean.rgb[k] += p[k];
        mean.pixels++;
    }
    for (double& channel : mean.rgb) channel /= std::max(mean.pixels, 1);
    return mean;
}

// The window predicts the render: a textured cube seen in the window and
// rendered by lumra from the view the window exports has the same mean
// colour, lit by the added key and fill lights and by a light of its own.
TEST(PreviewerWindow, PreviewPredictsTheRender) {
    REQUIRE_WINDOW_TOOLS();
    namespace t = test3ds;
    const std::vector<float> corners = CubeCorners();
    std::vector<float> xyz, uv;
    std::vector<unsigned> faces;
    for (size_t c = 0; c < corners.size(); c += 5) {
        xyz.insert(xyz.end(), corners.begin() + long(c), corners.begin() + long(c) + 3);
        uv.insert(uv.end(), corners.begin() + long(c) + 3, corners.begin() + long(c) + 5);
    }
    for (unsigned side = 0; side < 6; side++) {
        const unsigned k = 4 * side;
        faces.insert(faces.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
    // The objects file lumra renders: the same cube with its uv and the
    // surface the model's material maps to (weights 0.5 and 0.75).
    std::string objects =
        "surface{color 0.901961 0.862745 0.784314 ambient 0.5 diffuse 0.75 texture "
        "\"checker.png\"}\n";
    char corner[160];
    for (size_t f = 0; f < faces.size(); f += 3) {
        objects += "triangle {";
        for (size_t k = 0; k < 3; k++) {
            const float* c = &corners[5 * faces[f + k]];
            std::snprintf(corner, sizeof corner, " vertex <%g %g %g> uv %g %g", c[0], c[1], c[2],
                          c[3], c[4]);
            objects += corner;
        }
        objects += " }\n";
    }
    // A checker of 4 x 4 squares in two colours far from the material's.
    std::vector<unsigned char> texture;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            texture.insert(texture.end(), (x + y) % 2 == 0
                                              ? std::initializer_list<unsigned char>{255, 140, 0}
                                              : std::initializer_list<unsigned char>{30, 90, 255});

    struct Case {
        const char* name;
        std::vector<t::Chunk> lights;
    } cases[] = {
        {"added lights", {}},
        {"a light of the model",
         {t::Object("lamp", {t::Light(5, -3, 4, {t::ColorFloat(0.7f, 0.7f, 0.7f)})})}},
    };
    for (Case& c : cases) {
        std::string dir = MakeTempDir();
        std::FILE* file = std::fopen((dir + "/checker.png").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(FinishPngImage(StartPngImage(file, 4, 4), texture.data(), RowOrder::TopFirst));
        std::fclose(file);
        std::vector<t::Chunk> chunks = {
            t::Material({t::MaterialName("skin"), t::Diffuse({t::Color24(230, 220, 200)}),
                         t::TextureMap("CHECKER.PNG")}),
            t::Object("cube",
                      {t::TriMesh({t::Vertices(xyz), t::TexCoords(uv),
                                   t::Faces(faces, {t::FaceGroup("skin", {0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                                          9, 10, 11})})})})};
        for (t::Chunk& light : c.lights) chunks.push_back(light);
        WriteFile(dir + "/cube.3ds", t::File(chunks));
        WindowRun run =
            Drive(dir, "-x -i cube.3ds -w 160 -h 120 -d triangles -o view",
                  "sleep:0.3 key:i wait:gl3ds2lms000.ppm key:s wait:view.lms key:q exit");
        ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
        ASSERT_FALSE(Has(run.output, "Warning")) << run.output;
        WriteFile(dir + "/view.inc", objects);
        RunResult render = RunCommand(
            "'" + ProgramPath("lumra") + "' -i view.lms -r 160 120 -ppm -aan -o render", dir);
        ASSERT_EQ(render.status, 0) << render.output;

        const ModelMean preview = MeanOverModel(ReadImage(dir + "/gl3ds2lms000.ppm"));
        const ModelMean rendered = MeanOverModel(ReadImage(dir + "/render.ppm"));
        // The same view frames the cube alike: its pixel counts differ only
        // along the edges.
        EXPECT_NEAR(preview.pixels, rendered.pixels, rendered.pixels * 0.05) << c.name;
        // OpenGL lights each corner and blends between them where lumra
        // lights every pixel, filters the texture through mipmaps and rounds
        // the lit colour before the texel multiplies it; on flat sides that
        // moves the mean by about one level of 255 (measured: 0.5 to 0.6).
        // 12 levels leave room for other OpenGL drivers and still fail a
        // preview lit otherwise: with OpenGL's default light, as before,
        // this cube came out 24 to 44 levels off and test1.3ds 117 levels
        // brighter than its render (218 against 101).
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(preview.rgb[k], rendered.rgb[k], 12) << c.name << " channel " << k;
    }
}

TEST(PreviewerWindow, ModelThatDoesNotLoad) {
    REQUIRE_WINDOW_TOOLS();
    std::string dir = MakeTempDir();
    WindowRun run = Drive(dir, "-i missing.3ds", "key:q exit");
    EXPECT_TRUE(Has(run.report, "exit=1")) << run.report;
    EXPECT_TRUE(Has(run.output, " Unable to find the file: missing.3ds!\n")) << run.output;
    EXPECT_FALSE(Has(run.output, "Scene statistics"));
}

// A window asked for far beyond the screen is made the screen's size, and a
// model nested 60,000 chunks deep is shown up to the reader's nesting limit.
TEST(PreviewerWindow, HugeWindowAndDeeplyNestedModel) {
    REQUIRE_WINDOW_TOOLS();
    namespace t = test3ds;
    std::string dir = MakeTempDir();
    t::Chunk triangle = t::Object(
        "first", {t::TriMesh({t::Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), t::Faces({0, 1, 2})})});
    WriteFile(
        dir + "/deep.3ds",
        t::File({triangle, t::Chunk(0x4000, t::Str("deep") + t::NestedBytes(0x4100, 60000))}));
    WindowRun run =
        Drive(dir, "-i deep.3ds -w 32767 -h 32767", "key:b wait:gl3ds2lms000.bmp key:q exit");
    ASSERT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_TRUE(Has(run.output,
                    " The window size 32767 x 32767 is larger than the screen (1280 x 1024): "
                    "using 1280 x 1024\n"))
        << run.output;
    EXPECT_TRUE(Has(run.output,
                    " Warning: deep.3ds nests its chunks more than 64 deep; the rest "
                    "of it was ignored\n"))
        << run.output;
    EXPECT_EQ(ImageSize(dir + "/gl3ds2lms000.bmp"), std::make_pair(1280u, 1024u));
}

// An export that could not be written makes the quit key end with 1, so a
// script sees that the session lost a file.
TEST(PreviewerWindow, QuitAfterAFailedExportEndsWithOne) {
    REQUIRE_WINDOW_TOOLS();
    std::string dir = MakeTempDir();
    WriteFile(dir + "/box.3ds", Model3dsFile(TriangleObject("Box")));
    WindowRun run =
        Drive(dir, "-i box.3ds -w 64 -h 48 -o nofolder/view", "key:c sleep:0.5 key:q exit");
    EXPECT_TRUE(Has(run.report, "exit=1")) << run.report << run.output;
    EXPECT_TRUE(Has(run.output, " There was an error when opening the file: nofolder/view.lms\n"))
        << run.output;
}

TEST(PreviewerWindow, NineModelLights) {
    REQUIRE_WINDOW_TOOLS();
    std::string dir = MakeTempDir();
    std::string objects = TriangleObject("Box");
    for (int i = 0; i < 9; i++)
        objects += LightObject("Light" + std::to_string(i), float(i), i == 3);
    WriteFile(dir + "/lights.3ds", Model3dsFile(objects));
    WindowRun run =
        Drive(dir, "-l -i lights.3ds -w 64 -h 48", "key:p wait:gl3ds2lms000.png key:q exit");
    EXPECT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_TRUE(Has(run.output, "    Number of lights:\t\t9\n"));
    EXPECT_TRUE(Has(run.output, " Only the first 8 of the 9 lights are used in OpenGL.\n"))
        << run.output;
    EXPECT_TRUE(Has(run.output, " Screen captured in gl3ds2lms000.png\n"));
}

TEST(PreviewerWindow, ModelLightsAndMouse) {
    REQUIRE_WINDOW_TOOLS();
    OPTIONAL_MODEL("pyramob.3DS");  // two omni lights and a spot
    std::string dir = MakeTempDir();
    WindowRun run =
        Drive(dir, "-l -i '" + model + "' -w 160 -h 120 -d points",
              "key:less key:greater key:y key:i wait:gl3ds2lms000.ppm drag:40:40:70:55 key:i "
              "wait:gl3ds2lms001.ppm key:q exit");
    EXPECT_TRUE(Has(run.report, "exit=0")) << run.report << run.output;
    EXPECT_TRUE(Has(run.output, "    Number of lights:\t\t3\n"));
    // The drag turned the model.
    std::string before = ReadFile(dir + "/gl3ds2lms000.ppm"),
                after = ReadFile(dir + "/gl3ds2lms001.ppm");
    EXPECT_EQ(before.size(), after.size());
    EXPECT_NE(before, after);
}

}  // namespace
