#include "lumra/scene/camera.h"

#include <cmath>

double HalfAngle(double degrees) { return degrees * 0.5 * M_PI / 180.0; }

void SetCameraDefaults(Camera& camera, double fovDegrees) {
    camera.up = {0, 0, 1};
    camera.half_fov = HalfAngle(fovDegrees);
    camera.ratio = 4.0 / 3.0;
    camera.aperture = 0;
    camera.focal_length = 10;
    camera.camera_samples = 16;
    camera.projection_type = 0;
}

void FocusOn(Camera& camera, const Vector3& focalPoint) {
    double dx = focalPoint.x - camera.position.x;
    double dy = focalPoint.y - camera.position.y;
    double dz = focalPoint.z - camera.position.z;
    camera.focal_length = std::sqrt(dx * dx + dy * dy + dz * dz);
}
