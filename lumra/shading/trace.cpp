// Recursive ray tracing: nearest hit, surface model, shadows, reflection,
// refraction with absorption, and haze.
//
// Everything here runs in all render threads at once: it reads the tracer
// (scene, accelerator, camera frame), writes only the caller's storage and
// draws random numbers from the calling thread's generator. Nothing is
// allocated per ray.
#include "lumra/shading/trace.h"

#include <cmath>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/scene/texture.h"
#include "lumra/shading/tracer.h"
#include "maths/vector.h"

namespace {

constexpr double kCosineThreshold = 0.001;
constexpr double kAbsorptionThreshold = 0.001;

// A random vector of the cube [-0.5, 0.5]^3 scaled to unit length; draws
// three numbers in the order x, y, z.
Vector3 RandomUnitOffset() {
    double r1 = NextRandom() / 32767.0;
    double r2 = NextRandom() / 32767.0;
    double r3 = NextRandom() / 32767.0;
    Vector3 v = {0.5 - r1, 0.5 - r2, 0.5 - r3};
    Normalize(v);
    return v;
}

// The mirror image of D in the surface with normal N, computed as
// normalize(D / |N.D| + 2N). A ray that grazes the surface (N.D = 0, or so
// close that D / |N.D| overflows) has no such direction; its limit is D
// itself, which is what the ray then continues along.
[[gnu::always_inline]] inline Vector3 MirrorDirection(const Vector3& D, const Vector3& N) {
    double c = std::fabs(Dot(N, D));
    Vector3 R = {D.x / c + 2 * N.x, D.y / c + 2 * N.y, D.z / c + 2 * N.z};
    Normalize(R);
    if (!(std::isfinite(R.x) && std::isfinite(R.y) && std::isfinite(R.z))) return D;
    return R;
}

}  // namespace

namespace {

// ShadePoint; with kAnswered the hit's mirror direction and first light's
// ray (and maybe answer) come prepared (PrepareBatch) in `mirror` and
// `first`. Declared always_inline here too: the body calls itself through
// TraceRay, and without it stayed a call of its own under ShadeHit.
template <bool kAnswered>
[[gnu::always_inline]] inline void ShadeAt(const Tracer& tracer, const Ray& ray,
                                           const SurfacePoint& at, Color& color, int& depth,
                                           const Hit& hit, const Vector3* mirror,
                                           const ShadowAnswer* first);

// The color at the hit of a traced ray at its surface point `at`.
template <bool kAnswered>
void ShadeHitAt(const Tracer& tracer, const Ray& ray, const Hit& hit, const SurfacePoint& at,
                Color& color, int& depth, const Vector3* mirror, const ShadowAnswer* first) {
    ShadeAt<kAnswered>(tracer, ray, at, color, depth, hit, mirror, first);

    // The only clamp: nothing above 1, no lower bound.
    if (color.red > 1) color.red = 1;
    if (color.green > 1) color.green = 1;
    if (color.blue > 1) color.blue = 1;
}

// The color at the hit of a traced ray. Kept apart from TraceRay, whose rays
// that hit nothing then save and set up less.
[[gnu::noinline]] void ShadeHit(const Tracer& tracer, const Ray& ray, const Hit& hit, Color& color,
                                int& depth) {
    SurfacePoint at;
    SurfaceAt(ray, hit, at, tracer.scene);
    ShadeHitAt<false>(tracer, ray, hit, at, color, depth, nullptr, nullptr);
}

// The color of a ray that hits nothing: the haze's where there is haze.
inline Color MissColor(const Settings& s) {
    return s.haze_factor > 0 ? s.haze_color : s.background;
}

// Whether ShadePoint traces light L's shadow ray along `Ld` from a point of
// surface S with normal N (R: the mirror direction where S has a
// highlight). The fast engine traces no sharp shadow ray whose answer
// neither the diffuse term nor the highlight uses (a light behind the
// surface, seen without a highlight); a soft one still draws its numbers,
// which the draws after it need.
inline bool ShadowTraced(const Settings& settings, const Light* L, const Surface& S,
                         const Vector3& N, const Vector3& Ld, const Vector3& R) {
    return !(settings.engine == Engine::Fast && L->shadow_type == ShadowType::Sharp &&
             !(Dot(N, Ld) > kCosineThreshold && S.diffuse > 0) &&
             !(S.specular > 0 && Dot(Ld, R) > kCosineThreshold));
}

// ShadowSharp, inlined into the shading of each light; with kAnswered and
// `first` (the first light's, traced ahead) it takes that answer.
template <bool kAnswered>
[[gnu::always_inline]] inline Color SharpShadow(const Tracer& tracer, const Light* light,
                                                const Primitive* primitive, const Ray& lightRay,
                                                double distance, const ShadowAnswer* first) {
    int blocked;
    if (kAnswered && first != nullptr && first->blocked >= 0) {
        blocked = first->blocked;
    } else {
        blocked = tracer.accelerator.Any(lightRay, distance, primitive);
    }
    if (blocked != 0) return {0, 0, 0};
    return light->color();
}

}  // namespace

