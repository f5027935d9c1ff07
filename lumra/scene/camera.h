// The camera as the scene describes it.
#pragma once

#include "maths/vector.h"

struct Camera {
    Vector3 position;
    Vector3 look_at;
    Vector3 up;
    double half_fov;  // radians
    double ratio;     // the vertical half angle is half_fov / ratio
    int ratio_given;  // 1 when the scene set `ratio`; 0 lets the picture's shape decide
    double aperture;
    double focal_length;
    int camera_samples;
    int projection_type;  // 0 flat, 1 fisheye
};

// Radians of half of a full angle given in degrees (a field of view, a spot
// light's cone).
double HalfAngle(double degrees);

// The camera every camera block and the 3DS mode start from: up +z, the given
// full field of view, ratio 4/3 (not given, so FitRatio may change it), a
// pinhole (aperture 0, focal length 10, 16 lens samples when an aperture is
// set) and the flat projection. Position and look_at are left as they are.
void SetCameraDefaults(Camera& camera, double fovDegrees);

// The ratio that makes the pixels of a width x height picture square: as
// wide as high in angle at the centre of the picture. Flat projection:
// half_fov / atan(tan(half_fov) * height / width); fisheye: width / height.
// 0 when there is none (no picture, or a flat view of 180 degrees or more).
double SquarePixelRatio(const Camera& camera, int width, int height);

// How much wider than high the pixels of a width x height picture are in
// angle at its centre with the camera's ratio: 1 is square.
double PixelAspect(const Camera& camera, int width, int height);

// A ratio the scene did not give follows the picture: 4/3 for a 4:3 picture
// (as it always was), the square-pixel ratio for any other shape.
void FitRatio(Camera& camera, int width, int height);

// Sets the focal length to the distance from the camera's position to a
// point in focus.
void FocusOn(Camera& camera, const Vector3& focalPoint);
