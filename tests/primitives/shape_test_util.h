// Helpers of the shape tests: rays, hits and the checks every shape shares.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"
#include "lumra/scene/scene.h"
#include "support/test_support.h"

// Every case builds its shapes in a scene of its own.
class ShapeTest : public testing::Test {
  protected:
    Scene scene;
};

inline Ray MakeRay(Vector3 origin, Vector3 direction) {
    Normalize(direction);
    return {origin, direction};
}

inline Vector3 At(const Ray& ray, double t) {
    return {ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
            ray.origin.z + t * ray.direction.z};
}

// Intersects and returns 1/0; a hit is left in `hit`.
inline int Cast(const Primitive* p, const Ray& ray, Hit& hit) {
    hit = {-7, -7, nullptr};
    return Intersect(p, ray, hit);
}

// A vertex array on the heap, as the constructors that take one over expect.
inline Vector3* HeapVertices(std::initializer_list<Vector3> list) {
    auto* v = static_cast<Vector3*>(std::malloc(list.size() * sizeof(Vector3)));
    int i = 0;
    for (const Vector3& x : list) v[i++] = x;
    return v;
}

#define EXPECT_VEC_NEAR(actual, ex, ey, ez) \
    do {                                    \
        Vector3 v_ = (actual);              \
        EXPECT_NEAR(v_.x, (ex), 1e-9);      \
        EXPECT_NEAR(v_.y, (ey), 1e-9);      \
        EXPECT_NEAR(v_.z, (ez), 1e-9);      \
    } while (0)

// Everything any hit must satisfy: a number, inside the box, a unit normal
// made of numbers, and a ray going on from the hit point does not meet the same surface
// again at once.
inline void CheckHitProperties(const Scene& scene, const Primitive* p, const Ray& ray,
                               const Hit& hit) {
    ASSERT_TRUE(std::isfinite(hit.distance));
    EXPECT_EQ(hit.primitive, p);
    Vector3 point = At(ray, hit.distance);
    const double pad = 1e-9;
    for (int i = 0; i < 3; ++i) {
        double c = i == 0 ? point.x : (i == 1 ? point.y : point.z);
        EXPECT_GE(c, p->slabMin[i] - pad) << "axis " << i;
        EXPECT_LE(c, p->slabMax[i] + pad) << "axis " << i;
    }
    Vector3 n = NormalAt(p, point, scene);
    ASSERT_TRUE(IsFinite(n));
    EXPECT_NEAR(Dot(n, n), 1.0, 1e-9);
    // Continue from the hit point: the same surface must not be met again
    // within the tolerance. The plane is the exception: it accepts every
    // distance from 0 up, so a ray going on through it meets it at once.
    Ray on = {point, ray.direction};
    Hit again;
    if (Cast(p, on, again)) {
        if (p->type == kPlane) {
            EXPECT_NEAR(again.distance, 0, 1e-9);
        } else {
            EXPECT_GT(again.distance, 0.001);
        }
    }
}
