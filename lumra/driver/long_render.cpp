/*
 * Reports on a running render from a separate watch thread. Announce comes before Start, since the
 * estimate and row weights it stores help decide whether Start launches that thread and what it
 * prints. Render threads add finished rows to an atomic sum through RowDone, and the watch reads
 * that sum and the ray counters; the mutex and condition variable serve to wake the watch for its
 * end. Stop joins the thread before drawing the finished line, so two threads never draw at once.
 */
#include "lumra/driver/long_render.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "lumra/accel/ray_count.h"
#include "lumra/driver/ray_estimate.h"
#include "lumra/shading/tracer.h"

namespace {

// Whole units let render threads sum shares with an integer atomic add, exact in any order: a
// share of 0.25 becomes 2^38.
constexpr double kShareUnits = 1099511627776.0;  // 2^40, a row's share in fixed point

constexpr char kFull[] = "\xE2\x96\x92";   // U+2592, as the progress marks
constexpr char kEmpty[] = "\xE2\x96\x91";  // U+2591
constexpr int kBarCells = 20;

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and 3725 gives 1:02:05; a
// negative time shows as 0:00.
std::string Clock(double seconds) {
    const long long s = std::llround(std::max(seconds, 0.0));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

RenderWatch::RenderWatch(std::FILE* messages, int first)
    : messages_(messages), first_(first), inPlace_(isatty(fileno(messages)) == 1) {}

RenderWatch::~RenderWatch() { EndThread(); }

// The finished rows' share; before the first row is done (a row may take
// hours), the rays traced against the estimate.
double RenderWatch::DoneShare() const {
    const std::uint64_t done = doneUnits_.load(std::memory_order_relaxed);
    // Capped at 0.99 because the estimate can fall short of the rays really traced, and no row is
    // finished yet.
    if (done == 0 && estimatedRays_ > 0) return std::min(0.99, RaysCounted() / estimatedRays_);
    if (totalUnits_ == 0) return 0;
    return std::min(1.0, double(done) / double(totalUnits_));
}

void RenderWatch::DrawLine(bool finished) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double done = finished ? 1 : DoneShare();
    // Assumes the rest goes at the average pace so far: 30 s at a share of 0.25 leaves 30 * 0.75 /
    // 0.25 = 90 s. The -1 hides the time left while the share is 0.
    double left = -1;
    if (finished)
        left = 0;
    else if (done > 0)
        left = elapsed * (1 - done) / done;
    const std::string line =
        ProgressLine(done, elapsed, finished ? -1 : left, RaysCounted(),
                     announcedRays_ > 0 ? estimatedRays_ : 0, TerminalColumns(messages_));
    std::fprintf(messages_, "\r%s\x1b[K", line.c_str());
    std::fflush(messages_);
}

void RenderWatch::Watch() {
    using namespace std::chrono;
    const seconds marks[] = {seconds(2), seconds(10), seconds(30), seconds(60)};
    // Released only inside the waits, whose predicate is tested before sleeping, so a stop set
    // early still ends the loop.
    std::unique_lock<std::mutex> hold(lock_);
    for (int n = 0;; ++n) {
        if (inPlace_) {
            DrawLine(false);
            if (wake_.wait_for(hold, milliseconds(500), [this] { return stop_; })) return;
            continue;
        }
        // Counted from start_, so printing delays do not add up; n = 4 is due at 120 s, n = 5 at
        // 180 s.
        const auto due = start_ + (n < 4 ? marks[n] : seconds(60) * (n - 2));
        if (wake_.wait_until(hold, due, [this] { return stop_; })) return;
        PrintWatchLine(messages_, RaysCounted(), announcedRays_,
                       duration_cast<seconds>(steady_clock::now() - start_).count());
    }
}

void RenderWatch::Announce(const Tracer& tracer) {
    announcedRays_ = 0;
    estimatedRays_ = 0;
    rowUnits_.clear();
    totalUnits_ = 0;
    // Off a terminal a render the bound shows to be short needs no pilot.
    if (!inPlace_ && !(RayBound(tracer.scene) > kLongRenderRays)) return;
    const RayEstimate estimate = PilotEstimate(tracer);
    estimatedRays_ = estimate.rays;
    for (double share : estimate.rowShare) {
        rowUnits_.push_back(static_cast<std::uint64_t>(std::llround(share * kShareUnits)));
        // Summing the rounded units, rather than assuming 2^40, lets the finished rows reach
        // exactly the total.
        totalUnits_ += rowUnits_.back();
    }
    if (!(estimatedRays_ > kLongRenderRays)) return;
    announcedRays_ = estimatedRays_;
    std::fprintf(messages_,
                 "\n Warning: this render may trace about %.3g rays and take a long time;"
                 "\n lower the samples, the resolution or the reflections to shorten it.\n",
                 estimatedRays_);
    std::fflush(messages_);
}

void RenderWatch::RowDone(int y) {
    const int index = y - first_;
    if (index < 0 || index >= static_cast<int>(rowUnits_.size())) return;
    doneUnits_.fetch_add(rowUnits_[index], std::memory_order_relaxed);
}

void RenderWatch::Start() {
    ResetRayCounters();
    doneUnits_ = 0;
    start_ = std::chrono::steady_clock::now();
    if (!inPlace_ && announcedRays_ == 0) return;
    stop_ = false;
    thread_ = std::thread([this] { Watch(); });
}

void RenderWatch::EndThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so the change cannot fall between the watch's test and its sleep. The
        // lock is dropped before the join, because the watch needs it to wake and return.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RenderWatch::Stop() {
    if (!thread_.joinable()) return;
    EndThread();
    if (inPlace_) DrawLine(true);
}

void PrintWatchLine(std::FILE* messages, std::uint64_t traced, double estimate, long long seconds) {
    std::fprintf(messages, "\n Still rendering after %lld s: %.3g of about %.3g rays traced\n ",
                 seconds, double(traced), estimate);
    std::fflush(messages);
}

std::string ProgressLine(double done, double elapsed, double left, std::uint64_t traced,
                         double estimate, int columns) {
    done = std::clamp(done, 0.0, 1.0);
    // Truncation keeps the bar short of full until the end: 0.999 fills 19 cells.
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
    // The strict comparison keeps the last column free, so adding the rays cannot fill the line to
    // its edge.
    if (width + static_cast<int>(rays.size()) < columns) tail += rays;
    return bar + tail;
}
