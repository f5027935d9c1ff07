// Each row's cost, for the bench's schedule studies: when the environment
// variable LUMRA_ROW_TIMES names a file, the render writes one line
// "row seconds" per row of the run to it. A row's cost is the CPU time its
// thread spent from the delivery of the row before it in the same thread (or
// the start of the thread's band or run) to its own delivery: CPU time, so
// that other processes taking the core do not count.
#pragma once

#include <string>
#include <vector>

class RowTimes {
  public:
    // Reads LUMRA_ROW_TIMES and makes room for the rows first <= y < end.
    RowTimes(int first, int end);
    // True when the times are wanted.
    bool Wanted() const { return !path_.empty(); }
    // Row y has been delivered by the calling thread.
    void Timed(int y);
    // Writes the file; a file that cannot be written is reported and skipped.
    void Write() const;

  private:
    std::string path_;
    int first_;
    // One slot per row; each row is delivered by exactly one thread.
    std::vector<double> seconds_;
};

// Restarts the calling thread's clock: a band or run begins.
void RowClockStart();

// When LUMRA_RENDER_TIME names a file, the render writes one line to it: its
// wall time in seconds to the nanosecond ("Rendering time" prints it in steps
// of 10 ms, too coarse for the bench's renders of a few hundredths of a
// second) and the rays it traced.
class RenderTime {
  public:
    // Reads LUMRA_RENDER_TIME.
    RenderTime();
    // Writes the line; a file that cannot be written is reported and skipped.
    void Write(long long nanoseconds, unsigned long long rays) const;

  private:
    std::string path_;
};
