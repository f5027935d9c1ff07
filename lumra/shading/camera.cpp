// The camera frame, primary-ray directions and lens sampling.
#include "lumra/shading/camera.h"

#include <cmath>

#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/shading/trace.h"
#include "lumra/shading/tracer.h"
#include "maths/vector.h"

CameraFrame MakeCameraFrame(const Camera& camera) {
    CameraFrame frame;
    Vector3 U = Normalized(camera.up);
    Vector3 D = Normalized(Sub(camera.look_at, camera.position));
    Vector3 R = Negate(Normalized(Cross(U, D)));
    Vector3 V = Normalized(Cross(R, D));

    frame.view_dir = D;
    frame.right = R;
    frame.true_up = V;
    if (camera.aperture > 0) {
        frame.lens_u = Scale(camera.aperture, R);
        frame.lens_v = Scale(camera.aperture, Normalized(Cross(D, R)));
    } else {
        frame.lens_u = {0, 0, 0};
        frame.lens_v = {0, 0, 0};
    }
    // The vertical half angle is derived from the horizontal one before the
    // tangent is taken (not tan_h / ratio).
    frame.half_fov_v = camera.half_fov / camera.ratio;
    frame.tan_h = std::tan(camera.half_fov);
    frame.tan_v = std::tan(frame.half_fov_v);

    frame.templateRay.origin = camera.position;
    frame.templateRay.direction = D;
    return frame;
}

namespace {

// The unit direction of the flat projection at (u, v), in units of the
// tangents along R and V.
inline Vector3 FlatDirection(const CameraFrame& f, double u, double v) {
    const Vector3& D = f.view_dir;
    const Vector3& R = f.right;
    const Vector3& V = f.true_up;
    Vector3 dir = {D.x + u * R.x + v * V.x, D.y + u * R.y + v * V.y, D.z + u * R.z + v * V.z};
    Normalize(dir);
    return dir;
}

}  // namespace

void PrimaryRay(const Tracer& tracer, double x, double y, Ray& ray) {
    const CameraFrame& f = tracer.camera;
    const Scene& scene = tracer.scene;
    const double W = scene.settings.width;
    const double H = scene.settings.height;
    if (scene.camera.projection_type != 1) {
        double u = (2 * x / W - 1) * f.tan_h;
        double v = -(2 * y / H - 1) * f.tan_v;
        ray.direction = FlatDirection(f, u, v);
        return;
    }
    // Fisheye: the image coordinates are angles, horizontal from -half_fov
    // to +half_fov, vertical positive above the centre.
    const Vector3& D = f.view_dir;
    const Vector3& R = f.right;
    const Vector3& V = f.true_up;
    double a = 2 * scene.camera.half_fov * (x - W / 2) / W;
    double b = -2 * f.half_fov_v * (y - H / 2) / H;
    double ca = std::cos(a), sa = std::sin(a);
    double cb = std::cos(b), sb = std::sin(b);
    double cc = ca * cb;
    Vector3 dir = {cc * D.x + sa * R.x + sb * V.x, cc * D.y + sa * R.y + sb * V.y,
                   cc * D.z + sa * R.z + sb * V.z};
    Normalize(dir);
    ray.direction = dir;
}

void PrimaryRow(const Tracer& tracer, double y, int count, Vector3* directions) {
    const CameraFrame& f = tracer.camera;
    const Scene& scene = tracer.scene;
    if (scene.camera.projection_type == 1) {
        Ray ray;
        for (int j = 0; j < count; ++j) {
            PrimaryRay(tracer, j + 0.5, y, ray);
            directions[j] = ray.direction;
        }
        return;
    }
    const double W = scene.settings.width;
    const double H = scene.settings.height;
    const double v = -(2 * y / H - 1) * f.tan_v;
    for (int j = 0; j < count; ++j) {
        const double x = j + 0.5;
        double u = (2 * x / W - 1) * f.tan_h;
        directions[j] = FlatDirection(f, u, v);
    }
}

namespace {

// Depth of field: every lens sample aims at the point of the primary ray at
// the focal distance. The lens is a square of side 2 * aperture. Kept apart
// from the pinhole's path, which then saves nothing on the stack.
[[gnu::noinline]] void SampleLens(const Tracer& tracer, const Ray& ray, Color& color, int& depth) {
    const Camera& camera = tracer.scene.camera;
    const Vector3& O = ray.origin;
    const Vector3 F = AddScaled(O, camera.focal_length, ray.direction);
    const Vector3& lu = tracer.camera.lens_u;
    const Vector3& lv = tracer.camera.lens_v;
    Color sum = {0, 0, 0};
    Ray sample;
    Color c;
    for (int i = 0; i < camera.camera_samples && !StopRequested(); ++i) {
        double r1 = NextRandom() / 32767.0;
        double r2 = NextRandom() / 32767.0;
        double s1 = r2 > 0.5 ? -r1 : r1;
        double r3 = NextRandom() / 32767.0;
        double r4 = NextRandom() / 32767.0;
        double s2 = r4 > 0.5 ? -r3 : r3;
        sample.origin = {O.x + s1 * lu.x + s2 * lv.x, O.y + s1 * lu.y + s2 * lv.y,
                         O.z + s1 * lu.z + s2 * lv.z};
        sample.direction = Normalized(Sub(F, sample.origin));
        TraceRay(tracer, sample, c, depth);
        sum += c;
    }
    const int n = camera.camera_samples;
    color = sum / n;
}

}  // namespace

bool PinholeCamera(const Tracer& tracer) {
    const Camera& camera = tracer.scene.camera;
    // A lens with no samples (never accepted from a scene) behaves as a
    // pinhole rather than averaging over nothing.
    return !(camera.aperture > 0) || camera.camera_samples < 1;
}

void SampleCamera(const Tracer& tracer, const Ray& ray, Color& color, int& depth) {
    if (PinholeCamera(tracer)) {
        TraceRay(tracer, ray, color, depth);
        return;
    }
    SampleLens(tracer, ray, color, depth);
}
