// The view a program starts with on a 3DS model: the model's own camera, or
// one fitted to the model's bounds. Shared by lumra's 3DS mode, 3ds2lms and
// gl3ds2lms so that all three show a model alike.
#pragma once

#include "common/model3ds.h"
#include "maths/vector.h"

// A camera as the parameters file writes it.
struct ExportView {
    Vector3 position = {0, 0, 0};
    Vector3 lookAt = {0, 0, 0};
    Vector3 up = {0, 0, 1};
    double fov = 40;  // horizontal, degrees, as lumra reads it
};

// Factor applied to the lens table: 0.85106385 as a float in 3ds2lms and
// lumra, 40/47 in gl3ds2lms.
inline constexpr double kConverterLensFactor = double(0.85106385f);
inline constexpr double kPreviewerLensFactor = 40.0 / 47.0;

// The ratio a fitted view is framed for when the picture's shape is not
// known (the converter's and the previewer's parameters files), and the
// previewer's window shows: lumra's ratio for a 4:3 picture, 1.3333 as a
// float as scene files once wrote it.
inline constexpr double kFramingRatio = double(1.3333f);

// Field of view of a fitted view, degrees.
inline constexpr double kFittedFov = 40;

// Field of view in degrees for a lens in millimetres (clamped to 15..1000,
// interpolated in the lens table, scaled by `factor`).
double LensToFov(float lens, double factor = kConverterLensFactor);

// True when the model has a camera to start from.
bool ModelHasCamera(const Model3ds& model);

// True when the model's bounds (set by the reader) hold at least one point.
bool ModelHasBounds(const Model3ds& model);

// The view fitted to the box from `boundsMin` to `boundsMax` (finite, min <=
// max): seen from the front right and above, up +z, fov kFittedFov, placed
// so that every corner of the box lies within 90 % of the half width and
// half height of a picture rendered with lumra's `ratio` (the vertical half
// angle is the horizontal one divided by it; a ratio that makes it 90
// degrees or more bounds the width only).
ExportView FitViewToBounds(const float boundsMin[3], const float boundsMax[3], double ratio);

// The view a program starts with: camera `cameraIndex` of the model (an
// index outside the model's cameras is clamped into range); without a
// camera, the view fitted to the model's bounds (FitViewToBounds) for the
// ratio kFramingRatio. A model
// without bounds gets a view from (20, 20, 20) at the origin.
ExportView InitialView(const Model3ds& model, int cameraIndex,
                       double factor = kConverterLensFactor);
