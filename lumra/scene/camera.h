// The camera as the scene describes it.
#pragma once

#include "lumra/scene/vector.h"

struct Camera {
    Vector3 position;
    Vector3 look_at;
    Vector3 up;
    double half_fov;  // radians
    double ratio;
    double aperture;
    double focal_length;
    int camera_samples;
    int projection_type;  // 0 flat, 1 fisheye
};

// Radians of half of a full angle given in degrees (a field of view, a spot
// light's cone).
double HalfAngle(double degrees);

// The camera every camera block and the 3DS mode start from: up +z, the given
// full field of view, ratio 4/3, a pinhole (aperture 0, focal length 10, 16
// lens samples when an aperture is set) and the flat projection. Position and
// look_at are left as they are.
void SetCameraDefaults(Camera& camera, double fovDegrees);

// Sets the focal length to the distance from the camera's position to a
// point in focus.
void FocusOn(Camera& camera, const Vector3& focalPoint);
