#include "lumra/driver/render_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "lumra/accel/accelerator.h"
#include "lumra/driver/long_render.h"
#include "support/test_support.h"

namespace driver_test {
namespace {

const std::string kMark =
    "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92";

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct BandCase {
    int first, end;
    int threads;
    std::vector<int> bounds;  // band k is [bounds[k], bounds[k + 1])
};

// Uneven bands, and empty ones when there are more threads than rows, give
// the same picture: nothing to warn about.
TEST(ComputeBands, BandsCoverEveryRowWithoutWarning) {
    const BandCase cases[] = {
        {0, 240, 8, {0, 30, 60, 90, 120, 150, 180, 210, 240}},
        {0, 240, 2, {0, 120, 240}},
        {0, 250, 4, {0, 62, 125, 187, 250}},
        {0, 3, 4, {0, 0, 1, 2, 3}},
        {0, 7, 8, {0, 0, 1, 2, 3, 4, 5, 6, 7}},
        {0, 10, 1, {0, 10}},
        {0, 9, 3, {0, 3, 6, 9}},
        {0, 5, 3, {0, 1, 3, 5}},
        // A strip: the bands split its rows only.
        {100, 150, 2, {100, 125, 150}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.first) + " to " + std::to_string(c.end) + ", " +
                     std::to_string(c.threads) + " threads");
        TextSink messages;
        const BandTable bands = ComputeBands(c.threads, c.first, c.end, messages.stream());
        EXPECT_EQ(messages.Text(), " Running " + std::to_string(c.threads) + " threads\n");
        for (int k = 0; k < c.threads; ++k) {
            EXPECT_EQ(bands.start[k], c.bounds[k]) << "band " << k;
            EXPECT_EQ(bands.end[k], c.bounds[k + 1]) << "band " << k;
        }
    }
    // The most threads the command line lets through: one row each here.
    TextSink messages;
    const BandTable bands = ComputeBands(kMaxThreads, 0, kMaxThreads, messages.stream());
    EXPECT_EQ(messages.Text(), " Running 64 threads\n");
    for (int k = 0; k < kMaxThreads; ++k) EXPECT_EQ(bands.end[k] - bands.start[k], 1) << k;
}

// Marks under a scale: the progress of a stream that is not a terminal.
class Progress : public testing::Test {
  protected:
    ProgressBar Bar(int first, int end) {
        return ProgressBar(messages_.stream(), first, end, watch_);
    }

    TextSink messages_;
    RenderWatch watch_{messages_.stream(), 0};
};

TEST_F(Progress, ScaleDependsOnWhetherTheRowCountIsAMultipleOfTen) {
    ASSERT_FALSE(watch_.InPlace());
    Bar(0, 240).Header();
    EXPECT_EQ(messages_.Text(),
              "\n 0%------------------------------------------------------100%\n ");
    const std::size_t before = messages_.Text().size();
    Bar(10, 255).Header();
    EXPECT_EQ(messages_.Text().substr(before),
              "\n 0%------------------------------------------------------------100%\n ");
}

struct MarkCase {
    int first, end;
    std::vector<int> markedRows;
};

TEST_F(Progress, MarksFallOnEveryStepRow) {
    const MarkCase cases[] = {
        {0, 240, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216}},
        {0, 245, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240}},
        {0, 95, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}},
        // Lower than ten rows: every row is marked.
        {0, 4, {0, 1, 2, 3}},
        {0, 1, {0}},
        // A strip counts from its own first row.
        {50, 70, {50, 52, 54, 56, 58, 60, 62, 64, 66, 68}},
    };
    for (const MarkCase& c : cases) {
        const ProgressBar bar = Bar(c.first, c.end);
        std::vector<int> marked;
        for (int y = c.first; y < c.end; ++y) {
            const std::size_t before = messages_.Text().size();
            bar.Tick(y);
            const std::string printed = messages_.Text().substr(before);
            if (!printed.empty()) {
                EXPECT_EQ(printed, kMark) << "row " << y;
                marked.push_back(y);
            }
        }
        EXPECT_EQ(marked, c.markedRows) << "rows " << c.first << " to " << c.end;
    }
}

TEST_F(Progress, MarkCountMatchesScaleWidth) {
    // Ten marks fill the 60-character scale, eleven the 66-character one.
    for (int height : {240, 245, 250, 9}) {
        TextSink messages;
        const ProgressBar bar(messages.stream(), 0, height, watch_);
        for (int y = 0; y < height; ++y) bar.Tick(y);
        int expected = height % 10 == 0 ? 10 : (height < 10 ? height : 11);
        EXPECT_EQ(CountOf(messages.Text(), kMark), expected) << "height " << height;
    }
}

