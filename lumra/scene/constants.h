// Named tolerances and limits shared by the shapes, the hierarchy and the
// shading.
#pragma once

// Distances below this are ignored so that a ray leaving a surface does not
// hit that surface again.
constexpr double kSurfaceTolerance = 0.001;
// Stands for an unbounded extent, and is the distance reported for a ray that
// hits nothing.
constexpr double kUnbounded = 1e10;
constexpr double kMissDistance = kUnbounded;
// Secondary rays nest at most this deep: a ray traced with a depth counter
// above it is refused (black, distance 0).
constexpr int kMaxTraceDepth = 5;

// The most render threads a run may have.
constexpr int kMaxThreads = 64;
