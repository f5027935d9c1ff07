#include "lumra/driver/render_loop.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "common/atomic_file.h"
#include "lumra/accel/priority_queue.h"
#include "lumra/accel/ray_count.h"
#include "lumra/driver/long_render.h"
#include "lumra/driver/row_handout.h"
#include "lumra/driver/row_times.h"
#include "lumra/output/output.h"
#include "lumra/output/sdl_library.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/camera.h"
#include "lumra/shading/pixel_loops.h"

int band_start[kMaxThreads];
int band_end[kMaxThreads];

namespace {

// The progress mark: six U+2592 (medium shade) characters in UTF-8.
constexpr char kProgressMark[] =
    "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92";

// Tells the user that a render thread could not be started: a message box
// when one can be shown, otherwise the same text and SDL's reason on the
// console.
void ReportThreadFailure() {
    const char* text = "CreateThread() failed.";
    std::fflush(stdout);
    // Only the video subsystem's own reference is taken and dropped: the
    // screen output's window may be using SDL at the same time.
    bool shown = false;
    const char* failure = "";
    const SdlLibrary* sdl = LoadSdl(&failure);
    std::string reason = failure;
    if (sdl != nullptr && sdl->InitSubSystem(SDL_INIT_VIDEO) == 0) {
        shown = sdl->ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "LUMRA", text, nullptr) == 0;
        if (!shown) reason = sdl->GetError();
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    } else if (sdl != nullptr) {
        reason = sdl->GetError();
    }
    if (!shown) std::printf("\n %s\n The message box cannot be shown: %s\n", text, reason.c_str());
}

using RowRenderer = void (*)(int first, int end, const RowIo& io);

RowRenderer RendererFor(AntialiasingType aa_type) {
    switch (aa_type) {
        case AntialiasingType::Quick:
            return RenderRowsQuick;
        case AntialiasingType::Adaptive:
            return RenderRowsAdaptive;
        default:
            return RenderRowsPlain;
    }
}

// A strip's image holds its rows from its own row 0.
void WriteRunRow(unsigned char* row, int y) { WriteRow(row, y - FirstRow()); }

void WriteTimedRunRow(unsigned char* row, int y) {
    WriteRunRow(row, y);
    RowTimed(y);
}

// Samples through the camera, rows to the output, marks on the progress bar;
// the second also times each row.
const RowIo kCameraRowIo = {CameraSample, WriteRunRow, ProgressTick};
const RowIo kTimedCameraRowIo = {CameraSample, WriteTimedRunRow, ProgressTick};

// The fast engine's rows, shared by its render threads.
RowHandout handout;

// The body of render thread `band` of the exact engine: its band.
void RenderBand(RowRenderer renderer, const RowIo& io, int band) {
    RowClockStart();
    renderer(band_start[band], band_end[band], io);
}

// The body of a render thread of the fast engine: runs of rows until none
// are left. Each sample keys its own random numbers, so which thread renders
// which run does not change the picture.
void RenderRuns(RowRenderer renderer, const RowIo& io) {
    UseKeyedRandom(true);
    int first = 0, end = 0;
    while (!StopRequested() && handout.Next(first, end)) {
        RowClockStart();
        renderer(first, end, io);
    }
}

// The first SIGINT or SIGTERM asks the render threads to stop; a second one
// ends the run at once, leaving the output file as it was.
extern "C" void AskToStop(int signo) {
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signo)) return;
    RemovePendingAtomicFiles();
    signal(signo, SIG_DFL);
    raise(signo);
}

void CatchStopSignals() {
    stopSignal.store(0);
    RemoveAtomicFilesOnSignals();
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void EndAtOnceOnStopSignals() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

// A stopped render keeps what it has (StopOutput) and ends with the status
// of the signal, as if it had ended the program.
void EndIfStopped() {
    const int signo = stopSignal.load();
    if (signo == 0) return;
    StopRenderWatch();
    StopOutput();
    FatalExit(128 + signo);
}

}  // namespace

int FirstRow() { return scene.settings.strip != 0 ? scene.settings.strip_first : 0; }

int EndRow() {
    return scene.settings.strip != 0 ? scene.settings.strip_end : scene.settings.height;
}

