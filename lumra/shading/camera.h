// The camera frame and primary rays.
#pragma once

#include "lumra/scene/scene.h"

// Derived from scene.camera by SetupCamera before the render threads start;
// read-only afterwards.
struct CameraFrame {
    Vector3 view_dir;  // D
    Vector3 right;     // R
    Vector3 true_up;   // V
    double tan_h;
    double half_fov_v;
    double tan_v;
    Vector3 lens_u;
    Vector3 lens_v;
    Ray templateRay;  // origin = camera position, direction = D
};

extern CameraFrame cameraFrame;

void SetupCamera();

// Sets ray.direction to the unit direction through image point (x, y);
// the origin is left as it is.
void PrimaryRay(double x, double y, Ray& ray);

// Fills `color` with the light arriving along the primary ray (averaging lens
// samples when the camera has an aperture).
void SampleCamera(const Ray& ray, Color& color, int& depth);