double TraceRay(const Tracer& tracer, const Ray& ray, Color& color, int& depth) {
    color = {0, 0, 0};
    if (depth > kMaxTraceDepth) return 0;

    FaceHit hit;
    if (!tracer.accelerator.Nearest(ray, kMissDistance, hit, nullptr)) {
        color = MissColor(tracer.scene.settings);
        return kMissDistance;
    }
    ShadeHit(tracer, ray, hit, color, depth);
    return hit.distance;
}

void PrepareBatch(const Tracer& tracer, const Ray* rays, int count, const int* found,
                  const FaceHit* hits, HitBatch& batch) {
    constexpr int kLanes = Accelerator::kBatchRays;
    const auto* L = static_cast<const Light*>(tracer.scene.lights);
    const bool sharpPoint =
        L != nullptr && L->light_type == LightType::Point && L->shadow_type == ShadowType::Sharp;
    Ray shadows[kLanes];
    double limits[kLanes];
    const Primitive* skips[kLanes];
    int lanes[kLanes];
    int traced = 0;
    for (int k = 0; k < count; ++k) {
        if (found[k] == 0) continue;
        SurfacePoint& at = batch.at[k];
        SurfaceAt(rays[k], hits[k], at, tracer.scene);
        // As ShadePoint starts: its mirror direction, then its first light.
        const Surface& S = *hits[k].primitive->surface;
        const Vector3& D = rays[k].direction;
        Vector3& R = batch.mirror[k];
        R = S.specular > 0 || S.reflection > 0 ? MirrorDirection(D, at.normal) : D;
        if (L == nullptr) continue;
        ShadowAnswer& shadow = batch.first[k];
        shadow.distance = LightDirection(L, at.point, shadow.ray);
        shadow.blocked = -1;
        if (!sharpPoint ||
            !ShadowTraced(tracer.scene.settings, L, S, at.normal, shadow.ray.direction, R))
            continue;
        shadows[traced] = shadow.ray;
        limits[traced] = shadow.distance;
        skips[traced] = hits[k].primitive;
        lanes[traced++] = k;
    }
    if (traced == 0) return;
    int blocked[kLanes];
    tracer.accelerator.AnyBatch(shadows, limits, skips, traced, blocked);
    for (int i = 0; i < traced; ++i) batch.first[lanes[i]].blocked = blocked[i];
}

void ShadeTraced(const Tracer& tracer, const Ray& ray, int found, const Hit& hit, Color& color,
                 int& depth) {
    color = {0, 0, 0};
    if (found == 0) {
        color = MissColor(tracer.scene.settings);
        return;
    }
    ShadeHit(tracer, ray, hit, color, depth);
}

void ShadeBatched(const Tracer& tracer, const Ray& ray, int found, const Hit& hit,
                  const HitBatch& batch, int k, Color& color, int& depth) {
    color = {0, 0, 0};
    if (found == 0) {
        color = MissColor(tracer.scene.settings);
        return;
    }
    ShadeHitAt<true>(tracer, ray, hit, batch.at[k], color, depth, &batch.mirror[k],
                     &batch.first[k]);
}

