#include "lumra/driver/long_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "lumra/accel/accelerator.h"
#include "lumra/accel/ray_count.h"
#include "lumra/driver/ray_estimate.h"
#include "lumra/driver/render_loop.h"
#include "lumra/shading/tracer.h"
#include "support/test_support.h"

namespace driver_test {
namespace {

// Loads a 10 x 10 scene with one sphere under `surface`, the given camera
// and light lines.
Scene LoadSmallScene(const std::string& camera, const std::string& surface,
                     const std::string& lights) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/s.lms",
              "camera { position <0 0 -5> look_at <0 0 0> up <0 1 0> " + camera +
                  " }\nsettings { resolution 10 10 output_type \"bmp\" output_name \"s\" }\n"
                  "surface { color 1 1 1 " +
                  surface + " }\nsphere { center <0 0 0> radius 1 }\n" + lights);
    Scene loaded = LoadTestScene(dir + "/s.lms");
    std::filesystem::remove_all(dir);
    return loaded;
}

const std::string kLight = "light { position <5 5 -5> color 1 1 1 }\n";

TEST(LongRender, BoundMultipliesSamplesBranchingAndShadowRays) {
    const struct {
        std::string camera, surface, lights;
        double rays;
    } cases[] = {
        {"", "", kLight, 100 * 2},
        {"", "", "", 100},
        // Lens samples count only with an aperture.
        {"camera_samples 50", "", kLight, 100 * 2},
        {"aperture 0.1 camera_samples 50", "", kLight, 100 * 50 * 2},
        // A mirror makes one ray per level, down to six levels.
        {"", "reflection 0.5", kLight, 100 * 6 * 2},
        {"", "reflection 0.5 refraction 0.5 refraction_index 1.5", kLight, 100 * 63 * 2},
        {"", "reflection 0.5 reflection_type \"fuzzy\" reflection_samples 3", kLight,
         100 * (1 + 3 + 9 + 27 + 81 + 243) * 2},
        {"", "",
         kLight + "light { position <1 5 -5> color 1 1 1 shadow_type \"smooth\" light_samples 8 "
                  "radius 1 }\n",
         100 * (1 + 1 + 8)},
    };
    for (const auto& c : cases) {
        const Scene scene = LoadSmallScene(c.camera, c.surface, c.lights);
        EXPECT_DOUBLE_EQ(RayBound(scene), c.rays)
            << c.camera << " / " << c.surface << " / " << c.lights;
    }
}

TEST(LongRender, WarningOnlyAboveAFewBillionRays) {
    // The bound, 4e8 rays, is short of the warning: no pilot, no warning.
    HierarchyAccelerator hierarchy;
    {
        const Scene scene = LoadSmallScene("aperture 0.1 camera_samples 2000000", "", kLight);
        TextSink messages;
        RenderWatch watch(messages.stream(), 0);
        watch.Announce(Tracer(scene, hierarchy));
        EXPECT_EQ(messages.Text(), "");
    }
    // The pilot traces one lens ray per pixel and counts it 2147483647 times:
    // a primary ray for each of the 100 pixels and a shadow ray for each of
    // those that hit the sphere.
    const Scene scene = LoadSmallScene("aperture 0.1 camera_samples 2147483647", "", kLight);
    hierarchy.Build(scene);
    TextSink messages;
    RenderWatch watch(messages.stream(), 0);
    watch.Announce(Tracer(scene, hierarchy));
    const std::string output = messages.Text();
    double rays = 0;
    ASSERT_EQ(
        std::sscanf(output.c_str(), "\n Warning: this render may trace about %lg rays", &rays), 1)
        << output;
    EXPECT_GT(rays, 100 * 2147483647.0 * 1.1);
    EXPECT_LT(rays, 100 * 2147483647.0 * 2);
    EXPECT_NE(
        output.find(" rays and take a long time;"
                    "\n lower the samples, the resolution or the reflections to shorten it.\n"),
        std::string::npos);
}

// Pixels that may each cost billions of rays are not piloted: the pilot
// could not stop inside one. The bound is the estimate then.
TEST(LongRender, BoundStandsInWhenAPixelMayCostTooMuch) {
    const Scene scene = LoadSmallScene(
        "", "reflection 0.5 reflection_type \"fuzzy\" reflection_samples 100", kLight);
    HierarchyAccelerator hierarchy;
    hierarchy.Build(scene);
    const RayEstimate estimate = PilotEstimate(Tracer(scene, hierarchy));
    EXPECT_EQ(estimate.rays, RayBound(scene));
    EXPECT_EQ(estimate.rowShare, std::vector<double>(10, 0.1));
}

