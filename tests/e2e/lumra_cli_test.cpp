#include <gtest/gtest.h>

#include "common/platform.h"
#include "support/test_support.h"

namespace {

// A scene small enough to render in a moment, without soft shadows, fuzzy
// reflection or jitter: its picture is the same for every thread count.
const char kTinyScene[] =
    "camera { position <0 -5 0> look_at <0 0 0> up <0 0 1> fov 40 }\n"
    "settings { resolution 24 16 output_type \"ppm\" output_name \"tiny\" }\n"
    "surface { color 1 0 0 diffuse 0.8 reflection 0.3 }\n"
    "sphere { center <0 0 0> radius 1 }\n"
    "plane { normal <0 0 1> distance -1 }\n"
    "light { position <3 -3 3> color 1 1 1 }\n";

TEST(LumraProgram, NoArgumentPrintsBannerAndUsage) {
    RunResult r = RunCommand(ProgramPath("lumra"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(
        r.output.rfind(
            std::string("\n LUMRA v0.1 beta 14 (") + LUMRA_BUILD_PLATFORM + "-multithreaded)", 0),
        0u);
    EXPECT_EQ(r.output.find("win32"), std::string::npos);
    EXPECT_NE(r.output.find(" Usage: lumra [options] scenefile [...]"), std::string::npos);
}

TEST(LumraProgram, CorrectedOptionsAreReportedOnce) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/tiny.lms", kTinyScene);
    RunResult r = RunCommand(ProgramPath("lumra") + " -t 65 -pqs 50 -i tiny.lms", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const std::string message : {" Invalid number of threads: defaulting to 2 threads\n",
                                      "\n Defaulting priority queue size to 100\n"}) {
        const size_t first = r.output.find(message);
        EXPECT_NE(first, std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(message, first + 1), std::string::npos) << r.output;
    }
    // Before the scene is read, as the first pass prints it.
    EXPECT_LT(r.output.find("Invalid number"), r.output.find(" Parsing tiny.lms"));
    RunCommand("rm -rf '" + dir + "'");
}

TEST(LumraProgram, StatusesOfHelpVersionAndUsageErrors) {
    const struct {
        const char* args;
        int status;
        const char* shows;
    } cases[] = {
        {"--help", 0, " Usage: lumra"},
        {"-h", 0, " Usage: lumra"},
        {"-?", 0, " Usage: lumra"},
        {"--version", 0, " lumra version 0.1 beta 14, built for " LUMRA_BUILD_PLATFORM "\n"},
        {"-i s.lms --frobnicate", 255, "\n Unknown option: --frobnicate\n\n Usage: lumra"},
        {"-i s.lms -r 800", 255, "\n Missing value after -r\n\n Usage: lumra"},
        {"-i s.lms -o ''", 255, "\n Empty output name after -o\n\n Usage: lumra"},
    };
    for (const auto& c : cases) {
        RunResult r = RunCommand(ProgramPath("lumra") + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.output.find(c.shows), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Fourteen files, each including the next twice, ask for 32,767 includes: the
// default limit stops the parse at once with a report naming it, and -inc
// lets the whole scene through.
TEST(LumraProgram, IncludesAreLimitedInNumber) {
    std::string dir = MakeTempDir();
    for (int i = 0; i < 14; i++) {
        std::string next = "include \"f" + std::to_string(i + 1) + ".inc\"\n";
        WriteFile(dir + "/f" + std::to_string(i) + ".inc", next + next);
    }
    WriteFile(dir + "/f14.inc", "");
    WriteFile(dir + "/s.lms", std::string(kTinyScene) + "include \"f0.inc\"\n");

    RunResult r = RunCommand(ProgramPath("lumra") + " -i s.lms", dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(
        r.output.find(" -  more than 10000 includes in one run (raise the limit with -inc)\n"),
        std::string::npos)
        << r.output.substr(r.output.size() - 400);
    EXPECT_FALSE(FileExists(dir + "/tiny.ppm"));

    r = RunCommand(ProgramPath("lumra") + " -i s.lms -inc 32767", dir);
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() - 400);
    EXPECT_TRUE(FileExists(dir + "/tiny.ppm"));
}

// A lone scene file renders, and every thread count from 1 to 64 gives the
// same picture for a scene without random sampling.
TEST(LumraProgram, LoneSceneFileAndAnyThreadCount) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/tiny.lms", kTinyScene);
    RunResult lone = RunCommand(ProgramPath("lumra") + " tiny.lms", dir);
    ASSERT_EQ(lone.status, 0) << lone.output;
    EXPECT_NE(lone.output.find(" Running 2 threads\n"), std::string::npos);
    const std::string reference = ReadFile(dir + "/tiny.ppm");
    ASSERT_FALSE(reference.empty());
    for (const char* threads : {"1", "3", "16", "64", "0"}) {
        RunResult r =
            RunCommand(ProgramPath("lumra") + " -t " + threads + " tiny.lms -o t" + threads, dir);
        ASSERT_EQ(r.status, 0) << threads << r.output;
        EXPECT_EQ(r.output.find("Invalid number of threads"), std::string::npos) << threads;
        if (std::string(threads) != "0") {
            EXPECT_NE(r.output.find(std::string(" Running ") + threads + " threads\n"),
                      std::string::npos);
        }
        EXPECT_EQ(ReadFile(dir + "/t" + threads + ".ppm"), reference) << threads;
    }
    RunCommand("rm -rf '" + dir + "'");
}

// A scene in another folder renders from here: its include is found next to
// it, and without output_name the picture is named after the scene.
TEST(LumraProgram, SceneInAnotherFolder) {
    std::string dir = MakeTempDir();
    RunCommand("mkdir -p other/dir", dir);
    WriteFile(dir + "/other/dir/scene.lms",
              "camera { position <0 -5 0> look_at <0 0 0> }\n"
              "settings { resolution 8 6 }\n"
              "include \"balls.inc\"\n");
    WriteFile(dir + "/other/dir/balls.inc",
              "surface { color 1 0 0 diffuse 1 }\nsphere { center <0 0 0> radius 1 }\n"
              "light { position <0 -5 5> color 1 1 1 }\n");
    RunResult r = RunCommand(ProgramPath("lumra") + " other/dir/scene.lms", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(FileExists(dir + "/scene.bmp")) << r.output;
    RunCommand("rm -rf '" + dir + "'");
}

}  // namespace
