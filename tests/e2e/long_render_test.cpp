// A render that asks for hundreds of billions of rays says so before it
// starts and keeps telling that it runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    const size_t warning = r.output.find("\n Warning: this render may trace about ");
    const size_t bar = r.output.find(" 0%---");
    const size_t watch = r.output.find("\n Still rendering after 2 s: ");
    ASSERT_NE(warning, std::string::npos) << r.output;
    ASSERT_NE(watch, std::string::npos) << r.output;
    EXPECT_LT(warning, bar);
    EXPECT_LT(bar, watch);
    EXPECT_NE(r.output.find(" rays traced\n", watch), std::string::npos);
}

// Runs lumra with `args` in `dir` on a terminal of its own (a pseudo
// terminal), for at most `seconds`; returns what it wrote there.
std::string RunOnTerminal(const std::string& args, const std::string& dir, int seconds) {
    const std::string command = "cd '" + dir + "' && exec " + ProgramPath("lumra") + " " + args;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_GT(child, 0);
    std::string output;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        pollfd wait = {terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > end) break;
        if (poll(&wait, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the program ended: its side is closed
        output.append(buffer, static_cast<size_t>(got));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(terminal);
    return output;
}

// On a terminal the progress is one line redrawn in place: the share done,
// the time elapsed and left; the picture is the one a log run makes.
TEST(ProgressOnTerminal, OneLineRedrawnInPlace) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/scene.lms",
              "camera { position <0 -6 2> look_at <0 0 1> }\n"
              "settings { output_type \"ppm\" }\n"
              "light { position <5 -5 8> color 1 1 1 }\n"
              "surface { color 0.8 0.8 0.8 ambient 0.1 diffuse 0.7 reflection 0.3 }\n"
              "plane { normal <0 0 1> distance 0 }\n"
              "sphere { center <0 0 1> radius 1 }\n");
    const std::string args = "-i scene.lms -r 240 180 -aaa 4 -t 2";
    const std::string screen = RunOnTerminal(args + " -o tty", dir, 120);
    RunResult log = RunCommand(ProgramPath("lumra") + " " + args + " -o log", dir);
    ASSERT_EQ(log.status, 0) << log.output;
    EXPECT_EQ(ReadFile(dir + "/tty.ppm"), ReadFile(dir + "/log.ppm"));
    // No scale and no marks on the terminal; on the log, no line in place.
    EXPECT_EQ(screen.find(" 0%---"), std::string::npos) << screen;
    EXPECT_NE(log.output.find(" 0%---"), std::string::npos);
    EXPECT_EQ(log.output.find('\r'), std::string::npos);
    EXPECT_NE(screen.find("\r \xE2\x96\x92\xE2\x96\x92"), std::string::npos) << screen;
    EXPECT_NE(screen.find("100%  0:"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" elapsed"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Rendering time:"), std::string::npos) << screen;
    RunCommand("rm -rf '" + dir + "'");
}

// A long render on a terminal: the rays traced go into the line instead of
// lines of their own.
TEST(ProgressOnTerminal, LongRenderShowsTheRaysInTheLine) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/heavy.lms",
              "camera { position <0 0 -5> look_at <0 0 0> up <0 1 0> aperture 0.1 focal_length 5 "
              "camera_samples 2147483647 }\n"
              "settings { resolution 8 8 output_type \"bmp\" output_name \"heavy\" }\n"
              "surface { color 1 0 0 ambient 0.2 diffuse 0.8 }\n"
              "light { position <5 5 -5> color 1 1 1 }\n"
              "sphere { center <0 0 0> radius 1 }\n");
    const std::string screen = RunOnTerminal("-i heavy.lms", dir, 4);
    EXPECT_NE(screen.find("\n Warning: this render may trace about "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Still rendering"), std::string::npos) << screen;
    EXPECT_NE(screen.find("% "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" rays\x1b[K"), std::string::npos) << screen;
    RunCommand("rm -rf '" + dir + "'");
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
