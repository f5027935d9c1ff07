// What the user sees of a render while it runs: the warning before a render
// that asks for very many rays, and the progress while the threads work. A
// render that may take hours must not run silently.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Tracer;

// Above this many estimated rays a render is announced as long.
constexpr double kLongRenderRays = 4e9;

// The watch over one render whose rows start at `first`. Its warning and
// lines go to `messages`; the progress is one line redrawn in place when
// that stream is a terminal, marks under a scale otherwise.
class RenderWatch {
  public:
    RenderWatch(std::FILE* messages, int first);
    // Ends the watch thread if it still runs, drawing nothing.
    ~RenderWatch();
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    // Before the render, with the accelerator and the camera frame ready:
    // estimates the rays when the progress is drawn in place or the bound
    // (RayBound) passes kLongRenderRays, and warns when the estimate passes
    // kLongRenderRays.
    void Announce(const Tracer& tracer);

    // True when the progress is one line redrawn in place rather than marks
    // under a scale.
    bool InPlace() const { return inPlace_; }

    // While the render threads run. In place: the line shows the share of
    // the work done (the finished rows, each weighed by the pilot's rays;
    // until the first row is done, the rays traced against the estimate),
    // the time elapsed and left and, for a render announced as long, the
    // rays traced; it is redrawn twice a second. Otherwise, for a render
    // announced as long, lines between the progress marks say how many rays
    // have been traced: after 2, 10, 30 and 60 seconds and then every
    // minute. Stop draws the finished line.
    void Start();
    void Stop();

    // Row y of the picture has been handed to the output (in place only).
    // Any render thread may call it.
    void RowDone(int y);

  private:
    double DoneShare() const;
    void DrawLine(bool finished);
    void Watch();
    void EndThread();

    std::FILE* messages_;
    int first_;
    bool inPlace_;
    double announcedRays_ = 0;  // 0 unless Announce warned
    double estimatedRays_ = 0;  // the pilot's estimate, 0 without one

    // Each row's share of the work in fixed point, and the sum of the
    // finished ones, so that render threads add to it without a lock.
    std::vector<std::uint64_t> rowUnits_;
    std::uint64_t totalUnits_ = 0;
    std::atomic<std::uint64_t> doneUnits_{0};

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
    std::chrono::steady_clock::time_point start_;
};

// The line the watch prints between the marks.
void PrintWatchLine(std::FILE* messages, std::uint64_t traced, double estimate, long long seconds);

// The progress line drawn in place, without the carriage return: a bar, the
// share done, the time elapsed, the time left when `left` is not negative
// and the rays traced when `estimate` is above 0; the rays are left out
// when the line would not fit `columns`.
std::string ProgressLine(double done, double elapsed, double left, std::uint64_t traced,
                         double estimate, int columns);
