#include "lumra/driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumra/scene/scene.h"
#include "support/test_support.h"

namespace {

RunResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lumra");
    return RunInProcess([&] { ParseCommandLine(static_cast<int>(args.size()), args.data()); });
}

bool PrintedUsage(const RunResult& r) {
    return r.output.find(" Usage: lumra [options] scenefile [...]") != std::string::npos;
}

class CommandLine : public testing::Test {
  protected:
    void SetUp() override { ResetScene(); }
};

TEST_F(CommandLine, UsageErrorsEndWithMinusOne) {
    const std::vector<std::vector<const char*>> cases = {
        {},             // no argument
        {"scene.lms"},  // a bare name is not the input
        {"-?"},
        {"--help"},
        {"/?", "-i", "a.lms"},
        {"-i", "a.lms", "-x"},         // unknown option
        {"-i", "a.lms", "-r", "800"},  // second value missing
        {"-i", "a.lms", "-aaa", "0"},
        {"-i", "a.lms", "-aaa", "x"},  // no digits: 0
        {"-h"},                        // -h is the height, and its value is missing
        {"-i"},
        {"-i", "a.lms", "--ouput", "x"},  // the usage text's spelling is not accepted
        {"-i", "a.lms", "-I", "b"},       // options are case-sensitive
    };
    for (const auto& args : cases) {
        RunResult r = Parse(args);
        std::string joined;
        for (const char* a : args) joined += std::string(a) + " ";
        EXPECT_EQ(r.status, -1) << joined;
        EXPECT_TRUE(PrintedUsage(r)) << joined;
    }
}

TEST_F(CommandLine, AppliesEveryOption) {
    RunResult r = Parse({"-i", "a.lms", "-o", "out", "-w", "64", "-h", "48", "-t", "8", "-pqs",
                         "300", "-aaq", "-j", "-c", "2", "-tif"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    const Settings& s = scene.settings;
    EXPECT_STREQ(s.input_name, "a.lms");
    EXPECT_STREQ(s.output_name, "out");
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(s.threadCount, 8);
    EXPECT_EQ(s.queueSize, 300);
    EXPECT_EQ(s.aa_type, 1);
    EXPECT_EQ(s.jitter, 1);
    EXPECT_EQ(s.camera_index, 3);
    EXPECT_EQ(s.output_type, kOutputTiff);
    EXPECT_EQ(s.mode_3ds, 0);
}

TEST_F(CommandLine, OutputTypes) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"-tga", 0},  {"--tga", 0},  {"-bmp", 1},    {"--bmp", 1},   {"-ppm", 2},
        {"--ppm", 2}, {"-png", 3},   {"--png", 3},   {"-jpg", 4},    {"--jpeg", 4},
        {"-tif", 5},  {"--tiff", 5}, {"-screen", 6}, {"--screen", 6}};
    for (const auto& [option, type] : cases) {
        ResetScene();
        EXPECT_EQ(Parse({"-i", "a", "-tga", option}).status, 0);
        EXPECT_EQ(scene.settings.output_type, type) << option;
    }
}

TEST_F(CommandLine, CorrectionsArePrintedEachPass) {
    RunResult r = Parse({"-i", "a.lms", "-t", "3", "-pqs", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              " Invalid number of threads: defaulting to 2 threads\n"
              "\n Defaulting priority queue size to 100\n");
    EXPECT_EQ(scene.settings.threadCount, 2);
    EXPECT_EQ(scene.settings.queueSize, 100);
    // 101 is taken silently.
    r = Parse({"-i", "a.lms", "-pqs", "101"});
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(scene.settings.queueSize, 101);
}

TEST_F(CommandLine, LaterOptionsWinAndValuesAreTakenAsGiven) {
    EXPECT_EQ(Parse({"-i", "a.lms", "-i", "b.lms", "-bmp", "-png", "-o", "-i"}).status, 0);
    EXPECT_STREQ(scene.settings.input_name, "b.lms");
    EXPECT_EQ(scene.settings.output_type, kOutputPng);
    EXPECT_STREQ(scene.settings.output_name, "-i");
    // "-o -i" took "-i" as the name, so no input was given here.
    EXPECT_EQ(Parse({"-o", "-i", "a.lms"}).status, -1);
}

TEST_F(CommandLine, ThreeDsInputAndInput) {
    EXPECT_EQ(Parse({"-3ds", "s.txt", "-i", "b.lms"}).status, 0);
    EXPECT_EQ(scene.settings.mode_3ds, 1);  // -i does not clear it
    EXPECT_STREQ(scene.settings.input_name, "b.lms");
}

TEST_F(CommandLine, AdaptiveTakesAnInteger) {
    EXPECT_EQ(Parse({"-i", "a", "-aaa", "-5"}).status, 0);
    EXPECT_EQ(scene.settings.aa_type, 2);
    EXPECT_EQ(scene.settings.aa_distance, -5);
    EXPECT_EQ(Parse({"-i", "a", "--aaadaptive", "2.9", "-aan"}).status, 0);
    EXPECT_EQ(scene.settings.aa_distance, 2);
    EXPECT_EQ(scene.settings.aa_type, 0);
}

TEST_F(CommandLine, NamesLongerThanTheirFieldAreRefused) {
    std::string longOutput(kOutputNameSize, 'o');
    std::string fitting(kOutputNameSize - 1, 'o');
    EXPECT_EQ(Parse({"-i", "a", "-o", longOutput.c_str()}).status, -1);
    EXPECT_EQ(Parse({"-i", "a", "-o", fitting.c_str()}).status, 0);
    std::string longInput(kInputNameSize, 'i');
    EXPECT_EQ(Parse({"-i", longInput.c_str()}).status, -1);
}

}  // namespace
