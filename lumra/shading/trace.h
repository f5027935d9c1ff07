// Tracing a ray and shading what it hits.
#pragma once

#include "lumra/accel/accelerator.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/scene.h"

struct Tracer;

// Fills `color` with the light arriving along `ray` in the tracer's scene;
// returns the distance of the hit (1e10 on a miss, 0 when refused by depth).
double TraceRay(const Tracer& tracer, const Ray& ray, Color& color, int& depth);

// What TraceRay gives for a ray whose nearest hit the caller found itself
// (`found`, `hit`: Nearest(ray, kMissDistance, hit, nullptr)), at a depth
// TraceRay traces at.
void ShadeTraced(const Tracer& tracer, const Ray& ray, int found, const Hit& hit, Color& color,
                 int& depth);

// A batch of primary rays whose nearest hits the caller found itself
// (Nearest(ray, kMissDistance, hit, nullptr) for each), made ready to
// shade: each hit's surface point, mirror direction and ray towards the
// scene's first light; the sharp shadow rays of a first point light that
// their shading traces are answered together (AnyBatch).
struct ShadowAnswer {
    Ray ray;
    double distance;
    int blocked;  // Any's answer, -1 when not traced ahead
};
struct HitBatch {
    SurfacePoint at[Accelerator::kBatchRays];
    Vector3 mirror[Accelerator::kBatchRays];
    ShadowAnswer first[Accelerator::kBatchRays];
};
void PrepareBatch(const Tracer& tracer, const Ray* rays, int count, const int* found,
                  const FaceHit* hits, HitBatch& batch);
// What TraceRay gives for ray k of a prepared batch, at a depth TraceRay
// traces at.
void ShadeBatched(const Tracer& tracer, const Ray& ray, int found, const Hit& hit,
                  const HitBatch& batch, int k, Color& color, int& depth);

// The color at a hit: `at` is what SurfaceAt filled for it, `hit` what
// the accelerator reported.
void ShadePoint(const Tracer& tracer, const Ray& ray, const SurfacePoint& at, Color& color,
                int& depth, const Hit& hit);

// Sets lightRay to start at `point` and point at the light; returns the
// distance from the point to the light's position.
double LightDirection(const Light* light, const Vector3& point, Ray& lightRay);

// The light's color as it arrives along lightRay (black when anything but
// `primitive` lies nearer than `distance`).
Color ShadowSharp(const Tracer& tracer, const Light* light, const Primitive* primitive,
                  const Ray& lightRay, double distance);

// The mean of light_samples shadow rays spread around the light's position
// within about its radius.
Color ShadowSmooth(const Tracer& tracer, const Light* light, const Primitive* primitive,
                   const Ray& lightRay, double distance);

// The direction of `direction` refracted at a surface with unit `normal`
// (facing the incoming ray) for the index ratio a / b. Returns 1 when
// refracted, 0 on total internal reflection (out is then the mirror
// direction).
int Refract(double a, double b, const Vector3& direction, const Vector3& normal, Vector3& out);
