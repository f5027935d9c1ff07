// What the user sees of a render while it runs: the warning before a render
// that asks for very many rays, and the progress while the threads work. A
// render that may take hours must not run silently.
#pragma once

#include <cstdint>
#include <string>

struct Tracer;

// Above this many estimated rays a render is announced as long.
constexpr double kLongRenderRays = 4e9;

// Before the render, with the accelerator and the camera frame ready: decides
// how progress is shown (in place when standard output is a terminal),
// estimates the rays when that needs it or the bound (RayBound) passes
// kLongRenderRays, and warns when the estimate passes kLongRenderRays.
void AnnounceLongRender(const Tracer& tracer);

// True when the progress is one line redrawn in place rather than marks
// under a scale.
bool ProgressInPlace();

// While the render threads run. In place: the line shows the share of the
// work done (the finished rows, each weighed by the pilot's rays; until the
// first row is done, the rays traced against the estimate), the time
// elapsed and left and, for a render announced as long, the rays traced;
// it is redrawn twice a second. Otherwise, for a render announced as long,
// lines between the progress marks say how many rays have been traced:
// after 2, 10, 30 and 60 seconds and then every minute. StopRenderWatch
// draws the finished line.
void StartRenderWatch();
void StopRenderWatch();

// Row y of the picture has been handed to the output (in place only).
void RowDone(int y);

// The line the watch prints between the marks.
void PrintWatchLine(std::uint64_t traced, double estimate, long long seconds);

// The progress line drawn in place, without the carriage return: a bar, the
// share done, the time elapsed, the time left when `left` is not negative
// and the rays traced when `estimate` is above 0; the rays are left out
// when the line would not fit `columns`.
std::string ProgressLine(double done, double elapsed, double left, std::uint64_t traced,
                         double estimate, int columns);
