/*
 * Render threads claim runs of rows by advancing one shared atomic counter; Start sets the plain
 * fields, so it must come before any Next.
 */
#include "lumra/driver/row_handout.h"

void RowHandout::Start(int first, int end, int threads, bool antialiased) {
    next_.store(first, std::memory_order_relaxed);
    end_ = end;
    divisor_ = antialiased ? 2 * (threads > 0 ? threads : 1) : 0;
}

bool RowHandout::Next(int& first, int& end) {
    // Only the counter is shared: the scene is read-only while threads run.
    int start = next_.load(std::memory_order_relaxed);
    for (;;) {
        if (start >= end_) return false;
        // With 4 threads and 100 rows left, 100 / 8 gives a run of 12.
        int size = divisor_ > 0 ? (end_ - start) / divisor_ : 1;
        if (size < 1) size = 1;
        // A failed exchange reloads start, so the size is worked out afresh.
        if (next_.compare_exchange_weak(start, start + size, std::memory_order_relaxed)) {
            first = start;
            end = start + size;
            return true;
        }
    }
}
