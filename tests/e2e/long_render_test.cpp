// A render that asks for hundreds of billions of rays says so before it
// starts and keeps telling that it runs.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

const char kHeavyScene[] =
    "camera { position <0 0 -5> look_at <0 0 0> up <0 1 0> aperture 0.1 focal_length 5 "
    "camera_samples 2147483647 }\n"
    "settings { resolution 8 8 output_type \"bmp\" output_name \"heavy\" }\n"
    "surface { color 1 0 0 ambient 0.2 diffuse 0.8 }\n"
    "light { position <5 5 -5> color 1 1 1 }\n"
    "sphere { center <0 0 0> radius 1 }\n";

TEST(LongRender, IsAnnouncedAndShowsProgressWhileOneRowTakesHours) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/heavy.lms", kHeavyScene);
    RunResult r = RunCommand("timeout 8 " + ProgramPath("lumra") + " -i heavy.lms", dir);
    EXPECT_EQ(r.status, 124) << r.output;  // still rendering when stopped
    const size_t warning = r.output.find("\n Warning: this render may trace about 2.75e+11 rays");
    const size_t bar = r.output.find(" 0%---");
    const size_t watch = r.output.find("\n Still rendering after 2 s: ");
    ASSERT_NE(warning, std::string::npos) << r.output;
    ASSERT_NE(watch, std::string::npos) << r.output;
    EXPECT_LT(warning, bar);
    EXPECT_LT(bar, watch);
    EXPECT_NE(r.output.find(" of about 2.75e+11 rays traced\n", watch), std::string::npos);
}

// A display lost while the watch runs ends the run like any lost display:
// a message and status 1, not an abort. lumra stopped while the
// "Finished...." box is up leaves no process of its own behind.
TEST(LongRender, LostDisplayAndStoppedBoxEndEveryProcess) {
    for (const char* tool : {"Xvfb", "pgrep", "timeout"}) {
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }
    std::string dir = MakeTempDir();
    WriteFile(dir + "/heavy.lms", kHeavyScene);
    WriteFile(dir + "/tiny.lms",
              "camera { position <0 -5 0> look_at <0 0 0> up <0 0 1> fov 40 }\n"
              "settings { resolution 24 16 }\n"
              "surface { color 1 0 0 diffuse 0.8 }\n"
              "sphere { center <0 0 0> radius 1 }\n"
              "light { position <3 -3 3> color 1 1 1 }\n");
    auto run = [&](const char* scene, const char* mode) {
        return RunCommand("timeout -k 5 120 bash '" + SourcePath("tests/e2e/lost_display.sh") +
                          "' '" + ProgramPath("lumra") + "' '" + dir + "' " + scene + " " + mode)
            .output;
    };
    std::string report = run("heavy.lms", "server");
    EXPECT_NE(report.find("status=1\nleft=\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("timeout"), std::string::npos) << report;
    const std::string out = ReadFile(dir + "/out");
    EXPECT_NE(out.find("\n The connection to the display was lost.\n"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir + "/err").find("terminate called"), std::string::npos);

    report = run("tiny.lms", "lumra");
    EXPECT_NE(report.find("status=143\nleft=\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("timeout"), std::string::npos) << report;
}

}  // namespace
