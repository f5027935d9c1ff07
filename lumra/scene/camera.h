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
