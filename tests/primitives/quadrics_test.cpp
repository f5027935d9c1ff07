/*
 * Checks how spheres, planes and cones are intersected, which normals and bounding boxes they get,
 * and how they are printed. Most tests build one shape in the fixture's scene and hand RunCases a
 * table of rays; it casts each ray, compares the result with the row and then applies the checks
 * shared by all shapes. The suite names are aliases of one fixture class, and each test starts
 * with an empty scene. Degenerate shapes are cast directly, as they must yield no hit at all.
 */
#include <vector>

#include "shape_test_util.h"

namespace {

using Sphere_ = ShapeTest;

// One row of a ray table. The direction may have any length, because MakeRay normalises it, and
// the distance is therefore measured in scene units. For a row with 0 hits the last three fields
// are not compared.
struct RayCase {
    const char* name;
    Vector3 origin, direction;
    int hits;
    double distance;
    int entering;
    Vector3 normal;
};

// A wrong hit count leaves this function through ASSERT_EQ, so the remaining rows of that table
// are not run, while the calling test carries on after the call.
void RunCases(const Scene& scene, const Primitive* p, const std::vector<RayCase>& cases) {
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray = MakeRay(c.origin, c.direction);
        Hit hit;
        int got = Cast(p, ray, hit);
        ASSERT_EQ(got, c.hits);
        if (!got) {
            // A miss leaves the distance and the primitive as they were.
            EXPECT_EQ(hit.distance, -7);
            EXPECT_EQ(hit.primitive, nullptr);
            continue;
        }
        EXPECT_NEAR(hit.distance, c.distance, 1e-9);
        EXPECT_EQ(hit.entering, c.entering);
        EXPECT_VEC_NEAR(NormalAt(p, At(ray, hit.distance), scene), c.normal.x, c.normal.y,
                        c.normal.z);
        // This casts a second ray from the hit point, so each hit row also tests that the surface
        // is not found again right where it was left.
        CheckHitProperties(scene, p, ray, hit);
    }
}

TEST_F(Sphere_, RaysFromOutsideInsideAndBehind) {
    Primitive* s = NewSphere(scene, {0, 0, 0}, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, kSphere);
    // Half the chord at x = 0.5, about 0.866. The ray from z = -5 meets the sphere at z = -g,
    // after 5 - g, about 4.134.
    const double g = std::sqrt(1 - 0.5 * 0.5);
    // The normal points outwards even when the ray leaves from inside; only the entering flag
    // tells the two apart. A tangent ray counts as a hit, and a start on the surface skips the
    // root at 0 and reports the far side at 2.
    RunCases(scene, s,
             {
                 {"outside", {0, 0, -5}, {0, 0, 1}, 1, 4, 1, {0, 0, -1}},
                 {"from the center", {0, 0, 0}, {0, 0, 1}, 1, 1, 0, {0, 0, 1}},
                 {"behind", {0, 0, 2}, {0, 0, 1}, 0, 0, 0, {}},
                 {"grazing", {1, 0, -5}, {0, 0, 1}, 1, 5, 1, {1, 0, 0}},
                 {"off to the side", {1.001, 0, -5}, {0, 0, 1}, 0, 0, 0, {}},
                 {"on the surface, inwards", {0, 0, -1}, {0, 0, 1}, 1, 2, 0, {0, 0, 1}},
                 {"chord", {0.5, 0, -5}, {0, 0, 1}, 1, 5 - g, 1, {0.5, 0, -g}},
             });
}

TEST_F(Sphere_, ExtentsAndCount) {
    Primitive* s = NewSphere(scene, {1, -2, 3}, 2);
    EXPECT_EQ(scene.primitives, s);
    EXPECT_EQ(scene.primitiveCount, 1);
    const double lo[3] = {-1, -4, 1}, hi[3] = {3, 0, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->slabMin[i], lo[i]);
        EXPECT_EQ(s->slabMax[i], hi[i]);
    }
    // New shapes go to the head of the scene's list, so the plane comes first and links to the
    // older sphere.
    Primitive* p = NewPlane(scene, {0, 0, 1}, 0);
    EXPECT_EQ(scene.primitives, p);
    EXPECT_EQ(p->next, s);
    EXPECT_EQ(scene.primitiveCount, 2);
}

using Plane_ = ShapeTest;

