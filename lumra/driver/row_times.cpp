/*
 * Saves per-row CPU times and a render's total time and ray count to files named by environment
 * variables. RowClockStart sets the calling thread's clock; Timed stores the time since then and
 * restarts it. Write reads the slots without a lock, so it must follow the joining of the threads.
 */
#include "lumra/driver/row_times.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Per thread, as the ray counters: the clock of the thread that delivers a
// row, which the rows' shared sink cannot tell apart otherwise.
thread_local double since = 0;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

std::string PathIn(const char* variable) {
    const char* name = std::getenv(variable);
    return name != nullptr ? name : "";
}

}  // namespace

// path_ is declared before seconds_, so it is already set when the size is chosen.
RowTimes::RowTimes(int first, int end)
    : path_(PathIn("LUMRA_ROW_TIMES")),
      first_(first),
      seconds_(!path_.empty() && end > first ? end - first : 0, 0.0) {}

void RowClockStart() { since = ThreadSeconds(); }

void RowTimes::Timed(int y) {
    const double now = ThreadSeconds();
    // A row below first_ wraps to a huge value, so the one comparison rejects rows on both sides.
    const size_t slot = static_cast<size_t>(y - first_);
    if (slot < seconds_.size()) seconds_[slot] = now - since;
    since = now;
}

void RowTimes::Write() const {
    if (path_.empty()) return;
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, " Cannot write the row times to %s\n", path_.c_str());
        return;
    }
    for (size_t k = 0; k < seconds_.size(); ++k)
        std::fprintf(file, "%d %.9f\n", first_ + static_cast<int>(k), seconds_[k]);
    std::fclose(file);
}

RenderTime::RenderTime() : path_(PathIn("LUMRA_RENDER_TIME")) {}

void RenderTime::Write(long long nanoseconds, unsigned long long rays) const {
    if (path_.empty()) return;
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, " Cannot write the rendering time to %s\n", path_.c_str());
        return;
    }
    // The remainder is padded to nine digits: 50000000 ns prints as 0.050000000.
    std::fprintf(file, "%lld.%09lld %llu\n", nanoseconds / 1000000000, nanoseconds % 1000000000,
                 rays);
    std::fclose(file);
}