void ShadePoint(const Tracer& tracer, const Ray& ray, const SurfacePoint& at, Color& color,
                int& depth, const Hit& hit) {
    ShadeAt<false>(tracer, ray, at, color, depth, hit, nullptr, nullptr);
}

namespace {

template <bool kAnswered>
[[gnu::always_inline]] inline void ShadeAt(const Tracer& tracer, const Ray& ray,
                                           const SurfacePoint& at, Color& color, int& depth,
                                           const Hit& hit, const Vector3* mirror,
                                           const ShadowAnswer* first) {
    const Primitive* primitive = hit.primitive;
    const Surface& S = *primitive->surface;
    const Vector3& N = at.normal;
    const Vector3& P = at.point;
    const Vector3& D = ray.direction;
    const Settings& settings = tracer.scene.settings;

    Ray reflected;
    reflected.origin = P;
    reflected.direction = D;
    if (kAnswered) {
        reflected.direction = *mirror;
    } else if (S.specular > 0 || S.reflection > 0) {
        reflected.direction = MirrorDirection(D, N);
    }
    const Vector3& R = reflected.direction;

    // The colour of the ambient and diffuse terms: the surface's, times its
    // texture's where it has one.
    Color base = S.color;
    if (S.texture != nullptr)
        base = base * TextureColor(*S.texture, at.u / S.texture_scale, at.v / S.texture_scale);

    color = S.ambient * base;

    // The haze weight uses the distance to the last light visited, which is
    // the first light of the scene file (the list holds lights newest first).
    double lightDistance = 0;
    bool anyLight = false;
    Ray lightRay;
    for (const Primitive* record = tracer.scene.lights; record != nullptr; record = record->next) {
        const Light* L = static_cast<const Light*>(record);
        // A prepared batch has the first light's ray, and maybe its answer.
        const ShadowAnswer* prepared = kAnswered && record == tracer.scene.lights ? first : nullptr;
        double dist;
        if (prepared != nullptr) {
            lightRay = prepared->ray;
            dist = prepared->distance;
        } else {
            dist = LightDirection(L, P, lightRay);
        }
        lightDistance = dist;
        anyLight = true;
        const Vector3& Ld = lightRay.direction;

        double f = 1;
        if (L->light_type == LightType::Spot) {
            double c = -Dot(Ld, L->direction);
            if (c < L->cos_max) continue;  // outside the cone: no shadow ray, no light
            if (!(c >= L->cos_min)) f = (c - L->cos_max) / (L->cos_min - L->cos_max);
        }

        if (!ShadowTraced(settings, L, S, N, Ld, R)) continue;
        Color Lc = L->shadow_type == ShadowType::Smooth
                       ? ShadowSmooth(tracer, L, primitive, lightRay, dist)
                       : SharpShadow<kAnswered>(tracer, L, primitive, lightRay, dist, prepared);

        double n = Dot(N, Ld);
        if (n > kCosineThreshold && S.diffuse > 0) {
            // Only bright lights are attenuated; the test weighs red and green
            // in full and blue by a third (not weighed for a light that
            // is never attenuated).
            if (L->attenuation_type != AttenuationType::None &&
                Lc.red + Lc.green + Lc.blue / 3 > 1) {
                if (L->attenuation_type == AttenuationType::Distance) {
                    Lc = Lc / dist;
                } else if (L->attenuation_type == AttenuationType::DistanceSquared) {
                    double d2 = dist * dist;
                    Lc = Lc / d2;
                }
            }
            if (L->light_type == LightType::Spot) Lc = Lc * f;
            if (S.brilliance > 1) n = std::pow(n, S.brilliance);
            color += Lc * base * n * S.diffuse;
        }
        // The highlight uses the light color as the diffuse step left it:
        // attenuated and spot-weighted only when that step ran.
        if (S.specular > 0) {
            double s = Dot(Ld, R);
            if (s > kCosineThreshold) {
                double w = std::pow(s, S.roughness) * S.specular;
                color += w * Lc;
            }
        }
    }

    Color A;
    if (S.reflection > 0) {
        ++depth;
        if (S.reflection_type != ReflectionType::Fuzzy) {
            TraceRay(tracer, reflected, A, depth);
        } else {
            // Fuzzy: rays spread around the mirror direction, the spread
            // shrinking with the distance of the hit. Without samples the
            // reflection adds nothing.
            const double k = S.reflection_radius / hit.distance;
            Color sum = {0, 0, 0};
            Ray sample;
            sample.origin = P;
            for (int i = 0; i < S.reflection_samples && !StopRequested(); ++i) {
                Vector3 v = RandomUnitOffset();
                sample.direction = Normalized(AddScaled(R, k, v));
                TraceRay(tracer, sample, A, depth);
                sum += A;
            }
            const int m = S.reflection_samples;
            if (m > 0) {
                A = sum / m;
            } else {
                A = {0, 0, 0};
            }
        }
        color += S.reflection * A;
        --depth;
    }

    if (S.refraction > 0 && S.refraction_index > 1) {
        double a = 1, b = S.refraction_index;
        if (hit.entering != 0) {
            a = S.refraction_index;
            b = 1;
        }
        Ray refracted;
        refracted.origin = P;
        Refract(a, b, D, N, refracted.direction);
        ++depth;
        double t = TraceRay(tracer, refracted, A, depth);
        --depth;
        // Inside the material each unit of distance keeps the fraction given
        // by the surface color.
        if (t > kAbsorptionThreshold && hit.entering != 0) {
            A.red *= std::pow(S.color.red, t);
            A.green *= std::pow(S.color.green, t);
            A.blue *= std::pow(S.color.blue, t);
        }
        color += S.refraction * A;
    }

    // Haze needs a light's distance; a scene without lights leaves its hits
    // unhazed (rays that miss still take the haze color). A factor of 1 or
    // more is a haze so dense that only its color remains.
    if (settings.haze_factor > 0 && anyLight) {
        double base = 1 - settings.haze_factor;
        if (base < 0) base = 0;
        double w = std::pow(base, lightDistance);
        const Color& h = settings.haze_color;
        color = w * color + (1 - w) * h;
    }
}

}  // namespace

