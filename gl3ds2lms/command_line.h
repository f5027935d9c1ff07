// The previewer's command line, banner, usage text and start-up numbers that
// need no window.
#pragma once

#include <cstdio>
#include <string>

#include "gl3ds2lms/preview_state.h"
#include "maths/vector.h"

enum class PreviewParse {
    Run,        // options read; go on
    Usage,      // wrong arguments: print the usage text, status -1
    Help,       // -?, --help, /? or -h given last: the usage text, status 0
    Version,    // --version: status 0
    BadWidth,   // -w 0 or less, status -1
    BadHeight,  // -h 0 or less, status -1
};

// Reads the options into `state` (later options override earlier ones). For
// Usage, `fault` (when given) names the wrong argument unless there was none.
PreviewParse ParsePreviewerArguments(int argc, const char* const* argv, PreviewState& state,
                                     std::string* fault = nullptr);

void PrintPreviewerBanner(std::FILE* out);
void PrintPreviewerUsage(std::FILE* out);

struct ClippingPlanes {
    double nearPlane;
    double farPlane;
};

// Near and far clipping distances from the model box and the eye point (the
// eye is taken in single precision): the distance from the eye to the box
// centre minus and plus the box diagonal, the near one kept within
// 0.01..10 and the far one at least 500.
ClippingPlanes ComputeClipping(const float boxMin[3], const float boxMax[3], const Vector3& eye);

// The model counts printed on `out` after start-up.
void PrintPreviewStatistics(std::FILE* out, const PreviewState& state);
