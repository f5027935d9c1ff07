// The camera frame and primary rays.
#pragma once

#include "lumra/scene/scene.h"

struct Tracer;

// The directions and angles a camera's rays are made of.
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

// The frame of `camera`, made once before the render threads start and
// only read by them.
CameraFrame MakeCameraFrame(const Camera& camera);

// Sets ray.direction to the unit direction through image point (x, y) of
// the tracer's camera; the origin is left as it is.
void PrimaryRay(const Tracer& tracer, double x, double y, Ray& ray);

// The directions PrimaryRay gives at the pixel centres (j + 0.5, y) of a row,
// 0 <= j < count, into directions[j]: the row's part of them worked out
// once.
void PrimaryRow(const Tracer& tracer, double y, int count, Vector3* directions);

// Whether the camera has no lens to sample: SampleCamera then traces the
// primary ray alone.
bool PinholeCamera(const Tracer& tracer);

// Fills `color` with the light arriving along the primary ray (averaging lens
// samples when the camera has an aperture).
void SampleCamera(const Tracer& tracer, const Ray& ray, Color& color, int& depth);
