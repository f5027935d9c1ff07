#include "lumra/driver/long_render.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "lumra/accel/ray_count.h"
#include "lumra/driver/ray_estimate.h"
#include "lumra/driver/render_loop.h"
#include "lumra/shading/tracer.h"

namespace {

double announcedRays = 0;  // 0 unless AnnounceLongRender warned
bool inPlace = false;
int firstRow = 0;          // the run's first row
double estimatedRays = 0;  // the pilot's estimate, 0 without one

// Each row's share of the work in fixed point, and the sum of the finished
// ones, so that render threads add to it without a lock.
constexpr double kShareUnits = 1099511627776.0;  // 2^40
std::vector<std::uint64_t> rowUnits;
std::uint64_t totalUnits = 0;
std::atomic<std::uint64_t> doneUnits{0};

// Never destroyed: a process ended by exit() while the watch runs (the
// window system does so when the display is lost) must not meet a joinable
// thread among its static destructors.
std::mutex& watchLock = *new std::mutex;
std::condition_variable& watchWake = *new std::condition_variable;
bool watchStop = false;
std::thread& watchThread = *new std::thread;
std::chrono::steady_clock::time_point watchStart;

constexpr char kFull[] = "\xE2\x96\x92";   // U+2592, as the progress marks
constexpr char kEmpty[] = "\xE2\x96\x91";  // U+2591
constexpr int kBarCells = 20;

std::string Clock(double seconds) {
    const long long s = std::llround(std::max(seconds, 0.0));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

int TerminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The finished rows' share; before the first row is done (a row may take
// hours), the rays traced against the estimate.
double DoneShare() {
    const std::uint64_t done = doneUnits.load(std::memory_order_relaxed);
    if (done == 0 && estimatedRays > 0) return std::min(0.99, RaysCounted() / estimatedRays);
    if (totalUnits == 0) return 0;
    return std::min(1.0, double(done) / double(totalUnits));
}

void DrawLine(bool finished) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - watchStart).count();
    const double done = finished ? 1 : DoneShare();
    double left = -1;
    if (finished)
        left = 0;
    else if (done > 0)
        left = elapsed * (1 - done) / done;
    const std::string line = ProgressLine(done, elapsed, finished ? -1 : left, RaysCounted(),
                                          announcedRays > 0 ? estimatedRays : 0, TerminalColumns());
    std::printf("\r%s\x1b[K", line.c_str());
    std::fflush(stdout);
}

void Watch() {
    using namespace std::chrono;
    const seconds marks[] = {seconds(2), seconds(10), seconds(30), seconds(60)};
    std::unique_lock<std::mutex> hold(watchLock);
    for (int n = 0;; ++n) {
        if (inPlace) {
            DrawLine(false);
            if (watchWake.wait_for(hold, milliseconds(500), [] { return watchStop; })) return;
            continue;
        }
        const auto due = watchStart + (n < 4 ? marks[n] : seconds(60) * (n - 2));
        if (watchWake.wait_until(hold, due, [] { return watchStop; })) return;
        PrintWatchLine(RaysCounted(), announcedRays,
                       duration_cast<seconds>(steady_clock::now() - watchStart).count());
    }
}

}  // namespace

void AnnounceLongRender(const Tracer& tracer) {
    firstRow = FirstRow(tracer.scene.settings);
    announcedRays = 0;
    estimatedRays = 0;
    inPlace = isatty(STDOUT_FILENO) == 1;
    rowUnits.clear();
    totalUnits = 0;
    // Off a terminal a render the bound shows to be short needs no pilot.
    if (!inPlace && !(RayBound(tracer.scene) > kLongRenderRays)) return;
    const RayEstimate estimate = PilotEstimate(tracer);
    estimatedRays = estimate.rays;
    for (double share : estimate.rowShare) {
        rowUnits.push_back(static_cast<std::uint64_t>(std::llround(share * kShareUnits)));
        totalUnits += rowUnits.back();
    }
    if (!(estimatedRays > kLongRenderRays)) return;
    announcedRays = estimatedRays;
    std::printf(
        "\n Warning: this render may trace about %.3g rays and take a long time;"
        "\n lower the samples, the resolution or the reflections to shorten it.\n",
        estimatedRays);
    std::fflush(stdout);
}

bool ProgressInPlace() { return inPlace; }

void RowDone(int y) {
    const int index = y - firstRow;
    if (index < 0 || index >= static_cast<int>(rowUnits.size())) return;
    doneUnits.fetch_add(rowUnits[index], std::memory_order_relaxed);
}

void StartRenderWatch() {
    ResetRayCounters();
    doneUnits = 0;
    watchStart = std::chrono::steady_clock::now();
    if (!inPlace && announcedRays == 0) return;
    watchStop = false;
    watchThread = std::thread(Watch);
}

void StopRenderWatch() {
    if (!watchThread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(watchLock);
        watchStop = true;
    }
    watchWake.notify_all();
    watchThread.join();
    if (inPlace) DrawLine(true);
}

void PrintWatchLine(std::uint64_t traced, double estimate, long long seconds) {
    std::printf("\n Still rendering after %lld s: %.3g of about %.3g rays traced\n ", seconds,
                double(traced), estimate);
    std::fflush(stdout);
}

std::string ProgressLine(double done, double elapsed, double left, std::uint64_t traced,
                         double estimate, int columns) {
    done = std::clamp(done, 0.0, 1.0);
    const int full = static_cast<int>(done * kBarCells);
    std::string bar = " ";
    for (int k = 0; k < kBarCells; ++k) bar += k < full ? kFull : kEmpty;
    char text[160];
    std::snprintf(text, sizeof text, " %3d%%  %s elapsed", static_cast<int>(done * 100),
                  Clock(elapsed).c_str());
    std::string tail = text;
    if (left >= 0) tail += ", about " + Clock(left) + " left";
    std::string rays;
    if (estimate > 0) {
        std::snprintf(text, sizeof text, ", %.3g of about %.3g rays", double(traced), estimate);
        rays = text;
    }
    // The bar's cells are one column each but three bytes.
    const int width = 1 + kBarCells + static_cast<int>(tail.size());
    if (width + static_cast<int>(rays.size()) < columns) tail += rays;
    return bar + tail;
}
