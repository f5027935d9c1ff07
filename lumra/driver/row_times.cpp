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

std::string TimesPath() {
    const char* name = std::getenv("LUMRA_ROW_TIMES");
    return name != nullptr ? name : "";
}

}  // namespace

RowTimes::RowTimes(int first, int end)
    : path_(TimesPath()),
      first_(first),
      seconds_(!path_.empty() && end > first ? end - first : 0, 0.0) {}

void RowClockStart() { since = ThreadSeconds(); }

void RowTimes::Timed(int y) {
    const double now = ThreadSeconds();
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
