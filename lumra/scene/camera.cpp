/*
 * Derives the camera's half angle, side ratio and focus distance. SetCameraDefaults clears
 * ratio_given, so it has to run before a scene's own ratio is stored; FitRatio later replaces a
 * ratio that was not given. FocusOn measures from position, which must be set by then.
 */
#include "lumra/scene/camera.h"

#include <cmath>

double HalfAngle(double degrees) { return degrees * 0.5 * M_PI / 180.0; }

void SetCameraDefaults(Camera& camera, double fovDegrees) {
    camera.up = {0, 0, 1};
    camera.half_fov = HalfAngle(fovDegrees);
    camera.ratio = 4.0 / 3.0;
    camera.ratio_given = 0;
    camera.aperture = 0;
    camera.focal_length = 10;
    camera.camera_samples = 16;
    camera.projection_type = 0;
}

double SquarePixelRatio(const Camera& camera, int width, int height) {
    // Written as a negation so that a NaN angle also returns 0.
    if (width <= 0 || height <= 0 || !(camera.half_fov > 0)) return 0;
    const double w = width, h = height;
    if (camera.projection_type == 1) return w / h;
    // A pixel spans 2 tan(half_fov) / width across and 2 tan(half_fov / ratio)
    // / height up and down on the image plane.
    if (!(camera.half_fov < M_PI / 2)) return 0;
    // A 90 degree view at 200 x 100 gives 0.785 / atan(0.5), about 1.69 rather than 2.
    return camera.half_fov / std::atan(std::tan(camera.half_fov) * h / w);
}

double PixelAspect(const Camera& camera, int width, int height) {
    const double w = width, h = height;
    const double vertical = camera.half_fov / camera.ratio;
    // half_fov cancels out, leaving ratio * h / w.
    if (camera.projection_type == 1) return camera.half_fov * h / (vertical * w);
    return std::tan(camera.half_fov) * h / (std::tan(vertical) * w);
}

void FitRatio(Camera& camera, int width, int height) {
    if (camera.ratio_given != 0) return;
    const double square = SquarePixelRatio(camera, width, height);
    // Cross-multiplying stays exact: 640 x 480 gives 1920 on both sides.
    const bool fourByThree =
        static_cast<long long>(width) * 3 == static_cast<long long>(height) * 4;
    camera.ratio = fourByThree || square == 0 ? 4.0 / 3.0 : square;
}

void FocusOn(Camera& camera, const Vector3& focalPoint) {
    double dx = focalPoint.x - camera.position.x;
    double dy = focalPoint.y - camera.position.y;
    double dz = focalPoint.z - camera.position.z;
    camera.focal_length = std::sqrt(dx * dx + dy * dy + dz * dz);
}
