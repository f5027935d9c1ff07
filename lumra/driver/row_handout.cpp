/*
 * Splits rows into shrinking runs claimed through one atomic counter; Start must finish before any
 * thread calls Next.
 */
#include "lumra/driver/row_handout.h"

void RowHandout::Start(int first, int end, int threads) {
    next_.store(first, std::memory_order_relaxed);
    end_ = end;
    divisor_ = 2 * (threads > 0 ? threads : 1);
}

bool RowHandout::Next(int& first, int& end) {
    // Only the counter is shared: the scene is read-only while threads run.
    int start = next_.load(std::memory_order_relaxed);
    for (;;) {
        if (start >= end_) return false;
        int size = (end_ - start) / divisor_;
        if (size < 1) size = 1;
        // On failure start is reloaded, so the size is computed afresh; 100 rows and 4 threads
        // give 12, then 11.
        if (next_.compare_exchange_weak(start, start + size, std::memory_order_relaxed)) {
            first = start;
            end = start + size;
            return true;
        }
    }
}
