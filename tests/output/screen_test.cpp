// The display window, checked on a virtual X display.
//
// The Screen.* tests start Xvfb through xvfb-run and run this same test
// program inside it, limited to the ScreenInXvfb.DISABLED_* cases (which are
// skipped in a normal run). Those cases drive the window through the output
// dispatch and look at it from outside: xdotool and xwininfo for the window
// and the "Finished...." box, Xlib (loaded at run time) for its pixels and
// the close button.
// Every wait is bounded.
#include "lumra/output/screen.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lumra/output/output.h"
#include "lumra/output/sdl_library.h"
#include "lumra/scene/settings.h"
#include "support/test_support.h"

// Xlib last: its macros (None, Bool, Status, True, False) would clash with the
// names of the headers above.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {

using Clock = std::chrono::steady_clock;

std::string SelfPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    path[length] = '\0';
    return path;
}

// Polls `done` every 50 ms for at most `seconds`.
bool WaitFor(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// ---------------------------------------------------------------------------
// Run inside Xvfb by the Screen.* tests below.

// Reads window pixels straight from the X server, and asks a window to close
// as a window manager does when its close button is pressed.
class XPixels {
  public:
    XPixels() {
        library_ = dlopen("libX11.so.6", RTLD_NOW);
        if (library_ == nullptr) return;
        open_ = reinterpret_cast<decltype(open_)>(dlsym(library_, "XOpenDisplay"));
        getImage_ = reinterpret_cast<decltype(getImage_)>(dlsym(library_, "XGetImage"));
        close_ = reinterpret_cast<decltype(close_)>(dlsym(library_, "XCloseDisplay"));
        internAtom_ = reinterpret_cast<decltype(internAtom_)>(dlsym(library_, "XInternAtom"));
        sendEvent_ = reinterpret_cast<decltype(sendEvent_)>(dlsym(library_, "XSendEvent"));
        flush_ = reinterpret_cast<decltype(flush_)>(dlsym(library_, "XFlush"));
        auto setHandler =
            reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(library_, "XSetErrorHandler"));
        if (open_ == nullptr || getImage_ == nullptr || close_ == nullptr ||
            setHandler == nullptr || internAtom_ == nullptr || sendEvent_ == nullptr ||
            flush_ == nullptr) {
            return;
        }
        // A window that is gone or not mapped must not end the test program.
        setHandler([](Display*, XErrorEvent*) { return 0; });
        display_ = open_(nullptr);
    }
    ~XPixels() {
        if (display_ != nullptr) close_(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // 0xRRGGBB of pixel (x, y) of the window, or -1 when it cannot be read.
    long At(unsigned long window, int x, int y) {
        XImage* image = getImage_(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return -1;
        unsigned long value = image->f.get_pixel(image, 0, 0);
        image->f.destroy_image(image);
        return static_cast<long>(value & 0xFFFFFF);
    }

    // Sends WM_DELETE_WINDOW, what the window receives when the user closes it.
    void RequestClose(unsigned long window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = internAtom_(display_, "WM_PROTOCOLS", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(internAtom_(display_, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        sendEvent_(display_, window, 0, NoEventMask, &event);
        flush_(display_);
    }

  private:
    void* library_ = nullptr;
    Display* display_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    XImage* (*getImage_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                         int) = nullptr;
    int (*close_)(Display*) = nullptr;
    Atom (*internAtom_)(Display*, const char*, int) = nullptr;
    int (*sendEvent_)(Display*, Window, int, long, XEvent*) = nullptr;
    int (*flush_)(Display*) = nullptr;
};

// The X window of the display window, or 0.
unsigned long FindDisplayWindow() {
    RunResult found = RunCommand("xdotool search --name '^LUMRA Display$'");
    if (found.status != 0) return 0;
    return std::strtoul(found.output.c_str(), nullptr, 10);
}

// Width and height of a window's client area as xwininfo reports them.
std::pair<int, int> ClientSize(unsigned long window) {
    RunResult info = RunCommand("xwininfo -id " + std::to_string(window));
    std::smatch width, height;
    if (!std::regex_search(info.output, width, std::regex("Width: (\\d+)")) ||
        !std::regex_search(info.output, height, std::regex("Height: (\\d+)"))) {
        return {-1, -1};
    }
    return {std::stoi(width[1]), std::stoi(height[1])};
}

// The X id of the message box titled "LUMRA" (xdotool does not list it).
std::string FindFinishedBox() {
    RunResult tree = RunCommand("xwininfo -root -tree");
    std::smatch box;
    if (std::regex_search(tree.output, box, std::regex("(0x[0-9a-f]+) \"LUMRA\": "))) return box[1];
    return "";
}

void DeliverRows(Output& output, int width, int from, int to, std::vector<unsigned char> color) {
    std::vector<unsigned char> row;
    for (int y = from; y < to; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) row.insert(row.end(), color.begin(), color.end());
        output.WriteRow(row.data(), y);
    }
}

// The settings of a width x height picture shown on the screen.
Settings ScreenSettings(int width, int height) {
    Settings settings{};
    settings.width = width;
    settings.height = height;
    settings.output_type = kOutputScreen;
    return settings;
}

constexpr long kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

TEST(ScreenInXvfb, DISABLED_WindowShowsRowsAndWaitsForTheBox) {
    XPixels pixels;
    ASSERT_TRUE(pixels.ok()) << "no X display to read from";
    const std::string dir = MakeTempDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);

    TextSink messages;
    Output output(messages.stream());
    output.Open(ScreenSettings(320, 240), "shown", 320, 240);
    EXPECT_EQ(messages.Text(), " Rendering to: screen\n Resolution:   320 x 240\n");
    EXPECT_EQ(RunCommand("ls -A").output, "") << "the screen output makes no file";

    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindDisplayWindow()) != 0; }));
    EXPECT_EQ(ClientSize(window), std::make_pair(320, 240));
    EXPECT_TRUE(WaitFor([&] { return pixels.At(window, 160, 120) == kBlack; }))
        << "initial content " << pixels.At(window, 160, 120);

    // Rows 0..119 from two threads at once, red on top and blue below.
    std::thread top(DeliverRows, std::ref(output), 320, 0, 60,
                    std::vector<unsigned char>{255, 0, 0});
    std::thread below(DeliverRows, std::ref(output), 320, 60, 120,
                      std::vector<unsigned char>{0, 0, 255});
    top.join();
    below.join();
    EXPECT_TRUE(WaitFor([&] {
        return pixels.At(window, 0, 0) == kRed && pixels.At(window, 319, 59) == kRed &&
               pixels.At(window, 5, 60) == kBlue && pixels.At(window, 300, 119) == kBlue;
    })) << pixels.At(window, 0, 0)
        << " " << pixels.At(window, 5, 60);
    EXPECT_EQ(pixels.At(window, 5, 120), kBlack)
        << "rows not rendered yet keep the initial content";

    // Enlarged by hand: the picture is scaled to the new client area.
    RunCommand("xdotool windowsize " + std::to_string(window) + " 640 480");
    EXPECT_TRUE(WaitFor([&] { return ClientSize(window) == std::make_pair(640, 480); }));
    EXPECT_TRUE(WaitFor([&] {
        return pixels.At(window, 600, 100) == kRed && pixels.At(window, 10, 140) == kBlue &&
               pixels.At(window, 10, 230) == kBlue && pixels.At(window, 10, 250) == kBlack;
    })) << pixels.At(window, 600, 100)
        << " " << pixels.At(window, 10, 230) << " " << pixels.At(window, 10, 250);

    DeliverRows(output, 320, 120, 240, {0, 255, 0});

    // ScreenClose shows "Finished....", and returns only once it is dismissed;
    // the window stays until then.
    std::atomic<bool> dismissed{false};
    bool boxSeen = false, windowStayed = false;
    std::thread user([&] {
        std::string box;
        boxSeen = WaitFor([&] { return !(box = FindFinishedBox()).empty(); }, 20);
        if (!boxSeen) {
            // ScreenClose then waits for the window to be closed.
            WaitFor([&] {
                pixels.RequestClose(window);
                return FindDisplayWindow() == 0;
            });
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        windowStayed = FindDisplayWindow() == window;
        dismissed = true;
        // The box may need a moment before it takes keys: press until it goes.
        WaitFor([&] {
            RunCommand("xdotool key --window " + box + " Return");
            return FindFinishedBox().empty();
        });
    });
    output.Close();
    const bool returnedAfterDismiss = dismissed.load();
    user.join();
    EXPECT_TRUE(boxSeen)
        << "no \"LUMRA\" box appeared (SDL draws it with the X core fonts of the package "
           "xfonts-base, see scripts/install-deps.sh)\n"
        << messages.Text();
    EXPECT_TRUE(windowStayed);
    EXPECT_TRUE(returnedAfterDismiss);
    EXPECT_TRUE(WaitFor([] { return FindDisplayWindow() == 0; })) << "the window is still there";
}

// With only the X server's built-in fonts SDL cannot draw its box: the console
// says so, and the window keeps the finished picture until the user closes it.
TEST(ScreenInXvfb, DISABLED_WindowStaysWhenTheBoxCannotBeShown) {
    XPixels pixels;
    ASSERT_TRUE(pixels.ok()) << "no X display to read from";
    TextSink messages;
    Output output(messages.stream());
    output.Open(ScreenSettings(64, 48), "nobox", 64, 48);
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindDisplayWindow()) != 0; }));
    DeliverRows(output, 64, 0, 48, {255, 0, 0});

    std::atomic<bool> closing{false};
    bool windowStayed = false, pictureKept = false, boxSeen = false;
    std::thread user([&] {
        // Long enough for the box to fail; the old code closed the window then.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        windowStayed = FindDisplayWindow() == window;
        pictureKept = pixels.At(window, 32, 24) == kRed;
        std::string box = FindFinishedBox();
        boxSeen = !box.empty();
        if (boxSeen) RunCommand("xdotool key --window " + box + " Return");
        closing = true;
        // Repeated in case the request came while the box was still being tried.
        WaitFor([&] {
            pixels.RequestClose(window);
            return FindDisplayWindow() == 0;
        });
    });
    const std::size_t opened = messages.Text().size();
    output.Close();
    const std::string closed = messages.Text().substr(opened);
    const bool returnedAfterClose = closing.load();
    user.join();
    EXPECT_FALSE(boxSeen) << "the box could be shown: the server has fonts it should not have";
    EXPECT_TRUE(windowStayed);
    EXPECT_TRUE(pictureKept);
    EXPECT_TRUE(returnedAfterClose) << "ScreenClose returned before the window was closed";
    EXPECT_TRUE(std::regex_match(
        closed, std::regex(" Finished\\.\\.\\.\\.\n The message box cannot be shown: .+\n"
                           " Close the window to end.\n")))
        << closed;
    EXPECT_EQ(FindDisplayWindow(), 0u);
}