std::string RunOutputName() {
    std::string name = scene.settings.output_name;
    if (scene.settings.strip == 0) return name;
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".rows%04d-%04d", FirstRow(), EndRow());
    return name + suffix;
}

void ComputeBands(int n) {
    // The command line only lets 1..kMaxThreads through; anything else would
    // overrun the tables.
    if (n < 1) n = 1;
    if (n > kMaxThreads) n = kMaxThreads;
    const int first = FirstRow();
    const int h = EndRow() - first;
    // Each bound is k*H/n rounded down, so the bands meet and cover every row
    // whatever the height: bands that differ by a row, or are empty when
    // there are more threads than rows, give the same picture, so neither
    // is worth a warning.
    for (int k = 0; k < n; ++k) {
        band_start[k] = first + static_cast<int>(static_cast<long long>(k) * h / n);
        band_end[k] = first + static_cast<int>(static_cast<long long>(k + 1) * h / n);
    }
    std::printf(" Running %d threads\n", n);
}

void ProgressHeader() {
    // In place, the line itself is the scale.
    if (ProgressInPlace()) {
        std::printf("\n");
        return;
    }
    if ((EndRow() - FirstRow()) % 10 == 0)
        std::printf("\n 0%%------------------------------------------------------100%%\n ");
    else
        std::printf("\n 0%%------------------------------------------------------------100%%\n ");
    std::fflush(stdout);
}

void ProgressTick(int y) {
    if (ProgressInPlace()) {
        RowDone(y);
        return;
    }
    // Images lower than ten rows mark every row.
    int step = (EndRow() - FirstRow()) / 10;
    if (step < 1) step = 1;
    if ((y - FirstRow()) % step != 0) return;
    // One call per mark: the stream's lock keeps the six characters together
    // while other threads print theirs.
    std::fputs(kProgressMark, stdout);
    std::fflush(stdout);
}

void RenderScene() {
    Settings& settings = scene.settings;
    // The camera frame first: the estimate behind the warning for a long
    // render traces through it.
    SetupCamera();
    AnnounceLongRender();
    std::printf(" Multi-threaded version of LUMRA running.\n");
    std::printf(" %d processor(s) are present on this machine.\n\n",
                static_cast<int>(std::thread::hardware_concurrency()));
    int count = settings.threadCount;
    if (count < 1) count = 1;
    if (count > kMaxThreads) count = kMaxThreads;
    ComputeBands(count);
    CatchStopSignals();
    OpenOutput(RunOutputName().c_str(), settings.width, EndRow() - FirstRow());
    ProgressHeader();

    const RowRenderer renderer = RendererFor(settings.aa_type);
    const bool fast = settings.engine == Engine::Fast;
    if (fast) handout.Start(FirstRow(), EndRow(), count);
    const RowIo* io = StartRowTimes(FirstRow(), EndRow()) ? &kTimedCameraRowIo : &kCameraRowIo;
    std::thread threads[kMaxThreads];
    const auto start = std::chrono::steady_clock::now();
    StartRenderWatch();
    for (int i = 0; i < count; ++i) {
        try {
            threads[i] = std::thread([renderer, io, fast, i] {
                UseRayCounter(i);
                try {
                    if (fast)
                        RenderRuns(renderer, *io);
                    else
                        RenderBand(renderer, *io, i);
                } catch (const std::bad_alloc&) {
                    QueueOutOfMemory();
                }
            });
        } catch (const std::system_error&) {
            // Threads already running are not waited for: the process ends
            // here, without touching the scene they read.
            ReportThreadFailure();
            FatalExit(1);
        }
    }
    for (int i = 0; i < count; ++i) threads[i].join();
    // The window then waits for the user, for as long as it takes, with
    // nothing left to save: a signal ends the run at once.
    if (settings.output_type == kOutputScreen) EndAtOnceOnStopSignals();
    EndIfStopped();
    StopRenderWatch();
    const auto stop = std::chrono::steady_clock::now();
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    std::printf("\n\n Rendering time: %4.2f second(s)\n", milliseconds * 0.001);
    WriteRowTimes();
    WriteRenderTime(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count(),
                    RaysCounted());

    CloseOutput();
    ReleaseRecords();
    // A signal while the picture was written leaves it whole, and still ends
    // the run as a signal does.
    if (const int signo = stopSignal.load()) FatalExit(128 + signo);
}
