#include "lumra/output/screen.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "common/out_of_memory.h"
#include "lumra/output/message_text.h"
#include "lumra/output/sdl_library.h"
#include "lumra/scene/fatal.h"

// Process-wide, as all of the window's state below: SDL gives a process one
// video subsystem, so there is one window, driven by the display thread.
std::recursive_mutex displayLock;

namespace {

// How long ScreenOpen waits for the display thread to report the window.
constexpr auto kOpenTimeout = std::chrono::seconds(30);

enum class DisplayState { Starting, Open, Failed, Ended };

// All guarded by displayLock.
DisplayState state = DisplayState::Ended;
SDL_Window* window = nullptr;  // none until created, and again once closed
SDL_Surface* image = nullptr;  // the off-screen image, imageWidth x imageHeight
int imageWidth = 0;
int imageHeight = 0;
bool boxShowing = false;                 // the "Finished...." box is up: the window stays
char failure[256];                       // why the window could not be made
std::condition_variable_any windowGone;  // signalled when the window is destroyed

const SdlLibrary* sdl = nullptr;  // loaded by ScreenOpen before the display thread starts
bool showFinished = false;
std::thread* displayThread = nullptr;  // never destroyed while it may run

// Events the other threads send to the display thread (SDL's event queue is
// safe to push from any thread). Repaint requests are merged: a new one is
// only pushed when the previous one has been handled.
Uint32 repaintEvent = 0;
Uint32 closeEvent = 0;
std::atomic<bool> repaintPending{false};
std::atomic<bool> eventsReady{false};

// The window system ends the process with exit() when the display is lost
// (Xlib's fatal IO error): from the display thread while the render threads
// may still run, or inside the "Finished...." box, which SDL shows from a
// forked process. Static destructors must run in neither, so this handler,
// registered after them and therefore run before them, ends the process
// first.
// Process-wide: read by the exit handler, which has no other way in.
pid_t lumraPid = 0;
std::atomic<std::thread::id> displayThreadId;

void EndOnLostDisplay() {
    if (getpid() != lumraPid) std::_Exit(1);  // the box's process
    if (std::this_thread::get_id() == displayThreadId.load()) {
        // A fatal end of the display thread: on standard output, as the
        // render threads' are.
        std::fputs("\n The connection to the display was lost.\n", stdout);
        FatalExit(1);
    }
}

// A process forked by SDL for its message box dies with lumra, which may be
// stopped while the box is up: it must not stay behind on the display.
void DieWithLumra() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != lumraPid) _exit(1);
}

void GuardAgainstLostDisplay() {
    static std::once_flag once;
    std::call_once(once, [] {
        lumraPid = getpid();
        std::atexit(EndOnLostDisplay);
        pthread_atfork(nullptr, nullptr, DieWithLumra);
    });
}

void PushEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    sdl->PushEvent(&event);
}

void RequestRepaint() {
    if (!eventsReady.load()) return;
    if (!repaintPending.exchange(true)) PushEvent(repaintEvent);
}

// Copies the whole off-screen image into the window, scaled to its client
// area. Display thread only.
void Paint() {
    std::lock_guard<std::recursive_mutex> hold(displayLock);
    if (window == nullptr || image == nullptr) return;
    SDL_Surface* target = sdl->GetWindowSurface(window);  // renewed after a resize
    if (target == nullptr) return;
    sdl->BlitScaled(image, nullptr, target, nullptr);
    sdl->UpdateWindowSurface(window);
}

void DestroyWindow() {
    std::lock_guard<std::recursive_mutex> hold(displayLock);
    if (window == nullptr) return;
    sdl->DestroyWindow(window);
    window = nullptr;
    windowGone.notify_all();
}

// The user closed the window: rendering goes on without it. While the
// "Finished...." box (which the window owns) is up, ScreenClose closes it.
void UserClosed() {
    std::lock_guard<std::recursive_mutex> hold(displayLock);
    if (!boxShowing) DestroyWindow();
}

void Fail(const char* what) {
    std::snprintf(failure, sizeof failure, "%s: %s", what, sdl->GetError());
    state = DisplayState::Failed;
}

