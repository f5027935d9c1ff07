// Whole renders through the built lumra, read back from PPM files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

using Image = TestImage;

Image ReadPpm(const std::string& path) { return ReadImage(path); }

int Byte(double c) { return static_cast<int>(c * 255); }

const char* kCameraAndSurface =
    "camera { position <0 0 1> look_at <0 1 1> up <0 0 1> }\n"
    "surface { }\n";

// Writes `scene` to a fresh folder, renders it as PPM with `options` and reads
// the image back. The console output goes to `run` when given.
Image Render(const std::string& scene, const std::string& options, RunResult* run = nullptr) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", scene);
    RunResult r =
        RunCommand(ProgramPath("lumra") + " -i scene.lms -o picture -ppm " + options, dir);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    if (run != nullptr) *run = r;
    Image image = ReadPpm(dir + "/picture.ppm");
    std::remove((dir + "/picture.ppm").c_str());
    std::remove((dir + "/scene.lms").c_str());
    std::remove(dir.c_str());
    return image;
}

// The camera looks along +y from one unit above the floor plane z = 0, so
// the upper half of the picture is background and the lower half floor. No
// light: the floor is ambient x color everywhere.
const std::string kHorizonScene = std::string(kCameraAndSurface) +
                                  "settings { background 0.2 0.4 0.6 output_type \"ppm\" "
                                  "output_name \"picture\" }\n"
                                  "surface { color 1 0.5 0.25 ambient 1 }\n"
                                  "plane { normal <0 0 1> distance 0 }\n";

TEST(Render, AmbientOnlySceneGivesKnownPixelsInEveryMode) {
    const int background[3] = {Byte(0.2), Byte(0.4), Byte(0.6)};
    const int floor[3] = {Byte(1.0), Byte(0.5), Byte(0.25)};
    int mixed[3];  // two background and two floor samples
    for (int c = 0; c < 3; ++c) mixed[c] = (2 * background[c] + 2 * floor[c]) / 4;
    struct Mode {
        const char* options;
        int mixedRow;  // the row that straddles the horizon, or -1
    };
    // 40 x 30: the horizon lies on the line y = 15. Pixel centres of rows
    // 15 and below see the floor. Quick mixes row 15 with the samples of row
    // 14; adaptive corners on the horizon itself look along the floor and
    // miss it, so its row 15 mixes too (a large aa_distance keeps it from
    // subdividing).
    const Mode modes[] = {{"-aan", -1}, {"-aaq", 15}, {"-aaa 1000", 15}};
    for (const Mode& mode : modes) {
        for (const char* threads : {"-t 2", "-t 8"}) {
            Image image =
                Render(kHorizonScene, std::string("-r 40 30 ") + threads + " " + mode.options);
            ASSERT_EQ(image.width, 40) << mode.options;
            ASSERT_EQ(image.height, 30);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    const int* expected =
                        y == mode.mixedRow ? mixed : (y < 15 ? background : floor);
                    const unsigned char* p = image.Pixel(x, y);
                    ASSERT_TRUE(p[0] == expected[0] && p[1] == expected[1] && p[2] == expected[2])
                        << mode.options << " " << threads << " pixel " << x << "," << y << " is "
                        << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
                }
        }
    }
}

TEST(Render, ColorsOutsideZeroToOneSaturate) {
    const std::string scene = std::string(kCameraAndSurface) +
                              "settings { background 1.5 0.5 -0.2 output_type \"ppm\" "
                              "output_name \"picture\" }\n";
    for (const char* mode : {"-aan", "-aaq", "-aaa 10", "-aaa 10 -j", "-aaq -j"}) {
        Image image = Render(scene, std::string("-r 8 6 ") + mode);
        ASSERT_EQ(image.pixels.size(), 8u * 6u * 3u) << mode;
        for (size_t k = 0; k < image.pixels.size(); k += 3) {
            ASSERT_EQ(image.pixels[k], 255) << mode;
            ASSERT_EQ(image.pixels[k + 1], 127) << mode;
            ASSERT_EQ(image.pixels[k + 2], 0) << mode;
        }
    }
}