// The user closes the window half way: rendering goes on, later rows and the
// close do nothing harmful, and no box is shown for a window that is gone.
TEST(ScreenInXvfb, DISABLED_UserClosesTheWindowEarly) {
    TextSink messages;
    Output output(messages.stream());
    output.Open(ScreenSettings(64, 48), "early", 64, 48);
    ASSERT_TRUE(WaitFor([] { return FindDisplayWindow() != 0; }));
    DeliverRows(output, 64, 0, 10, {255, 255, 255});
    // What SDL reports when the window's close button is pressed.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    LoadSdl()->PushEvent(&quit);
    EXPECT_TRUE(WaitFor([] { return FindDisplayWindow() == 0; }));
    DeliverRows(output, 64, 10, 48, {255, 255, 255});
    output.Close();
    EXPECT_EQ(FindFinishedBox(), "");
    // A second run in the same process opens a fresh window.
    ScreenOpen(0, 64, 48);
    EXPECT_NE(FindDisplayWindow(), 0u);
    ScreenClose(messages.stream());
    EXPECT_EQ(messages.Text(), " Rendering to: screen\n Resolution:   64 x 48\n");
    EXPECT_TRUE(WaitFor([] { return FindDisplayWindow() == 0; }));
}

// Run with no display at all.
TEST(ScreenInXvfb, DISABLED_NoDisplay) {
    const auto start = Clock::now();
    StreamRun result = RunWithStream([](std::FILE* stream) {
        Output output(stream);
        output.Open(ScreenSettings(32, 32), "none", 32, 32);
    });
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.message.rfind(" Cannot open the display window, no display available", 0), 0u)
        << result.message;
    EXPECT_EQ(result.output, "");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    ScreenSetPixel(0, 0, 1, 2, 3);  // nothing to draw into: ignored
    ScreenClose(stdout);            // nothing open: returns
}

