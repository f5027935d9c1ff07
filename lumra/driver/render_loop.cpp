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
#include "lumra/shading/pixel_loops.h"
#include "lumra/shading/tracer.h"

namespace {

// The progress mark: six U+2592 (medium shade) characters in UTF-8.
constexpr char kProgressMark[] =
    "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92";

// Tells the user that a render thread could not be started: a message box
// when one can be shown, otherwise the same text and SDL's reason on the
// console.
void ReportThreadFailure(std::FILE* messages) {
    const char* text = "CreateThread() failed.";
    std::fflush(messages);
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
    if (!shown)
        std::fprintf(messages, "\n %s\n The message box cannot be shown: %s\n", text,
                     reason.c_str());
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

// Where the render's rows go: to the output, which holds a strip's rows from
// its own row 0; timed when the row times are wanted; then marked on the
// progress bar.
class RenderSink final : public RowSink {
  public:
    RenderSink(Output& output, RowTimes* times, const ProgressBar& progress, int first)
        : output_(output), times_(times), progress_(progress), first_(first) {}

    void Deliver(unsigned char* row, int y) override {
        output_.WriteRow(row, y - first_);
        if (times_ != nullptr) times_->Timed(y);
        progress_.Tick(y);
    }

  private:
    Output& output_;
    RowTimes* times_;
    const ProgressBar& progress_;
    int first_;
};

// The body of render thread `band` of the exact engine: its band.
void RenderBand(RowRenderer renderer, const RowIo& io, const BandTable& bands, int band) {
    RowClockStart();
    renderer(bands.start[band], bands.end[band], io);
}

// The body of a render thread of the fast engine: runs of rows until none
// are left. Each sample keys its own random numbers, so which thread renders
// which run does not change the picture.
void RenderRuns(RowRenderer renderer, const RowIo& io, RowHandout& handout) {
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

// A stopped render keeps what it has (Output::Stop) and ends with the status
// of the signal, as if it had ended the program.
void EndIfStopped(RenderWatch& watch, Output& output) {
    const int signo = stopSignal.load();
    if (signo == 0) return;
    watch.Stop();
    output.Stop();
    FatalExit(128 + signo);
}

}  // namespace

int FirstRow(const Settings& settings) { return settings.strip != 0 ? settings.strip_first : 0; }

int EndRow(const Settings& settings) {
    return settings.strip != 0 ? settings.strip_end : settings.height;
}

std::string RunOutputName(const Settings& settings) {
    std::string name = settings.output_name;
    if (settings.strip == 0) return name;
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".rows%04d-%04d", FirstRow(settings), EndRow(settings));
    return name + suffix;
}

BandTable ComputeBands(int n, int first, int end, std::FILE* messages) {
    // The command line only lets 1..kMaxThreads through; anything else would
    // overrun the tables.
    if (n < 1) n = 1;
    if (n > kMaxThreads) n = kMaxThreads;
    const int h = end - first;
    // Each bound is k*H/n rounded down, so the bands meet and cover every row
    // whatever the height: bands that differ by a row, or are empty when
    // there are more threads than rows, give the same picture, so neither
    // is worth a warning.
    BandTable bands{};
    for (int k = 0; k < n; ++k) {
        bands.start[k] = first + static_cast<int>(static_cast<long long>(k) * h / n);
        bands.end[k] = first + static_cast<int>(static_cast<long long>(k + 1) * h / n);
    }
    std::fprintf(messages, " Running %d threads\n", n);
    return bands;
}

void ProgressBar::Header() const {
    // In place, the line itself is the scale.
    if (watch_.InPlace()) {
        std::fputs("\n", messages_);
        return;
    }
    if ((end_ - first_) % 10 == 0)
        std::fputs("\n 0%------------------------------------------------------100%\n ", messages_);
    else
        std::fputs("\n 0%------------------------------------------------------------100%\n ",
                   messages_);
    std::fflush(messages_);
}

void ProgressBar::Tick(int y) const {
    if (watch_.InPlace()) {
        watch_.RowDone(y);
        return;
    }
    // Images lower than ten rows mark every row.
    int step = (end_ - first_) / 10;
    if (step < 1) step = 1;
    if ((y - first_) % step != 0) return;
    // One call per mark: the stream's lock keeps the six characters together
    // while other threads print theirs.
    std::fputs(kProgressMark, messages_);
    std::fflush(messages_);
}

void RenderScene(const Scene& scene, const Accelerator& accelerator, std::FILE* messages) {
    const Settings& settings = scene.settings;
    const int first = FirstRow(settings);
    const int end = EndRow(settings);
    // The camera frame first: the estimate behind the warning for a long
    // render traces through it.
    const Tracer tracer(scene, accelerator);
    RenderWatch watch(messages, first);
    watch.Announce(tracer);
    std::fprintf(messages, " Multi-threaded version of LUMRA running.\n");
    std::fprintf(messages, " %d processor(s) are present on this machine.\n\n",
                 static_cast<int>(std::thread::hardware_concurrency()));
    int count = settings.threadCount;
    if (count < 1) count = 1;
    if (count > kMaxThreads) count = kMaxThreads;
    const BandTable bands = ComputeBands(count, first, end, messages);
    CatchStopSignals();
    Output output(messages);
    output.Open(settings, RunOutputName(settings).c_str(), settings.width, end - first);
    const ProgressBar progress(messages, first, end, watch);
    progress.Header();

    const RowRenderer renderer = RendererFor(settings.aa_type);
    const bool fast = settings.engine == Engine::Fast;
    RowHandout handout;
    if (fast) handout.Start(first, end, count);
    RowTimes times(first, end);
    const RenderTime renderTime;
    RenderSink sink(output, times.Wanted() ? &times : nullptr, progress, first);
    const CameraSampler sampler(tracer);
    const RowIo io = CameraRowIo(tracer, sampler, sink, messages);
    std::thread threads[kMaxThreads];
    const auto start = std::chrono::steady_clock::now();
    watch.Start();
    for (int i = 0; i < count; ++i) {
        try {
            threads[i] = std::thread([&, i] {
                UseRayCounter(i);
                try {
                    if (fast)
                        RenderRuns(renderer, io, handout);
                    else
                        RenderBand(renderer, io, bands, i);
                } catch (const std::bad_alloc&) {
                    QueueOutOfMemory();
                }
            });
        } catch (const std::system_error&) {
            // Threads already running are not waited for: the process ends
            // here, without touching what they read.
            ReportThreadFailure(messages);
            FatalExit(1);
        }
    }
    for (int i = 0; i < count; ++i) threads[i].join();
    // The window then waits for the user, for as long as it takes, with
    // nothing left to save: a signal ends the run at once.
    if (settings.output_type == kOutputScreen) EndAtOnceOnStopSignals();
    EndIfStopped(watch, output);
    watch.Stop();
    const auto stop = std::chrono::steady_clock::now();
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    std::fprintf(messages, "\n\n Rendering time: %4.2f second(s)\n", milliseconds * 0.001);
    times.Write();
    renderTime.Write(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count(),
                     RaysCounted());

    output.Close();
    // A signal while the picture was written leaves it whole, and still ends
    // the run as a signal does.
    if (const int signo = stopSignal.load()) FatalExit(128 + signo);
}