TEST(LongRender, ProgressLineShowsShareTimesAndRaysWhenTheyFit) {
    const std::string full = "\xE2\x96\x92", empty = "\xE2\x96\x91";
    auto bar = [&](int cells) {
        std::string text = " ";
        for (int k = 0; k < 20; ++k) text += k < cells ? full : empty;
        return text;
    };
    EXPECT_EQ(ProgressLine(0, 3, -1, 0, 0, 80), bar(0) + "   0%  0:03 elapsed");
    EXPECT_EQ(ProgressLine(0.375, 72.4, 120.6, 0, 0, 80),
              bar(7) + "  37%  1:12 elapsed, about 2:01 left");
    EXPECT_EQ(ProgressLine(0.5, 3725, 3725, 123456789, 4.29e11, 100),
              bar(10) +
                  "  50%  1:02:05 elapsed, about 1:02:05 left, 1.23e+08 of about 4.29e+11 "
                  "rays");
    // Too narrow a terminal: the rays go first.
    EXPECT_EQ(ProgressLine(0.5, 3725, 3725, 123456789, 4.29e11, 80),
              bar(10) + "  50%  1:02:05 elapsed, about 1:02:05 left");
    EXPECT_EQ(ProgressLine(1, 15, -1, 0, 0, 80), bar(20) + " 100%  0:15 elapsed");
}

TEST(LongRender, WatchLineTellsTimeAndRays) {
    TextSink messages;
    PrintWatchLine(messages.stream(), 123456789, 4.29e11, 70);
    EXPECT_EQ(messages.Text(),
              "\n Still rendering after 70 s: 1.23e+08 of about 4.29e+11 rays traced\n ");
}

// Loads `path` from the folder `from` (examples include their files from
// the project's folder), sets the picture and the anti-aliasing, estimates
// its rays and renders it into `out`; returns the estimate and the rays the
// render traced.
std::pair<double, double> EstimateAndRender(const std::string& from, const std::string& path,
                                            const std::string& out, int width, int height, int aa,
                                            int distance) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(from);
    Scene scene = LoadTestScene(path);
    std::filesystem::current_path(here);
    Settings& s = scene.settings;
    s.width = width;
    s.height = height;
    s.aa_type = AntialiasingType(aa);  // 0 none, 1 quick, 2 adaptive
    s.aa_distance = distance;
    s.threadCount = 2;
    s.output_type = kOutputPpm;
    std::snprintf(s.output_name, kOutputNameSize, "%s/picture", out.c_str());
    HierarchyAccelerator hierarchy;
    hierarchy.Build(scene);
    const double estimate = PilotEstimate(Tracer(scene, hierarchy)).rays;
    StreamRun render =
        RunWithStream([&](std::FILE* stream) { RenderScene(scene, hierarchy, stream); });
    EXPECT_EQ(render.status, 0) << render.message;
    return {estimate, double(RaysCounted())};
}

// The estimate is within a factor 3 of the rays the render traces, on the
// examples and the bench scenes, in every anti-aliasing mode.
TEST(RayEstimate, PilotIsWithinThreeTimesOfTheRender) {
    const std::string out = MakeTempDir();
    std::vector<std::string> scenes = {"examples/shapes.lms", "examples/glass.lms",
                                       "examples/showcase.lms"};
    const std::string bench = MakeTempDir();
    if (RunCommand("python3 " + SourcePath("bench/gen_scenes.py") + " " + bench).status == 0) {
        for (const char* name : {"spheres", "mixed", "deep"})
            scenes.push_back(bench + "/" + name + ".lms");
    } else {
        ADD_FAILURE() << "the bench scenes could not be written (python3 missing?)";
    }
    const struct { int aa, distance; } modes[] = {{0, 0}, {1, 0}, {2, 8}, {2, 1}};
    for (const std::string& path : scenes) {
        for (const auto& mode : modes) {
            auto [estimate, real] =
                EstimateAndRender(SourcePath(""), path, out, 96, 72, mode.aa, mode.distance);
            const double ratio = estimate / real;
            EXPECT_TRUE(ratio > 1.0 / 3 && ratio < 3)
                << path << " aa " << mode.aa << " " << mode.distance << ": estimate " << estimate
                << ", traced " << real;
            std::printf("%s aa %d %d: estimate %.4g traced %.4g ratio %.3f\n", path.c_str(),
                        mode.aa, mode.distance, estimate, real, ratio);
        }
    }
    RunCommand("rm -rf '" + out + "' '" + bench + "'");
}

}  // namespace
}  // namespace driver_test