// Spheres, a plane, a cone, sharp shadows from point and spot lights,
// reflection and refraction, but nothing random.
const std::string kDeterministicScene =
    "camera { position <3 -7 3> look_at <0 0 0.8> up <0 0 1> }\n"
    "settings { background 0.3 0.5 0.8 output_type \"ppm\" output_name \"picture\" }\n"
    "light { position <-4 -5 8> color 1 1 1 attenuation_type \"none\" }\n"
    "light { light_type \"spot\" position <3 -2 6> target <0 0 0> color 30 30 20 }\n"
    "surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 reflection 0.2 }\n"
    "plane { normal <0 0 1> distance 0 }\n"
    "surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40 "
    "reflection 0.3 }\n"
    "sphere { center <-1 0.5 1> radius 1 }\n"
    "surface { color 0.9 1 0.9 ambient 0 diffuse 0.05 refraction 0.9 refraction_index 1.5 }\n"
    "sphere { center <1.2 -0.8 0.7> radius 0.7 }\n"
    "surface { color 0.2 0.4 0.9 ambient 0.1 diffuse 0.8 }\n"
    "cone { base <1.5 1.5 0> cap <1.5 1.5 2> base_radius 0.8 cap_radius 0 }\n";

TEST(Render, ThreadCountDoesNotChangeTheImage) {
    // 50 rows: 8 threads get bands of 6 and 7 rows.
    for (const char* mode : {"-aan", "-aaq", "-aaa 16"}) {
        Image two = Render(kDeterministicScene, std::string("-r 64 50 -t 2 ") + mode);
        ASSERT_EQ(two.pixels.size(), 64u * 50u * 3u) << mode;
        for (const char* threads : {"-t 4", "-t 8"}) {
            Image other =
                Render(kDeterministicScene, std::string("-r 64 50 ") + threads + " " + mode);
            EXPECT_TRUE(other.pixels == two.pixels) << mode << " " << threads;
        }
    }
}

TEST(Render, JitterRepeatsForTheSameThreadCount) {
    for (const char* mode : {"-aan", "-aaq", "-aaa 16"}) {
        std::string options = std::string("-r 48 36 -t 4 -j ") + mode;
        Image first = Render(kDeterministicScene, options);
        Image second = Render(kDeterministicScene, options);
        Image still = Render(kDeterministicScene, std::string("-r 48 36 -t 4 ") + mode);
        ASSERT_EQ(first.pixels.size(), 48u * 36u * 3u) << mode;
        EXPECT_TRUE(first.pixels == second.pixels) << mode;
        EXPECT_FALSE(first.pixels == still.pixels) << mode << ": jitter changed nothing";
    }
}

// A sphere straight ahead of the camera, lit by its ambient term alone, on
// black; `camera` adds to the camera block.
std::string SphereScene(const std::string& camera) {
    return "camera { position <0 -10 0> look_at <0 0 0> up <0 0 1> " + camera +
           " }\n"
           "settings { background 0 0 0 }\n"
           "surface { color 1 1 1 ambient 1 }\n"
           "sphere { center <0 0 0> radius 1.5 }\n";
}

// Width and height of the box of the lit pixels.
std::pair<int, int> LitBox(const Image& image) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.Pixel(x, y)[0] > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {right - left + 1, bottom - top + 1};
}

// A camera without `ratio` gives the picture square pixels whatever its
// shape, except that a 4:3 picture keeps the ratio 4/3 it always had.
TEST(PictureShape, SpheresStayRoundInAnyShape) {
    for (const char* size : {"-r 320 120", "-r 120 320", "-w 400 -h 200"}) {
        RunResult run;
        Image image = Render(SphereScene(""), size, &run);
        auto [width, height] = LitBox(image);
        EXPECT_GT(width, 20) << size;
        EXPECT_LE(std::abs(width - height), 1) << size << ": " << width << " x " << height;
        EXPECT_EQ(run.output.find("camera ratio"), std::string::npos) << run.output;
    }
    // 4:3: exactly the picture of ratio 4/3 (slightly taller than wide).
    Image fitted = Render(SphereScene(""), "-r 160 120");
    Image given = Render(SphereScene("ratio 1.3333333333333333"), "-r 160 120");
    EXPECT_TRUE(fitted.pixels == given.pixels);
    auto [width, height] = LitBox(fitted);
    EXPECT_GT(height, width);
}