// True unless SDL chose, on its own, one of its drivers that show nothing.
bool IsRealDisplay() {
    const char* driver = sdl->GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = sdl->GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

// Creates the window and the off-screen image; returns false (state Failed)
// when it cannot. Runs with displayLock held.
bool CreateDisplay() {
    // Ctrl+C must still end the renderer, not turn into a window event.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->Init(SDL_INIT_VIDEO) != 0) {
        Fail("no display available");
        return false;
    }
    // Without any display SDL falls back to a driver that draws nowhere; the
    // picture would then be rendered for nobody. Such a driver is only taken
    // when the user names it (SDL_VIDEODRIVER).
    if (!IsRealDisplay()) {
        sdl->SetError("only SDL's %s driver, which shows nothing, could start",
                      sdl->GetCurrentVideoDriver());
        Fail("no display available");
        sdl->Quit();
        return false;
    }
    repaintEvent = sdl->RegisterEvents(2);
    closeEvent = repaintEvent + 1;
    // The size given is the client area's; the window system adds its frame.
    window = sdl->CreateWindow("LUMRA Display", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               imageWidth, imageHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        Fail("the window cannot be created");
        sdl->Quit();
        return false;
    }
    // Black until the rows arrive.
    image = sdl->CreateRGBSurfaceWithFormat(0, imageWidth, imageHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (image == nullptr) {
        Fail("the off-screen image cannot be created");
        sdl->DestroyWindow(window);
        window = nullptr;
        sdl->Quit();
        return false;
    }
    sdl->FillRect(image, nullptr, sdl->MapRGB(image->format, 0, 0, 0));
    sdl->ShowWindow(window);
    Paint();
    repaintPending = false;
    eventsReady = true;
    state = DisplayState::Open;
    return true;
}

void DisplayThread() {
    displayThreadId = std::this_thread::get_id();
    {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        if (!CreateDisplay()) return;
    }
    for (bool running = true; running;) {
        SDL_Event event;
        if (!sdl->WaitEventTimeout(&event, 100)) continue;
        if (event.type == repaintEvent) {
            repaintPending = false;
            Paint();
        } else if (event.type == closeEvent) {
            DestroyWindow();
            running = false;
        } else if (event.type == SDL_QUIT) {
            UserClosed();
        } else if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                    Paint();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    UserClosed();
                    break;
                default:
                    break;
            }
        }
    }
    {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        eventsReady = false;
        sdl->FreeSurface(image);
        image = nullptr;
        state = DisplayState::Ended;
    }
    sdl->Quit();
}

}  // namespace

int ScreenOpen(int flag, int width, int height) {
    showFinished = (flag & 1) != 0;
    const char* reason = "";
    sdl = LoadSdl(&reason);
    if (sdl == nullptr) {
        ExitProgram(
            -1, MessageText(" Cannot open the display window, SDL cannot be loaded: %s\n", reason));
    }
    GuardAgainstLostDisplay();
    {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        window = nullptr;
        state = DisplayState::Starting;
        imageWidth = width;
        imageHeight = height;
    }
    displayThread = new std::thread([] {
        try {
            DisplayThread();
        } catch (const std::bad_alloc&) {
            // A fatal end of the display thread, which has no stream of its
            // own: on standard output, as the render threads' are.
            FatalExit(ReportOutOfMemory(stdout));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + kOpenTimeout;
    for (;;) {
        DisplayState now;
        {
            std::lock_guard<std::recursive_mutex> hold(displayLock);
            now = state;
        }
        if (now == DisplayState::Open) return flag;
        if (now == DisplayState::Failed) {
            displayThread->join();
            delete displayThread;
            displayThread = nullptr;
            ExitProgram(-1, MessageText(" Cannot open the display window, %s\n", failure));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The thread is stuck in the window system; leave it behind.
            displayThread->detach();
            displayThread = nullptr;
            ExitProgram(-1, " Cannot open the display window: no answer from the display.\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ScreenSetPixel(int x, int y, int red, int green, int blue) {
    // Rows arrive left to right: the repaint is asked for once a row's last
    // pixel is in, so that no row stays half painted until the next one.
    bool rowDone;
    {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        if (image == nullptr || x < 0 || y < 0 || x >= imageWidth || y >= imageHeight) return;
        rowDone = x == imageWidth - 1;
        Uint32 value = sdl->MapRGB(image->format, static_cast<Uint8>(red),
                                   static_cast<Uint8>(green), static_cast<Uint8>(blue));
        auto* row = static_cast<Uint8*>(image->pixels) + static_cast<std::size_t>(y) * image->pitch;
        reinterpret_cast<Uint32*>(row)[x] = value;
    }
    if (rowDone) RequestRepaint();
}

void ScreenClose(std::FILE* messages) {
    if (displayThread == nullptr) return;
    SDL_Window* owner;
    bool showBox;
    {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        owner = window;
        showBox = owner != nullptr && showFinished;
        boxShowing = showBox;
    }
    if (owner != nullptr) {
        repaintPending = true;
        PushEvent(repaintEvent);
    }
    if (showBox) {
        const bool shown = sdl->ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "LUMRA",
                                                     "Finished....", owner) == 0;
        if (!shown) {
            // Closing now would take the picture away before anyone saw it:
            // say so on the console and leave the window to the user.
            std::fprintf(
                messages,
                " Finished....\n The message box cannot be shown: %s\n Close the window to end.\n",
                sdl->GetError());
            std::fflush(messages);
        }
        std::unique_lock<std::recursive_mutex> hold(displayLock);
        boxShowing = false;
        if (!shown) windowGone.wait(hold, [] { return window == nullptr; });
    }
    PushEvent(closeEvent);
    displayThread->join();
    delete displayThread;
    displayThread = nullptr;
}
