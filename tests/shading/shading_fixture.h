// Small shapes and scene helpers for the camera and shading tests. The shapes
// are kept here, independent of the real primitives, so every expected color
// can be worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/random.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/tracer.h"

namespace shading_test {

// The plane N . X = d. `entering` is set when the ray meets its front side
// (against N), as for the real closed shapes.
struct TestPlane : Primitive {
    Vector3 n;
    double d;
};

// Rays passed to any Intersect of the test shapes on this thread (when set).
inline thread_local std::vector<Ray>* recordedRays = nullptr;

inline int TestPlaneIntersect(const Primitive* p, const Ray& ray, Hit& hit) {
    if (recordedRays != nullptr) recordedRays->push_back(ray);
    const TestPlane* plane = static_cast<const TestPlane*>(p);
    const Vector3& n = plane->n;
    double denom = n.x * ray.direction.x + n.y * ray.direction.y + n.z * ray.direction.z;
    if (denom == 0) return 0;
    double t = (plane->d - (n.x * ray.origin.x + n.y * ray.origin.y + n.z * ray.origin.z)) / denom;
    if (t < 0.001) return 0;
    hit.distance = t;
    hit.entering = denom < 0;
    hit.primitive = p;
    return 1;
}

inline Vector3 TestPlaneNormal(const Primitive* p, const Vector3&, const Scene&) {
    return static_cast<const TestPlane*>(p)->n;
}

// The kind code of the test plane.
constexpr int kTestPlane = kTexturedPatch + 1;

inline Surface MatteSurface(Color color, double ambient, double diffuse) {
    Surface s{};
    s.color = color;
    s.ambient = ambient;
    s.diffuse = diffuse;
    s.brilliance = 1;
    s.roughness = 1;
    s.refraction_index = 1;
    return s;
}

// Starts every test with a scene of its own and the calling thread's
// generator reset; traces through the bounding hierarchy, built over the
// scene as it is when the tracer is made.
class ShadingTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRandom(); }

    TestPlane* AddPlane(Vector3 n, double d, const Surface& surface) {
        TestPlane* plane = AllocRecord<TestPlane>(scene);
        plane->type = kTestPlane;
        RegisterKind(kTestPlane, TestPlaneIntersect, TestPlaneNormal, nullptr);
        plane->n = n;
        plane->d = d;
        for (int i = 0; i < 3; ++i) {
            plane->slabMin[i] = -1e10;
            plane->slabMax[i] = 1e10;
        }
        CopySurface(scene, plane, surface);
        Primitive* record = plane;
        ListPush(scene.primitives, record);
        ++scene.primitiveCount;
        return plane;
    }

    Light* AddPointLight(Vector3 position, Color color,
                         AttenuationType attenuation = AttenuationType::None) {
        NewLight(scene, position, color, LightType::Point, attenuation, ShadowType::Sharp, 0, 1, 0,
                 0, {0, 0, 0});
        return static_cast<Light*>(scene.lights);
    }

    // The render context over the scene as it is now.
    Tracer MakeTracer() {
        hierarchy_.Build(scene);
        return Tracer(scene, hierarchy_);
    }

    Scene scene;
    HierarchyAccelerator hierarchy_;
};

}  // namespace shading_test