// A ratio the scene gives is kept; far from square pixels it is kept with
// one warning naming the ratio that would make them square.
TEST(PictureShape, GivenRatioIsKeptWithOneWarningWhenFarFromSquare) {
    RunResult run;
    Image wide = Render(SphereScene("ratio 1.3333"), "-r 320 120", &run);
    auto [width, height] = LitBox(wide);
    EXPECT_GT(width, height * 3 / 2);  // an ellipse, as asked for
    const std::string warning =
        "\n Warning: camera ratio 1.3333 makes the pixels of this 320 x 120 picture 49% narrower "
        "than high, so circles come out as ellipses; ratio 2.5484 makes them square.\n";
    const size_t at = run.output.find(warning);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("camera ratio", at + 12), std::string::npos) << run.output;
    // Within 5 % of square: silent.
    for (const char* ratio : {"ratio 2.5484", "ratio 2.45"}) {
        Render(SphereScene(ratio), "-r 320 120", &run);
        EXPECT_EQ(run.output.find("camera ratio"), std::string::npos) << ratio << run.output;
    }
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Renders rows first..end-1 of `scene` with -rows in `dir` and reads the
// strip back from its file, which names the rows.
Image RenderStrip(const std::string& dir, int first, int end, const std::string& options) {
    RunResult r = RunCommand(ProgramPath("lumra") + " -i scene.lms -o picture -ppm " + options +
                                 " -rows " + std::to_string(first) + " " + std::to_string(end),
                             dir);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    char name[64];
    std::snprintf(name, sizeof name, "/picture.rows%04d-%04d.ppm", first, end);
    Image strip = ReadPpm(dir + name);
    std::remove((dir + name).c_str());
    return strip;
}

TEST(Strips, StackedStripsEqualTheWholePictureInEveryMode) {
    // 64 x 50, not 4:3: the camera's ratio follows the whole picture's
    // shape, not the strip's, or the strips would not stack. 50 rows; splits with one-row strips,
    // uneven strips and strips thinner than their thread bands, so strip edges fall inside and
    // between bands.
    const std::vector<std::vector<int>> splits = {
        {0, 25, 50}, {0, 1, 2, 49, 50}, {0, 13, 25, 37, 50}, {0, 7, 8, 31, 50}};
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", kDeterministicScene);
    for (const char* mode : {"-aan", "-aaq", "-aaa 16", "-aaa 1"}) {
        Image whole = Render(kDeterministicScene, std::string("-r 64 50 -t 4 ") + mode);
        ASSERT_EQ(whole.pixels.size(), 64u * 50u * 3u) << mode;
        for (size_t s = 0; s < splits.size(); ++s) {
            std::vector<unsigned char> stacked;
            for (size_t k = 0; k + 1 < splits[s].size(); ++k) {
                const char* threads = k % 2 == 0 ? " -t 8 " : " -t 2 ";
                Image strip = RenderStrip(dir, splits[s][k], splits[s][k + 1],
                                          std::string("-r 64 50") + threads + mode);
                ASSERT_EQ(strip.width, 64) << mode;
                ASSERT_EQ(strip.height, splits[s][k + 1] - splits[s][k]) << mode;
                stacked.insert(stacked.end(), strip.pixels.begin(), strip.pixels.end());
            }
            EXPECT_TRUE(stacked == whole.pixels) << mode << " split " << s;
        }
    }
    std::remove((dir + "/scene.lms").c_str());
    std::remove(dir.c_str());
}

