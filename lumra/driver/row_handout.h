// The fast engine's schedule: rows handed to the render threads as they free
// up, so no thread idles while another still has rows of its band.
#pragma once

#include <atomic>

// Hands out the rows first <= y < end in runs: each takes the rows left
// divided by twice the thread count (at least one), long while many rows are
// left and one row at a time near the end. Long runs keep a thread on
// neighbouring rows, which meet the same parts of the scene: handed out one
// at a time, every core fetched them anew and the threads spent 9 to 15 %
// more time on a large mesh. A run of an anti-aliasing mode also samples the
// points above its first row, so fewer runs also mean fewer extra samples.
// The picture depends on none of this.
class RowHandout {
  public:
    void Start(int first, int end, int threads);
    // Claims the next run, first <= y < end; false once every row is taken.
    // Any number of threads may call it at once.
    bool Next(int& first, int& end);

  private:
    std::atomic<int> next_{0};
    int end_ = 0;
    int divisor_ = 2;
};