TEST_F(Plane_, OneSidedAndFromZeroUp) {
    // Only the normal is scaled, not the 5: the plane lies at z = 5, not at 2.5 as 2z = 5 would
    // give.
    Primitive* p = NewPlane(scene, {0, 0, 2}, 5);  // z = 5, normalised
    EXPECT_EQ(p->type, kPlane);
    // A hit needs a ray running with the normal, so the ray coming down from z = 10 misses. In the
    // slanted row the unit direction rises 0.8 per unit, and the height of 4 left to climb gives
    // distance 5.
    RunCases(scene, p,
             {
                 {"along the normal", {0, 0, 0}, {0, 0, 1}, 1, 5, 1, {0, 0, 1}},
                 {"against the normal", {0, 0, 10}, {0, 0, -1}, 0, 0, 0, {}},
                 {"parallel", {0, 0, 0}, {1, 0, 0}, 0, 0, 0, {}},
                 {"behind the origin", {0, 0, 6}, {0, 0, 1}, 0, 0, 0, {}},
                 {"slanted", {0, 0, 1}, {0, 3, 4}, 1, 5, 1, {0, 0, 1}},
             });
    Hit hit;
    // A cosine just below the tolerance is no hit.
    Ray shallow = MakeRay({0, 0, 0}, {1, 0, 0.0009});
    EXPECT_EQ(Cast(p, shallow, hit), 0);
    // Cast presets this field to -7, so 0 shows that a miss writes the flag although it leaves the
    // distance alone.
    EXPECT_EQ(hit.entering, 0);
    // A ray starting on the plane meets it at distance 0.
    ASSERT_EQ(Cast(p, MakeRay({3, 4, 5}, {0, 0, 1}), hit), 1);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.entering, 1);
    // An unbounded plane still gets a finite box, which keeps the inside-the-box check usable for
    // its hits.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->slabMin[i], -1e10);
        EXPECT_EQ(p->slabMax[i], 1e10);
    }
}

using Cone_ = ShapeTest;

TEST_F(Cone_, CylinderAlongZ) {
    Primitive* c = NewCone(scene, {0, 0, 0}, 1, {0, 0, 10}, 1);
    EXPECT_EQ(c->type, kCone);
    // Unlike the sphere, the cone expects entering to be 0 even for hits from outside. The ray
    // into the open end drifts 0.1 sideways per unit of z, so it reaches the wall x = 1 at z = 5,
    // after 10 times the length of (0.1, 0, 1). The slanted ray needs 4 / 0.6 = 20/3 to reach x =
    // -1, at a height of about 7.33.
    RunCases(
        scene, c,
        {
            {"near wall", {-5, 0, 5}, {1, 0, 0}, 1, 4, 0, {-1, 0, 0}},
            {"from the axis", {0, 0, 5}, {1, 0, 0}, 1, 1, 0, {1, 0, 0}},
            {"above the cap", {-5, 0, 11}, {1, 0, 0}, 0, 0, 0, {}},
            {"below the base", {-5, 0, -0.5}, {1, 0, 0}, 0, 0, 0, {}},
            {"along the axis (open ends)", {0, 0, -5}, {0, 0, 1}, 0, 0, 0, {}},
            {"into the open end", {0, 0, -5}, {0.1, 0, 1}, 1, std::sqrt(1.01) * 10, 0, {1, 0, 0}},
            {"misses aside", {-5, 1.5, 5}, {1, 0, 0}, 0, 0, 0, {}},
            {"slanted", {-5, 0, 2}, {3, 0, 4}, 1, 20.0 / 3, 0, {-1, 0, 0}},
        });
    const double lo[3] = {-1, -1, 0}, hi[3] = {1, 1, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c->slabMin[i], lo[i], 1e-12);
        EXPECT_NEAR(c->slabMax[i], hi[i], 1e-12);
    }
    // The axis is along z, so the auxiliary direction is y.
    const Cone* cone = static_cast<const Cone*>(c);
    EXPECT_VEC_NEAR(cone->crossU, -1, 0, 0);  // z x y
    EXPECT_NEAR(Dot(cone->crossV, cone->axis), 0, 1e-12);
}

// Swapping the ends turns the axis round, which must not change the hit, the outward normal or the
// height limits.
TEST_F(Cone_, ReversedAxisSameSurface) {
    Primitive* c = NewCone(scene, {0, 0, 10}, 1, {0, 0, 0}, 1);
    RunCases(scene, c,
             {
                 {"near wall", {-5, 0, 5}, {1, 0, 0}, 1, 4, 0, {-1, 0, 0}},
                 {"above", {-5, 0, 10.5}, {1, 0, 0}, 0, 0, 0, {}},
             });
}

