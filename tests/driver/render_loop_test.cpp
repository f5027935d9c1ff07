#include "lumra/driver/render_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/scene.h"
#include "support/test_support.h"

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
    int height;
    int threads;
    std::vector<int> bounds;  // band k is [bounds[k], bounds[k + 1])
};

// Uneven bands, and empty ones when there are more threads than rows, give
// the same picture: nothing to warn about.
TEST(ComputeBands, BandsCoverEveryRowWithoutWarning) {
    const BandCase cases[] = {
        {240, 8, {0, 30, 60, 90, 120, 150, 180, 210, 240}},
        {240, 2, {0, 120, 240}},
        {250, 4, {0, 62, 125, 187, 250}},
        {3, 4, {0, 0, 1, 2, 3}},
        {7, 8, {0, 0, 1, 2, 3, 4, 5, 6, 7}},
        {10, 1, {0, 10}},
        {9, 3, {0, 3, 6, 9}},
        {5, 3, {0, 1, 3, 5}},
    };
    for (const BandCase& c : cases) {
        ResetScene();
        scene.settings.height = c.height;
        RunResult r = RunInProcess([&] { ComputeBands(c.threads); });
        std::string expected = " Running " + std::to_string(c.threads) + " threads\n";
        EXPECT_EQ(r.output, expected) << "height " << c.height << ", " << c.threads << " threads";
        for (int k = 0; k < c.threads; ++k) {
            EXPECT_EQ(band_start[k], c.bounds[k]) << "height " << c.height << " band " << k;
            EXPECT_EQ(band_end[k], c.bounds[k + 1]) << "height " << c.height << " band " << k;
        }
    }
    // The most threads the command line lets through: one row each here.
    scene.settings.height = kMaxThreads;
    EXPECT_EQ(RunInProcess([] { ComputeBands(kMaxThreads); }).output, " Running 64 threads\n");
    for (int k = 0; k < kMaxThreads; ++k) EXPECT_EQ(band_end[k] - band_start[k], 1) << k;
    ResetScene();
}

TEST(Progress, ScaleDependsOnWhetherHeightIsAMultipleOfTen) {
    ResetScene();
    scene.settings.height = 240;
    EXPECT_EQ(RunInProcess(ProgressHeader).output,
              "\n 0%------------------------------------------------------100%\n ");
    scene.settings.height = 245;
    EXPECT_EQ(RunInProcess(ProgressHeader).output,
              "\n 0%------------------------------------------------------------100%\n ");
    ResetScene();
}

struct MarkCase {
    int height;
    std::vector<int> markedRows;
};

TEST(Progress, MarksFallOnEveryStepRow) {
    const MarkCase cases[] = {
        {240, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216}},
        {245, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240}},
        {95, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}},
        // Lower than ten rows: every row is marked.
        {4, {0, 1, 2, 3}},
        {1, {0}},
    };
    for (const MarkCase& c : cases) {
        ResetScene();
        scene.settings.height = c.height;
        std::vector<int> marked;
        for (int y = 0; y < c.height; ++y) {
            RunResult r = RunInProcess([&] { ProgressTick(y); });
            if (!r.output.empty()) {
                EXPECT_EQ(r.output, kMark) << "row " << y;
                marked.push_back(y);
            }
        }
        EXPECT_EQ(marked, c.markedRows) << "height " << c.height;
    }
    ResetScene();
}

TEST(Progress, MarkCountMatchesScaleWidth) {
    // Ten marks fill the 60-character scale, eleven the 66-character one.
    for (int height : {240, 245, 250, 9}) {
        ResetScene();
        scene.settings.height = height;
        RunResult r = RunInProcess([&] {
            for (int y = 0; y < height; ++y) ProgressTick(y);
        });
        int expected = height % 10 == 0 ? 10 : (height < 10 ? height : 11);
        EXPECT_EQ(CountOf(r.output, kMark), expected) << "height " << height;
    }
    ResetScene();
}

TEST(RenderSceneDeathTest, ThreadThatCannotStartEndsTheRunWithAnError) {
    std::string dir = MakeTempDir();
    ResetScene();
    scene.settings.width = 8;
    scene.settings.height = 6;
    scene.settings.output_type = kOutputPpm;
    std::snprintf(scene.settings.output_name, kOutputNameSize, "%s/picture", dir.c_str());
    HierarchyAccelerator hierarchy;
    EXPECT_EXIT(
        {
            // Every new thread asks for a terabyte of stack, which no thread
            // gets; the report goes to standard output, shown here on the
            // error stream. Without a display no message box can open, and
            // the console says why.
            dup2(2, 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            pthread_attr_t huge;
            pthread_attr_init(&huge);
            pthread_attr_setstacksize(&huge, size_t{1} << 40);
            pthread_setattr_default_np(&huge);
            RenderScene(scene, hierarchy);
            std::fprintf(stderr, "returned\n");
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "CreateThread\\(\\) failed\\.\n The message box cannot be shown: .+");
    ResetScene();
    std::remove((dir + "/picture.ppm").c_str());
    rmdir(dir.c_str());
}

}  // namespace