// ---------------------------------------------------------------------------
// The tests of a normal run: each starts its own virtual display.

std::string RunInside(const std::string& prefix, const std::string& test) {
    return prefix + " '" + SelfPath() +
           "' --gtest_also_run_disabled_tests --gtest_filter='ScreenInXvfb." + test + "'";
}

class Screen : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "timeout"}) {
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        }
    }
    // `server` adds options for the X server.
    void Check(const std::string& test, const std::string& server = "") {
        RunResult result = RunCommand(RunInside(
            "timeout -k 5 120 " + XvfbRun() + " -s '-screen 0 1280x1024x24 " + server + "'", test));
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos)
            << result.output << result.errors;
    }
};

TEST_F(Screen, WindowShowsRowsAndWaitsForTheBox) {
    Check("DISABLED_WindowShowsRowsAndWaitsForTheBox");
}

// A server with only its built-in fonts stands for a desktop without the X
// core fonts, where SDL's box fails.
TEST_F(Screen, WindowStaysUntilClosedWhenTheBoxCannotBeShown) {
    Check("DISABLED_WindowStaysWhenTheBoxCannotBeShown", "-fp built-ins");
}

TEST_F(Screen, UserClosesTheWindowEarly) { Check("DISABLED_UserClosesTheWindowEarly"); }

TEST_F(Screen, NoDisplayEndsTheRunWithMinusOne) {
    RunResult result = RunCommand(
        RunInside("timeout -k 5 60 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11",
                  "DISABLED_NoDisplay"));
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
}

// Left to itself, SDL falls back to a driver that shows nothing when there is
// no display; that too is no display for the user.
TEST_F(Screen, NoDisplayIsReportedWhateverDriverSdlFallsBackTo) {
    RunResult result =
        RunCommand(RunInside("timeout -k 5 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                             "DISABLED_NoDisplay"));
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
}

}  // namespace
