/*
 * Settles the camera's ratio against the final picture size: FitRatio runs first, then a ratio the
 * scene gave is measured and at most one warning printed.
 */
#include "lumra/driver/picture_shape.h"

#include <cmath>
#include <cstdio>

#include "lumra/scene/scene.h"

namespace {
// Out of square by more than this, circles visibly come out as ellipses.
constexpr double kSquareTolerance = 0.05;
}  // namespace

void FitCameraToPicture(Scene& scene, std::FILE* out) {
    Camera& camera = scene.camera;
    const Settings& settings = scene.settings;
    FitRatio(camera, settings.width, settings.height);
    if (camera.ratio_given == 0) return;
    const double square = SquarePixelRatio(camera, settings.width, settings.height);
    if (square == 0) return;
    const double aspect = PixelAspect(camera, settings.width, settings.height);
    // An aspect of 1.04 passes silently, while 1.08 is reported as 8% wider and 0.9 as 10%
    // narrower; the negated test also returns on a NaN.
    if (!(std::fabs(aspect - 1) > kSquareTolerance)) return;
    std::fprintf(
        out,
        "\n Warning: camera ratio %g makes the pixels of this %d x %d picture %.0f%% %s than "
        "high, so circles come out as ellipses; ratio %.4f makes them square.\n",
        camera.ratio, settings.width, settings.height, std::fabs(aspect - 1) * 100,
        aspect > 1 ? "wider" : "narrower", square);
}
