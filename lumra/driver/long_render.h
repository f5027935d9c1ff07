// Renders that ask for very many rays: the estimate, the warning before the
// render and the lines that show it is still going. A render that may take
// hours must not run silently.
#pragma once

#include <cstdint>

// Above this many estimated rays a render is announced as long.
constexpr double kLongRenderRays = 4e9;

// Rays the loaded scene asks for: one sample per pixel (times the lens
// samples when the camera has an aperture), each ray branching as often as
// the most reflective and refractive surface makes it, down to the depth
// limit, and each traced ray's shadow rays towards every light. Reads the
// flat scene list, so it runs before the hierarchy is built.
double EstimateRays();

// Prints the warning with the estimate when it passes kLongRenderRays and
// remembers it for StartRenderWatch.
void AnnounceLongRender();

// For a render announced as long, starts a thread that prints, between the
// progress marks, how many rays have been traced: after 2, 10, 30 and 60
// seconds and then every minute. StopRenderWatch ends it.
void StartRenderWatch();
void StopRenderWatch();

// The line the watch prints.
void PrintWatchLine(std::uint64_t traced, double estimate, long long seconds);