// Every kind of random draw: a lens (depth of field), a soft shadow and a
// fuzzy reflecting floor; the options add jitter and anti-aliasing.
const std::string kStochasticScene =
    "camera { position <3 -7 3> look_at <0 0 0.8> up <0 0 1> aperture 0.08 "
    "focal_point <-1 0.5 1> camera_samples 3 }\n"
    "settings { background 0.3 0.5 0.8 output_type \"ppm\" output_name \"picture\" }\n"
    "light { position <-4 -5 8> color 1 1 1 attenuation_type \"none\" shadow_type \"smooth\" "
    "radius 1.5 samples 4 }\n"
    "surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 reflection 0.3 reflection_type "
    "\"fuzzy\" reflection_radius 0.4 reflection_samples 3 }\n"
    "plane { normal <0 0 1> distance 0 }\n"
    "surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40 "
    "reflection 0.3 }\n"
    "sphere { center <-1 0.5 1> radius 1 }\n"
    "surface { color 0.2 0.4 0.9 ambient 0.1 diffuse 0.8 }\n"
    "cone { base <1.5 1.5 0> cap <1.5 1.5 2> base_radius 0.8 cap_radius 0 }\n";

const char* const kStochasticModes[] = {"-aan", "-aan -j", "-aaq -j", "-aaa 16 -j", "-aaa 1"};

// The fast engine keys each sample's random numbers by its place in the
// picture and hands rows out as threads free up: the noise is the same
// whoever renders which row, and strips stack to the whole picture.
TEST(FastEngine, NoisyPicturesDoNotDependOnThreadsOrStrips) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", kStochasticScene);
    const std::vector<int> split = {0, 7, 8, 31, 50};
    for (const char* mode : kStochasticModes) {
        const std::string options = std::string("-r 64 50 -engine fast ") + mode;
        Image one = Render(kStochasticScene, options + " -t 1");
        ASSERT_EQ(one.pixels.size(), 64u * 50u * 3u) << mode;
        for (const char* threads : {" -t 2", " -t 8"})
            EXPECT_TRUE(Render(kStochasticScene, options + threads).pixels == one.pixels)
                << mode << threads;
        std::vector<unsigned char> stacked;
        for (size_t k = 0; k + 1 < split.size(); ++k) {
            const char* threads = k % 2 == 0 ? " -t 8" : " -t 3";
            Image strip = RenderStrip(dir, split[k], split[k + 1], options + threads);
            stacked.insert(stacked.end(), strip.pixels.begin(), strip.pixels.end());
        }
        EXPECT_TRUE(stacked == one.pixels) << mode;
    }
    std::remove((dir + "/scene.lms").c_str());
    std::remove(dir.c_str());
}

// Other random numbers, the same distribution: the mean color of each
// channel is the exact engine's within 0.5 %.
TEST(FastEngine, NoisyPicturesMatchTheExactEngineOnAverage) {
    auto means = [](const Image& image) {
        std::vector<double> sum(3, 0.0);
        for (size_t k = 0; k < image.pixels.size(); ++k) sum[k % 3] += image.pixels[k];
        return sum;
    };
    for (const char* mode : kStochasticModes) {
        const std::string options = std::string("-r 160 120 -t 2 ") + mode;
        const std::vector<double> exact = means(Render(kStochasticScene, options));
        const std::vector<double> fast = means(Render(kStochasticScene, options + " -engine fast"));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(fast[c], exact[c], 0.005 * exact[c]) << mode << " channel " << c;
    }
}