double LightDirection(const Light* light, const Vector3& point, Ray& lightRay) {
    Vector3 v = Sub(light->position, point);
    lightRay.origin = point;
    lightRay.direction = Normalized(v);
    return Length(v);
}

Color ShadowSharp(const Tracer& tracer, const Light* light, const Primitive* primitive,
                  const Ray& lightRay, double distance) {
    return SharpShadow<false>(tracer, light, primitive, lightRay, distance, nullptr);
}

Color ShadowSmooth(const Tracer& tracer, const Light* light, const Primitive* primitive,
                   const Ray& lightRay, double distance) {
    const int n = light->light_samples;
    if (n < 1) return {0, 0, 0};
    const double k = light->radius / distance;
    Color sum = {0, 0, 0};
    Ray sample;
    sample.origin = lightRay.origin;
    for (int i = 0; i < n && !StopRequested(); ++i) {
        Vector3 v = RandomUnitOffset();
        sample.direction = Normalized(AddScaled(lightRay.direction, k, v));
        Color c = ShadowSharp(tracer, light, primitive, sample, distance);
        sum += c;
    }
    return sum / n;
}

int Refract(double a, double b, const Vector3& D, const Vector3& N, Vector3& out) {
    const double eta = a / b;
    const double c = -Dot(N, D);
    const double k = 1 - eta * eta * (1 - c * c);
    if (k < 0) {
        // Total internal reflection: the mirror direction.
        out = Normalized(AddScaled(D, 2 * c, N));
        return 0;
    }
    const double m = eta * c - std::sqrt(k);
    out = {eta * D.x + m * N.x, eta * D.y + m * N.y, eta * D.z + m * N.z};
    return 1;
}
