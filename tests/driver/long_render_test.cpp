#include "lumra/driver/long_render.h"

#include <gtest/gtest.h>

#include <string>

#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/scene.h"
#include "support/test_support.h"

namespace {

// Loads a 10 x 10 scene with one sphere under `surface`, the given camera
// and light lines.
void LoadSmallScene(const std::string& camera, const std::string& surface,
                    const std::string& lights) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/s.lms",
              "camera { position <0 0 -5> look_at <0 0 0> up <0 1 0> " + camera +
                  " }\nsettings { resolution 10 10 output_type \"bmp\" output_name \"s\" }\n"
                  "surface { color 1 1 1 " +
                  surface + " }\nsphere { center <0 0 0> radius 1 }\n" + lights);
    ResetScene();
    ResetLexer();
    RunResult r = RunInProcess([&] { ASSERT_EQ(LoadScene((dir + "/s.lms").c_str()), 0); });
    ASSERT_EQ(r.status, 0) << r.output;
}

const std::string kLight = "light { position <5 5 -5> color 1 1 1 }\n";

TEST(LongRender, EstimateMultipliesSamplesBranchingAndShadowRays) {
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
        LoadSmallScene(c.camera, c.surface, c.lights);
        EXPECT_DOUBLE_EQ(EstimateRays(), c.rays)
            << c.camera << " / " << c.surface << " / " << c.lights;
    }
    ResetScene();
}

TEST(LongRender, WarningOnlyAboveAFewBillionRays) {
    LoadSmallScene("aperture 0.1 camera_samples 2000000", "", kLight);  // 4e8 rays
    EXPECT_EQ(RunInProcess(AnnounceLongRender).output, "");
    LoadSmallScene("aperture 0.1 camera_samples 2147483647", "", kLight);
    EXPECT_EQ(RunInProcess(AnnounceLongRender).output,
              "\n Warning: this render may trace about 4.29e+11 rays and take a long time;"
              "\n lower the samples, the resolution or the reflections to shorten it.\n");
    ResetScene();
}

TEST(LongRender, WatchLineTellsTimeAndRays) {
    RunResult r = RunInProcess([] { PrintWatchLine(123456789, 4.29e11, 70); });
    EXPECT_EQ(r.output, "\n Still rendering after 70 s: 1.23e+08 of about 4.29e+11 rays traced\n ");
}

}  // namespace
