// How many rays a render will trace, and where in the picture they go.
#pragma once

#include <vector>

#include "lumra/scene/scene.h"

struct Tracer;

// The most rays the loaded scene can ask for: every sample the
// anti-aliasing may take (the adaptive one subdividing every pixel to the
// end), times the lens samples when the camera has an aperture, each ray
// branching as often as the most reflective and refractive surface makes it,
// down to the depth limit, and each traced ray's shadow rays towards every
// light. Reads the flat scene list, so it may run before the hierarchy is
// built.
double RayBound(const Scene& scene);

struct RayEstimate {
    double rays = 0;
    // The share of the run's work in each of its rows (FirstRow + index),
    // summing to 1.
    std::vector<double> rowShare;
};

// The rays of the run, from a pilot pass: the renderer's own sampling over
// a sparse grid of the run's pixels (about one in 256, one in 512 with the
// adaptive anti-aliasing, at least 64 pixels), each pixel's rays counted,
// the lens reduced to one ray and counted as many times as it has samples.
// The pilot runs on threads of its own, so the render's random numbers and
// picture are untouched, and stops early, extrapolating, after about a
// second and a half. When a single pixel may cost more than ten million
// rays the pilot is not run and the bound is the estimate. Traces through
// `tracer`, whose accelerator must be built.
RayEstimate PilotEstimate(const Tracer& tracer);
