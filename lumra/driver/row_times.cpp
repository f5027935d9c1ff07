#include "lumra/driver/row_times.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string path;
int firstRow = 0;
// One slot per row; each row is delivered by exactly one thread.
std::vector<double> seconds;
thread_local double since = 0;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

bool StartRowTimes(int first, int end) {
    const char* name = std::getenv("LUMRA_ROW_TIMES");
    path = name != nullptr ? name : "";
    firstRow = first;
    seconds.assign(!path.empty() && end > first ? end - first : 0, 0.0);
    return !path.empty();
}

void RowClockStart() { since = ThreadSeconds(); }

void RowTimed(int y) {
    const double now = ThreadSeconds();
    const size_t slot = static_cast<size_t>(y - firstRow);
    if (slot < seconds.size()) seconds[slot] = now - since;
    since = now;
}

void WriteRenderTime(long long nanoseconds, unsigned long long rays) {
    const char* name = std::getenv("LUMRA_RENDER_TIME");
    if (name == nullptr || *name == 0) return;
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) {
        std::fprintf(stderr, " Cannot write the rendering time to %s\n", name);
        return;
    }
    std::fprintf(file, "%lld.%09lld %llu\n", nanoseconds / 1000000000, nanoseconds % 1000000000,
                 rays);
    std::fclose(file);
}

void WriteRowTimes() {
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, " Cannot write the row times to %s\n", path.c_str());
        return;
    }
    for (size_t k = 0; k < seconds.size(); ++k)
        std::fprintf(file, "%d %.9f\n", firstRow + static_cast<int>(k), seconds[k]);
    std::fclose(file);
}