// LUMRA_ROW_TIMES names a file of "row seconds" lines, one per row of the
// run, in either engine; LUMRA_RENDER_TIME one of the render's seconds, to
// the nanosecond, and the rays it traced (a primary ray per pixel at least).
TEST(FastEngine, RowTimesCoverEveryRowOfTheRun) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", kDeterministicScene);
    for (const char* engine : {"exact", "fast"}) {
        RunResult r = RunCommand("LUMRA_ROW_TIMES=times.txt LUMRA_RENDER_TIME=render.txt " +
                                     ProgramPath("lumra") +
                                     " -i scene.lms -o picture -ppm -r 40 30 -aaq -t 3"
                                     " -rows 4 16 -engine " +
                                     engine,
                                 dir);
        ASSERT_EQ(r.status, 0) << r.output << r.errors;
        const std::string times = ReadFile(dir + "/times.txt");
        std::regex line("(\\d+) (\\d+\\.\\d{9})\n");
        int row = 4;
        for (auto it = std::sregex_iterator(times.begin(), times.end(), line);
             it != std::sregex_iterator(); ++it, ++row)
            EXPECT_EQ(std::stoi((*it)[1]), row) << engine;
        EXPECT_EQ(row, 16) << engine << "\n" << times;
        const std::string render = ReadFile(dir + "/render.txt");
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(render, fields, std::regex("0\\.\\d{9} (\\d+)\n")))
            << engine << render;
        EXPECT_GE(std::stoll(fields[1]), 40 * 12) << engine;
    }
    RunCommand("rm -f times.txt render.txt picture.rows0004-0016.ppm scene.lms", dir);
    std::remove(dir.c_str());
}

TEST(Strips, NameFormatAndRowRange) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", kDeterministicScene);
    const std::string lumra = ProgramPath("lumra") + " -i scene.lms -o picture -r 32 20 ";
    // The strip has the chosen format and a name that says which rows it holds;
    // a jittered strip is valid too, only its noise differs from a whole run.
    RunResult png = RunCommand(lumra + "-png -rows 5 12", dir);
    EXPECT_EQ(png.status, 0) << png.output;
    EXPECT_NE(png.output.find("picture.rows0005-0012.png"), std::string::npos) << png.output;
    EXPECT_NE(png.output.find("Resolution:   32 x 7"), std::string::npos) << png.output;
    EXPECT_EQ(ReadFile(dir + "/picture.rows0005-0012.png").compare(1, 3, "PNG"), 0);
    Image jittered = RenderStrip(dir, 19, 20, "-r 32 20 -aaa 8 -j");
    EXPECT_EQ(jittered.height, 1);
    EXPECT_EQ(jittered.pixels.size(), 32u * 3u);

    for (const char* rows :
         {"-rows 12 5", "-rows 3 3", "-rows -1 4", "-rows 0 21", "-rows 20 21"}) {
        RunResult r = RunCommand(lumra + "-ppm " + rows, dir);
        EXPECT_EQ(r.status, 255) << rows;
        EXPECT_NE(r.output.find(" are not a strip of the picture's 20 rows."), std::string::npos)
            << rows << r.output;
    }
    RunResult missing = RunCommand(lumra + "-ppm -rows 4", dir);
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.output.find(" Usage: lumra"), std::string::npos);
    RunCommand("rm -f picture.rows0005-0012.png scene.lms", dir);
    std::remove(dir.c_str());
}

const std::string kMark =
    "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92";

TEST(Render, ConsoleShowsThreadsScaleMarksAndTime) {
    const std::string processors = " Multi-threaded version of LUMRA running.\n " +
                                   std::to_string(std::thread::hardware_concurrency()) +
                                   " processor(s) are present on this machine.\n\n";
    const std::string shortScale =
        "\n 0%------------------------------------------------------100%\n ";
    const std::string longScale =
        "\n 0%------------------------------------------------------------100%\n ";
    struct Case {
        int height;
        int threads;
        const std::string* scale;
        int marks;
        const char* options;
    };
    // The fast engine's rows come in any order: the same lines and marks.
    const Case cases[] = {
        {240, 8, &shortScale, 10, ""},
        {245, 2, &longScale, 11, ""},
        {250, 4, &shortScale, 10, ""},
        {245, 8, &longScale, 11, " -engine fast"},
        {250, 3, &shortScale, 10, " -engine fast -aaa 8"},
    };
    for (const Case& c : cases) {
        RunResult run;
        Render(kHorizonScene,
               "-r 4 " + std::to_string(c.height) + " -t " + std::to_string(c.threads) + c.options,
               &run);
        const std::string& out = run.output;
        size_t start = out.find(processors);
        ASSERT_NE(start, std::string::npos) << out;
        std::string running = " Running " + std::to_string(c.threads) + " threads\n";
        // A height that the threads do not divide is no fault: no warning.
        std::string expectedStart = processors + running;
        EXPECT_EQ(out.compare(start, expectedStart.size(), expectedStart), 0) << out;
        size_t scale = out.find(*c.scale, start);
        ASSERT_NE(scale, std::string::npos) << out;
        EXPECT_NE(out.find(" Rendering to: picture.ppm", start), std::string::npos);
        EXPECT_LT(out.find(" Rendering to: picture.ppm", start), scale);
        std::smatch time;
        std::string tail = out.substr(scale + c.scale->size());
        ASSERT_TRUE(std::regex_search(
            tail, time, std::regex("\n\n Rendering time: +[0-9]+\\.[0-9]{2} second\\(s\\)\n")))
            << tail;
        std::string marks = tail.substr(0, time.position(0));
        EXPECT_EQ(CountOf(marks, kMark), c.marks) << "height " << c.height;
        EXPECT_EQ(marks.size(), kMark.size() * c.marks) << "height " << c.height;
    }
}

