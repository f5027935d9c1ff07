// The hierarchy and the traversal over the real shapes.
#include <cstdlib>
#include <random>

#include "accel_fixture.h"
#include "lumra/primitives/primitives.h"

namespace {

using ShapesTest = AccelTest;

TEST_F(ShapesTest, SphereAndPlaneGetOneNodeAndTheNearerHitWins) {
    Primitive* plane = NewPlane(scene, {0, -1, 0}, 2);
    Primitive* sphere = NewSphere(scene, {0, 0, 5}, 1);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(scene.primitiveCount, 2);
    Build();
    ASSERT_TRUE(IsGroup(Root()));
    // The root box is the union of its children's, so the plane's unbounded extent shows here.
    EXPECT_EQ(hierarchy_.Tree().RootMin()[1], -1e10);

    Hit hit{};
    ASSERT_EQ(Nearest(Ray{{0, 0, 0}, {0, 0, 1}}, 1e10, hit, nullptr), 1);
    EXPECT_EQ(hit.primitive, sphere);
    // The center at z = 5 less the radius 1; the ray runs parallel to the plane, which cannot
    // answer.
    EXPECT_DOUBLE_EQ(hit.distance, 4);
    // A shadow ray leaving the sphere downwards meets the plane y = -2 (hit
    // from the side its normal points away from).
    ASSERT_EQ(Nearest(Ray{{0, -1, 5}, {0, -1, 0}}, 1e10, hit, sphere), 1);
    EXPECT_EQ(hit.primitive, plane);
    EXPECT_DOUBLE_EQ(hit.distance, 1);
}

// A single sphere answers every ray alone: a shadow ray from its surface
// towards a light inside it still meets its far side.
TEST_F(ShapesTest, LoneSphereIgnoresLimitAndSkip) {
    Primitive* sphere = NewSphere(scene, {0, 0, 0}, 2);
    Build();
    ASSERT_EQ(Root(), RecordRef(sphere));
    Hit hit{};
    // In a group, the limit of 1 and the skip would each rule this hit out. From z = -2 to the far
    // side at z = 2 is 4.
    ASSERT_EQ(Nearest(Ray{{0, 0, -2}, {0, 0, 1}}, 1, hit, sphere), 1);
    EXPECT_DOUBLE_EQ(hit.distance, 4);
}

TEST_F(ShapesTest, MixedSceneAgreesWithTestingEveryPrimitive) {
    std::mt19937 random(31);
    std::uniform_real_distribution<double> place(-10, 10);
    std::uniform_real_distribution<double> size(0.1, 1);
    for (int i = 0; i < 300; ++i) {
        Vector3 c{place(random), place(random), place(random)};
        if (i % 2 == 0) {
            ASSERT_NE(NewSphere(scene, c, size(random)), nullptr);
        } else {
            auto* v = static_cast<Vector3*>(std::malloc(3 * sizeof(Vector3)));
            v[0] = c;
            // The edges from v[0] are (a, 0, b) and (0, c, -d) with sizes of at least 0.1, so
            // their cross product has z = a * c > 0 and the triangle never collapses to a line.
            v[1] = {c.x + size(random), c.y, c.z + size(random)};
            v[2] = {c.x, c.y + size(random), c.z - size(random)};
            ASSERT_NE(NewTriangle(scene, v), nullptr);
        }
    }
    // Gathered before the build, so the reference does not depend on what the build does to the
    // list.
    std::vector<const Primitive*> all;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) all.push_back(p);
    Build();

    std::uniform_real_distribution<double> unit(-1, 1);
    int found = 0;
    for (int i = 0; i < 3000; ++i) {
        // No shape reaches below z = -11, so rays from z = -15 start outside them all.
        Ray ray{{unit(random) * 12, unit(random) * 12, -15},
                {unit(random) * 0.6, unit(random) * 0.6, 1}};
        Normalize(ray.direction);
        double expected = 1e10;
        for (const Primitive* p : all) {
            Hit local;
            if (Intersect(p, ray, local) && local.distance < expected) expected = local.distance;
        }
        Hit hit{};
        int result = Nearest(ray, 1e10, hit, nullptr);
        // An expected distance still at 1e10, the limit passed in, means that nothing was hit.
        ASSERT_EQ(result, expected < 1e10) << "ray " << i;
        if (result) {
            // Compared without a tolerance: the walk must return the very number Intersect gives
            // for the nearest record.
            ASSERT_EQ(hit.distance, expected) << "ray " << i;
        }
        found += result;
    }
    // Keeps the comparison from passing on misses alone: more than one ray in ten must hit.
    EXPECT_GT(found, 300);
}

}  // namespace
