// The fast engine draws the exact engine's pictures: every deterministic
// example and a few small scenes like the bench's render to the same image
// in both engines, but for pixels where two primitives are hit at the same
// distance or a grazing edge is decided differently (at most 0.05 %).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

// Renders `scene` (a file in `dir`) with `engine` to a PPM and reads it back;
// an empty `engine` leaves the choice to the scene.
TestImage RenderWith(const std::string& dir, const std::string& scene, const std::string& engine) {
    const std::string out = MakeTempDir();
    RunResult r =
        RunCommand(ProgramPath("lumra") + " -i " + scene + " -ppm -t 2" +
                       (engine.empty() ? "" : " -engine " + engine) + " -o " + out + "/picture",
                   dir);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    TestImage image = ReadImage(out + "/picture.ppm");
    std::filesystem::remove_all(out);
    return image;
}

// Renders in both engines (the fast one named by `fast`: "fast", or "" when
// the scene chooses it) and returns how many pixels differ.
int DifferingPixels(const std::string& dir, const std::string& scene, int& total,
                    const std::string& fast_engine = "fast") {
    const TestImage exact = RenderWith(dir, scene, "exact");
    const TestImage fast = RenderWith(dir, scene, fast_engine);
    EXPECT_FALSE(exact.Empty());
    EXPECT_EQ(exact.width, fast.width);
    EXPECT_EQ(exact.height, fast.height);
    total = exact.width * exact.height;
    if (exact.pixels.size() != fast.pixels.size()) return total;
    int differing = 0;
    for (int i = 0; i < total; ++i)
        for (int c = 0; c < 3; ++c)
            if (exact.pixels[3 * i + c] != fast.pixels[3 * i + c]) {
                ++differing;
                break;
            }
    return differing;
}

void ExpectSamePicture(const std::string& dir, const std::string& scene,
                       const std::string& fast_engine = "fast") {
    int total = 0;
    const int differing = DifferingPixels(dir, scene, total, fast_engine);
    std::printf("%s: %d of %d pixels differ\n", scene.c_str(), differing, total);
    EXPECT_LE(differing * 2000.0, total) << scene << ": " << differing << " of " << total;
}

// Soft shadows, fuzzy reflection, depth of field and jitter draw random
// numbers: such pictures are only alike in the mean.
bool Stochastic(const std::string& text) {
    static const std::regex random(
        R"((shadow_type\s+"smooth")|(reflection_type\s+"fuzzy")|(aperture\s)|(camera_samples\s)|(jitter\s+"yes"))");
    return std::regex_search(text, random);
}

TEST(FastEngine, DeterministicExamplesMatchTheExactEngine) {
    const std::string dir = SourcePath("examples");
    int rendered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".lms") continue;
        if (Stochastic(ReadFile(entry.path().string()))) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ExpectSamePicture(dir, entry.path().filename().string());
        ++rendered;
    }
    EXPECT_GE(rendered, 2);
}

// Small scenes of the bench's kinds: spheres over a floor with mirrors and
// glass, every other kind of shape, and a smooth mesh with a shadow light.
std::string Header(int width, int height) {
    std::ostringstream s;
    s << "camera { position <0 -12 5> look_at <0 0 1> up <0 0 1> fov 45 }\n"
      << "settings { resolution " << width << " " << height
      << " antialiasing \"none\" background 0.1 0.1 0.2 }\n"
      << "light { position <-8 -10 14> color 1 1 1 }\n"
      << "light { position <9 -6 6> color 0.4 0.4 0.5 light_type \"spot\" target <0 0 0> }\n"
      << "surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 }\n"
      << "plane { normal <0 0 1> distance 0 }\n";
    return s.str();
}

std::string SpheresScene() {
    std::ostringstream s;
    s << Header(320, 240);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int kind = (x + 3 * y) % 4;
            s << "surface { color " << 0.2 + 0.08 * x << " 0.5 " << 0.9 - 0.08 * y
              << " ambient 0.1 diffuse 0.6 specular 0.4 roughness 0.05"
              << (kind == 1 ? " reflection 0.6" : "")
              << (kind == 2 ? " refraction 0.7 refraction_index 1.5" : "") << " }\n"
              << "sphere { center <" << (x - 4.5) * 1.1 << " " << y * 1.1 - 2 << " "
              << 0.5 + 0.1 * ((x * y) % 3) << "> radius 0.5 }\n";
        }
    return s.str();
}

std::string ShapesScene() {
    std::ostringstream s;
    s << Header(320, 240)
      << "surface { color 0.9 0.5 0.3 ambient 0.1 diffuse 0.7 reflection 0.3 }\n";
    for (int i = 0; i < 6; ++i) {
        const double x = -5 + 2 * i;
        s << "cone { base <" << x << " 0 0> base_radius 0.6 cap <" << x
          << " 0.5 2> cap_radius 0.2 }\n"
          << "ring { center <" << x
          << " 3 1> normal <0.3 -1 0.4> internal_radius 0.3 external_radius 0.9 }\n"
          << "polygon { 5 vertex <" << x << " 5 0> vertex <" << x + 1 << " 5 0> vertex <" << x + 1.2
          << " 5 1.5> vertex <" << x + 0.5 << " 5 2.2> vertex <" << x - 0.2 << " 5 1.5> }\n"
          << "triangle { vertex <" << x << " -2 0.2> vertex <" << x + 1.5 << " -2 0.2> vertex <"
          << x + 0.7 << " -1.5 1.8> }\n";
    }
    return s.str();
}

