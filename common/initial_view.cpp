// The lens conversion and the initial view of a 3DS model.

#include "common/initial_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Focal lengths (mm) and the fields of view (degrees) they give.
const double kLens[13] = {15, 17, 24, 35, 50, 85, 100, 135, 200, 500, 625, 800, 1000};
const double kFov[13] = {115, 102, 84, 63, 46, 28, 24, 18, 12, 5, 4, 3.125, 2.5};

// Direction from the model's centre towards the eye of a fitted view:
// 35 degrees round from the front (-y) towards +x, 25 degrees above.
constexpr double kAzimuthDegrees = 35;
constexpr double kElevationDegrees = 25;

// Share of the picture's half width and half height the box may fill.
constexpr double kFill = 0.9;

double Radians(double degrees) { return degrees * M_PI / 180.0; }

struct Frame {
    Vector3 forward, right, up;
};

// The camera frame lumra builds from a viewing direction and up +z.
Frame FrameLookingAlong(const Vector3& toEye) {
    Frame f;
    f.forward = Negate(toEye);
    f.right = NormalizedByDivision(Cross(f.forward, {0, 0, 1}));
    f.up = NormalizedByDivision(Cross(f.right, f.forward));
    return f;
}

}  // namespace

ExportView FitViewToBounds(const float boundsMin[3], const float boundsMax[3], double ratio) {
    ExportView view;
    view.fov = kFittedFov;
    const Vector3 low = VectorOf(boundsMin), high = VectorOf(boundsMax);
    const Vector3 center = Divide(Add(low, high), 2);
    Vector3 half = Divide(Sub(high, low), 2);
    // A model of a single point or a single line still needs some size.
    double size = std::max({half.x, half.y, half.z});
    if (!(size > 0)) size = 1;
    const double least = size * 1e-3;
    half = {std::max(half.x, least), std::max(half.y, least), std::max(half.z, least)};

    const double azimuth = Radians(kAzimuthDegrees), elevation = Radians(kElevationDegrees);
    const Vector3 toEye = {std::cos(elevation) * std::sin(azimuth),
                           -std::cos(elevation) * std::cos(azimuth), std::sin(elevation)};
    Frame frame = FrameLookingAlong(toEye);

    // lumra's picture spans tan(h) across and tan(h / ratio) up and down,
    // h the horizontal half angle. A corner at offset q from the centre,
    // seen from distance d, lies at depth d + q.forward; it is inside when
    // |q.right| <= (d + q.forward) tan(h) kFill, likewise upwards.
    double tanAcross = std::tan(Radians(kFittedFov / 2)) * kFill;
    // A vertical angle of 90 degrees or more (a tall picture's) sets no
    // bound upwards.
    const double halfUp = Radians(kFittedFov / 2) / ratio;
    const bool boundUp = halfUp < M_PI / 2;
    double tanUp = boundUp ? std::tan(halfUp) * kFill : 0;
    double distance = 0;
    for (int corner = 0; corner < 8; corner++) {
        const Vector3 q = {(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                           (corner & 4) ? half.z : -half.z};
        double depth = Dot(q, frame.forward);
        distance = std::max(distance, std::fabs(Dot(q, frame.right)) / tanAcross - depth);
        if (boundUp) distance = std::max(distance, std::fabs(Dot(q, frame.up)) / tanUp - depth);
    }
    view.lookAt = center;
    view.position = AddScaled(center, distance, toEye);
    return view;
}

double LensToFov(float lens, double factor) {
    // A lens that is not a number is taken as the shortest one.
    if (!(lens >= 15.0f)) lens = 15.0f;
    if (lens > 1000.0f) lens = 1000.0f;
    int c = 12;
    for (int i = 0; i < 13; i++) {
        if (lens < kLens[i]) {
            c = i;
            break;
        }
    }
    if (c == 0) c = 1;
    double l = lens;
    return (kFov[c - 1] +
            (kFov[c] - kFov[c - 1]) * (l - kLens[c - 1]) / (kLens[c] - kLens[c - 1])) *
           factor;
}

bool ModelHasCamera(const Model3ds& model) {
    return model.cameraCount > 0 && !model.cameras.empty();
}

bool ModelHasBounds(const Model3ds& model) {
    for (int k = 0; k < 3; k++) {
        if (!(model.boundsMin[k] <= model.boundsMax[k])) return false;
        if (!std::isfinite(model.boundsMin[k]) || !std::isfinite(model.boundsMax[k])) return false;
    }
    return true;
}

ExportView InitialView(const Model3ds& model, int cameraIndex, double factor) {
    ExportView view;
    int count = int(model.cameras.size());
    if (model.cameraCount < count) count = model.cameraCount;
    if (count <= 0) {
        if (ModelHasBounds(model))
            return FitViewToBounds(model.boundsMin, model.boundsMax, kFramingRatio);
        view.position = {20, 20, 20};
        view.fov = 40;
        return view;
    }
    if (cameraIndex >= count) cameraIndex = count - 1;
    if (cameraIndex < 0) cameraIndex = 0;
    const Camera3ds& camera = model.cameras[size_t(cameraIndex)];
    view.position = VectorOf(camera.position);
    view.lookAt = VectorOf(camera.target);
    view.fov = LensToFov(camera.lens, factor);
    return view;
}