TEST(Render, ShowcaseUsesEveryKindOfPrimitive) {
    std::string dir = MakeTempDir();
    RunResult r = RunCommand(ProgramPath("lumra") + " -i " + SourcePath("examples/showcase.lms") +
                                 " -o picture -ppm -r 80 60",
                             dir);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* kind : {"sphere(s)", "ring(s)", "plane(s)", "cone(s)", "cylinder(s)",
                             "disc(s)", "polygon(s)", "triangle(s)", "patch(es)", "light(s)"}) {
        std::smatch count;
        std::regex line(std::string(" Number of ") +
                        std::regex_replace(kind, std::regex("[()]"), "\\$&") + ":\t\t([0-9]+)\n");
        ASSERT_TRUE(std::regex_search(r.output, count, line)) << kind << "\n" << r.output;
        EXPECT_GT(std::stoi(count[1]), 0) << kind;
    }
    Image image = ReadPpm(dir + "/picture.ppm");
    ASSERT_EQ(image.width, 80);
    ASSERT_EQ(image.height, 60);
    std::remove((dir + "/picture.ppm").c_str());
    std::remove(dir.c_str());
}

// Renders a few small pictures with lumra and with the slow independent
// reference renderer, which sits outside the repository in the folder
// reference/ beside the optional test data, and compares them.
TEST(Render, MatchesTheReferenceRenderer) {
    const std::string data = TestDataDir();
    const std::string reference = data.empty() ? "" : data + "/../reference";
    if (!FileExists(reference + "/refrender.py") || !FileExists(reference + "/compare.py"))
        GTEST_SKIP() << "the reference renderer is not on this machine (looked for refrender.py "
                        "and compare.py in $LUMRA_TESTDATA_DIR/../reference)";
    if (RunCommand("python3 --version").status != 0) GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* lumra;
        const char* ref;
    };
    const Case cases[] = {
        {"-aan", "--aa none"},
        {"-aaq", "--aa quick"},
        {"-aaa 16 -j", "--aa adaptive --aa-distance 16 --jitter"},
    };
    std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", kDeterministicScene);
    for (const Case& c : cases) {
        RunResult mine = RunCommand(
            ProgramPath("lumra") + " -i scene.lms -o mine -ppm -r 32 24 -t 4 " + c.lumra, dir);
        ASSERT_EQ(mine.status, 0) << mine.output;
        RunResult ref = RunCommand(
            "python3 " + reference +
                "/refrender.py scene.lms ref.ppm --threads 4 --width 32 --height 24 " + c.ref,
            dir);
        ASSERT_EQ(ref.status, 0) << ref.output << ref.errors;
        RunResult compare =
            RunCommand("python3 " + reference + "/compare.py mine.ppm ref.ppm", dir);
        EXPECT_EQ(compare.status, 0) << c.lumra << "\n" << compare.output;
    }
}

}  // namespace