// A heightfield of smooth triangles sharing their corners, as the bench's
// mesh is; `textured` gives every corner texture coordinates, a texture
// (grid.ppm) and makes every third face flat.
std::string MeshScene(bool textured = false) {
    std::ostringstream s;
    s << Header(320, 240) << "surface { color 0.6 0.7 0.9 ambient 0.1 diffuse 0.8 specular 0.3"
      << (textured ? " texture \"grid.ppm\" texture_scale 0.5" : "") << " }\n";
    const int n = 30;
    auto z = [](double x, double y) { return 1.5 + 0.8 * std::sin(x) * std::cos(y * 1.3); };
    auto normal = [](double x, double y) {
        const double dx = 0.8 * std::cos(x) * std::cos(y * 1.3);
        const double dy = -0.8 * 1.3 * std::sin(x) * std::sin(y * 1.3);
        std::ostringstream n;
        n << "<" << -dx << " " << -dy << " 1>";
        return n.str();
    };
    auto corner = [&](double x, double y, bool smooth) {
        std::ostringstream c;
        c << "vertex <" << x << " " << y << " " << z(x, y) << "> ";
        if (smooth) c << "normal " << normal(x, y) << " ";
        if (textured) c << "uv " << x / 3 << " " << y / 2 << " ";
        return c.str();
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x0 = -6 + 12.0 * i / n, x1 = -6 + 12.0 * (i + 1) / n;
            const double y0 = -3 + 8.0 * j / n, y1 = -3 + 8.0 * (j + 1) / n;
            for (int half = 0; half < 2; ++half) {
                const bool smooth = !textured || (2 * (j * n + i) + half) % 3 != 0;
                s << (smooth ? "smooth_triangle { " : "triangle { ") << corner(x0, y0, smooth)
                  << (half == 0 ? corner(x1, y0, smooth) + corner(x1, y1, smooth)
                                : corner(x1, y1, smooth) + corner(x0, y1, smooth))
                  << "}\n";
            }
        }
    return s.str();
}

// A 4 x 4 picture of coloured squares, as a binary PPM.
std::string GridPicture() {
    std::string data = "P6 4 4 255\n";
    for (int k = 0; k < 16; ++k) {
        data += char(60 * (k % 4) + 50);
        data += char(60 * (k / 4) + 30);
        data += char(k % 2 == 0 ? 220 : 40);
    }
    return data;
}

// The faces the fast engine keeps compact draw as their records: textured
// smooth and flat faces, and a scene whose settings choose the engine (the
// loader then keeps its faces compact) or choose it and then the exact one
// again (its faces then become records).
TEST(FastEngine, CompactFacesDrawAsTheirRecords) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/grid.ppm", GridPicture());
    WriteFile(dir + "/textured.lms", MeshScene(true));
    ExpectSamePicture(dir, "textured.lms");
    const std::string mesh = MeshScene();
    const std::size_t faces = mesh.find("smooth_triangle");
    WriteFile(dir + "/chosen.lms", "settings { engine \"fast\" }\n" + mesh);
    ExpectSamePicture(dir, "chosen.lms", "");
    WriteFile(dir + "/switched.lms", "settings { engine \"fast\" }\n" + mesh.substr(0, faces) +
                                         "settings { engine \"exact\" }\n" + mesh.substr(faces));
    int total = 0;
    EXPECT_EQ(DifferingPixels(dir, "switched.lms", total, ""), 0);
    std::filesystem::remove_all(dir);
}

TEST(FastEngine, BenchLikeScenesMatchTheExactEngine) {
    const std::string dir = MakeTempDir();
    const std::vector<std::pair<std::string, std::string>> scenes = {
        {"spheres.lms", SpheresScene()}, {"shapes.lms", ShapesScene()}, {"mesh.lms", MeshScene()}};
    for (const auto& [name, text] : scenes) {
        SCOPED_TRACE(name);
        WriteFile(dir + "/" + name, text);
        ExpectSamePicture(dir, name);
    }
    std::filesystem::remove_all(dir);
}

// Whatever room the address space leaves (Embree's task threads reserve a
// good deal of it), a fast run renders or ends with a message and status 1
// (255 when the scene could not even be read): never a crash. A scene
// without faces for Embree gets as far as the render threads, which may be
// the first to find no room.
TEST(FastEngine, OutOfMemoryEndsWithAMessage) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms", SpheresScene());
    int ended = 0;
    for (int megabytes = 80; megabytes <= 400; megabytes += 40) {
        SCOPED_TRACE(megabytes);
        RunResult r = RunCommand("ulimit -v " + std::to_string(megabytes * 1024) + "; " +
                                     ProgramPath("lumra") +
                                     " -i scene.lms -engine fast -ppm -r 32 24 -t 2 -o picture",
                                 dir);
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 255) << r.status << r.errors;
        if (r.status == 1) {
            ++ended;
            EXPECT_TRUE(r.errors.find("LUMRA is out of memory") != std::string::npos ||
                        r.output.find("CreateThread() failed.") != std::string::npos)
                << r.errors << r.output;
        }
    }
    std::printf("%d of 9 limits ended for want of memory\n", ended);
    std::filesystem::remove_all(dir);
}

}  // namespace