TEST(RunOutputName, StripsNameTheirRows) {
    Settings settings{};
    std::snprintf(settings.output_name, kOutputNameSize, "out");
    settings.height = 240;
    EXPECT_EQ(RunOutputName(settings), "out");
    EXPECT_EQ(FirstRow(settings), 0);
    EXPECT_EQ(EndRow(settings), 240);
    settings.strip = 1;
    settings.strip_first = 7;
    settings.strip_end = 12345;
    EXPECT_EQ(RunOutputName(settings), "out.rows0007-12345");
    EXPECT_EQ(FirstRow(settings), 7);
    EXPECT_EQ(EndRow(settings), 12345);
}

// Renders a small scene with one sphere and a light, kept in `dir`, to
// `output` as output type `type` through the hierarchy.
StreamRun RenderSmallScene(const std::string& dir, const std::string& output, int type) {
    const std::string path = dir + "/s.lms";
    WriteFile(path,
              "camera { position <0 0 -5> look_at <0 0 0> up <0 1 0> }\n"
              "settings { resolution 8 6 }\n"
              "surface { color 1 1 1 }\nsphere { center <0 0 0> radius 1 }\n"
              "light { position <5 5 -5> color 1 1 1 }\n");
    Scene scene = LoadTestScene(path);
    scene.settings.output_type = type;
    std::snprintf(scene.settings.output_name, kOutputNameSize, "%s", output.c_str());
    HierarchyAccelerator hierarchy;
    hierarchy.Build(scene);
    return RunWithStream([&](std::FILE* stream) { RenderScene(scene, hierarchy, stream); });
}

// Every line of the render goes to the stream it is given, in order; the
// picture is written.
TEST(RenderScene, PrintsItsMessagesOnTheGivenStream) {
    const std::string dir = MakeTempDir();
    const StreamRun run = RenderSmallScene(dir, dir + "/picture", kOutputPpm);
    EXPECT_EQ(run.status, 0) << run.message;
    const std::string marks = [] {
        std::string all;
        for (int k = 0; k < 6; ++k) all += kMark;
        return all;
    }();
    EXPECT_TRUE(std::regex_match(
        run.output, std::regex(" Multi-threaded version of LUMRA running.\n"
                               " [0-9]+ processor\\(s\\) are present on this machine.\n\n"
                               " Running 2 threads\n"
                               " Rendering to: " +
                               dir +
                               "/picture.ppm\n Resolution:   8 x 6\n"
                               "\n 0%-{60}100%\n " +
                               marks + "\n\n Rendering time: [0-9]+\\.[0-9]{2} second\\(s\\)\n")))
        << run.output;
    EXPECT_EQ(ReadFile(dir + "/picture.ppm").size(),
              std::string("P6\n8 6\n255\n").size() + 8 * 6 * 3);
    std::filesystem::remove_all(dir);
}

// An output that cannot be made ends the run before anything is rendered,
// with the output's message in the ProgramExit.
TEST(RenderScene, AnOutputThatCannotBeMadeEndsTheRun) {
    const std::string dir = MakeTempDir();
    const StreamRun run = RenderSmallScene(dir, dir + "/missing/picture", kOutputBmp);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.message, " Cannot create output file " + dir +
                               "/missing/picture.bmp: No such file or directory\n");
    EXPECT_NE(run.output.find(" Running 2 threads\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Rendering to"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

TEST(RenderSceneDeathTest, ThreadThatCannotStartEndsTheRunWithAnError) {
    std::string dir = MakeTempDir();
    Scene scene;
    scene.settings.width = 8;
    scene.settings.height = 6;
    scene.settings.output_type = kOutputPpm;
    std::snprintf(scene.settings.output_name, kOutputNameSize, "%s/picture", dir.c_str());
    HierarchyAccelerator hierarchy;
    EXPECT_EXIT(
        {
            // Every new thread asks for a terabyte of stack, which no thread
            // gets; the report goes to the render's stream, standard output,
            // shown here on the error stream. Without a display no message
            // box can open, and the console says why.
            dup2(2, 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            pthread_attr_t huge;
            pthread_attr_init(&huge);
            pthread_attr_setstacksize(&huge, size_t{1} << 40);
            pthread_setattr_default_np(&huge);
            RenderScene(scene, hierarchy, stdout);
            std::fprintf(stderr, "returned\n");
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "CreateThread\\(\\) failed\\.\n The message box cannot be shown: .+");
    std::remove((dir + "/picture.ppm").c_str());
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace driver_test