TEST_F(Cone_, SlantedCylinderHitsAtItsRadius) {
    const double k = 1 / std::sqrt(3.0);
    Primitive* c = NewCone(scene, {0, 0, 0}, 0.5, {3, 3, 3}, 0.5);
    // Through the middle (1.5, 1.5, 1.5), perpendicular to the axis.
    Vector3 dir = {1, -1, 0};
    Normalize(dir);
    // Starts 5 units before the middle of the axis, so the wall of radius 0.5 is met at 4.5.
    Vector3 origin = {1.5 - 5 * dir.x, 1.5 - 5 * dir.y, 1.5};
    RunCases(scene, c, {{"perpendicular", origin, dir, 1, 4.5, 0, {dir.x * -1, dir.y * -1, 0}}});
    // The box is the exact box of the end circles.
    double s = std::sqrt(1 - k * k);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c->slabMin[i], -0.5 * s, 1e-12);
        EXPECT_NEAR(c->slabMax[i], 3 + 0.5 * s, 1e-12);
    }
}

TEST_F(Cone_, TrueConeNormalLeansOnTheSlope) {
    Primitive* c = NewCone(scene, {0, 0, 0}, 2, {0, 0, 2}, 0);  // slope -1
    const double r = 1 / std::sqrt(2.0);
    // The radius at height z is 2 - z, so at height 1 the wall stands at x = -1. For the single
    // root, x = -5 + t and z = 4 - t give 5 - t = t - 2, so t = 3.5 at height 0.5. The last ray
    // solves to t = 2 at height -1, which is below the base and therefore refused.
    RunCases(scene, c,
             {
                 {"height 1", {-5, 0, 1}, {1, 0, 0}, 1, 4, 0, {-r, 0, r}},
                 {"height 1.5 from y", {0, -5, 1.5}, {0, 1, 0}, 1, 4.5, 0, {0, -r, r}},
                 // Parallel to a side line: the quadratic term is exactly 0.
                 {"one root only", {-5, 0, 4}, {1, 0, -1}, 1, 3.5 * std::sqrt(2.0), 0, {-r, 0, r}},
                 {"one root, below the base", {-5, 0, 1}, {1, 0, -1}, 0, 0, 0, {}},
             });
    // The apex has no radial direction: the normal is along the axis, not
    // non-numbers.
    Vector3 n = NormalAt(c, {0, 0, 2}, scene);
    EXPECT_TRUE(IsFinite(n));
    EXPECT_VEC_NEAR(n, 0, 0, 1);
}

TEST_F(Cone_, CoincidentEndsNeverHitAndBoxIsANumber) {
    // Equal end points leave the axis without a direction to normalise, yet the box must stay
    // finite and ordered.
    Primitive* c = NewCone(scene, {1, 2, 3}, 1, {1, 2, 3}, 2);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(c->slabMin[i]));
        EXPECT_TRUE(std::isfinite(c->slabMax[i]));
        EXPECT_LE(c->slabMin[i], c->slabMax[i]);
    }
    const Vector3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {-1, 0.2, 0.1}};
    for (const Vector3& d : dirs) {
        Hit hit;
        // Stepping back by 5 * d aims each ray straight through the shared point, whatever the
        // length of d; the next cast starts on that point.
        EXPECT_EQ(Cast(c, MakeRay({1 - 5 * d.x, 2 - 5 * d.y, 3 - 5 * d.z}, d), hit), 0);
        EXPECT_EQ(Cast(c, MakeRay({1, 2, 3}, d), hit), 0);
    }
}

// A zero plane normal must not turn into a hit at a non-number distance.
TEST_F(Plane_, ZeroNormalNeverHits) {
    // With no direction to measure against, neither an axis-parallel nor a diagonal ray may hit.
    Primitive* p = NewPlane(scene, {0, 0, 0}, 1);
    Hit hit;
    EXPECT_EQ(Cast(p, MakeRay({0, 0, 0}, {0, 0, 1}), hit), 0);
    EXPECT_EQ(Cast(p, MakeRay({0, 0, 0}, {1, 1, 1}), hit), 0);
}

TEST(QuadricPrint, Formats) {
    Scene scene;
    Primitive* s = NewSphere(scene, {1, 2.5, -3}, 0.25);
    Primitive* p = NewPlane(scene, {0, 0, 2}, 5);
    Primitive* c = NewCone(scene, {0, 0, 0}, 1, {0, 0, 10}, 0.5);
    TextSink r;
    PrintRecord(s, r.stream());
    PrintRecord(p, r.stream());
    PrintRecord(c, r.stream());
    // The plane prints its unit normal and the negated distance, so the 5 passed in appears as -5.
    EXPECT_EQ(r.Text(),
              "Sphere: Cx = 1, Cy = 2.5, Cz = -3, R = 0.25\n"
              "Plane: Nx = 0, Ny = 0, Nz = 1, D = -5\n"
              "Cone: 0 0 0 1 0 0 10 0.5\n");
}

}  // namespace
