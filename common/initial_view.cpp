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
    double forward[3], right[3], up[3];
};

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalize(double v[3]) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++) v[k] /= length;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The camera frame lumra builds from a viewing direction and up +z.
Frame FrameLookingAlong(const double toEye[3]) {
    Frame f;
    for (int k = 0; k < 3; k++) f.forward[k] = -toEye[k];
    const double z[3] = {0, 0, 1};
    Cross(f.forward, z, f.right);
    Normalize(f.right);
    Cross(f.right, f.forward, f.up);
    Normalize(f.up);
    return f;
}

}  // namespace

ExportView FitViewToBounds(const float boundsMin[3], const float boundsMax[3], double ratio) {
    ExportView view;
    view.fov = kFittedFov;
    double center[3], half[3];
    for (int k = 0; k < 3; k++) {
        center[k] = (double(boundsMin[k]) + boundsMax[k]) / 2;
        half[k] = (double(boundsMax[k]) - boundsMin[k]) / 2;
    }
    // A model of a single point or a single line still needs some size.
    double size = std::max({half[0], half[1], half[2]});
    if (!(size > 0)) size = 1;
    for (double& h : half) h = std::max(h, size * 1e-3);

    const double azimuth = Radians(kAzimuthDegrees), elevation = Radians(kElevationDegrees);
    double toEye[3] = {std::cos(elevation) * std::sin(azimuth),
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
        double q[3];
        for (int k = 0; k < 3; k++) q[k] = (corner >> k & 1) ? half[k] : -half[k];
        double depth = Dot(q, frame.forward);
        distance = std::max(distance, std::fabs(Dot(q, frame.right)) / tanAcross - depth);
        if (boundUp) distance = std::max(distance, std::fabs(Dot(q, frame.up)) / tanUp - depth);
    }
    for (int k = 0; k < 3; k++) {
        view.lookAt[k] = center[k];
        view.position[k] = center[k] + distance * toEye[k];
    }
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
        view.position[0] = view.position[1] = view.position[2] = 20;
        view.fov = 40;
        return view;
    }
    if (cameraIndex >= count) cameraIndex = count - 1;
    if (cameraIndex < 0) cameraIndex = 0;
    const Camera3ds& camera = model.cameras[size_t(cameraIndex)];
    for (int k = 0; k < 3; k++) {
        view.position[k] = camera.position[k];
        view.lookAt[k] = camera.target[k];
    }
    view.fov = LensToFov(camera.lens, factor);
    return view;
}
