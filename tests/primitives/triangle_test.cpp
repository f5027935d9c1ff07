/*
 * Builds triangles and patches from hand-picked corners in the fixture's scene, casts rays at them
 * and compares hit count, distance, normal and extents with values worked out by hand. Most shapes
 * lie in the plane z = 0, so the helper rays, starting one unit above or below it, should report a
 * distance of 1. A triangle has one face normal, while a patch blends its three vertex normals at
 * the hit point, so the patch tests also cover normal orientation, blending and degenerate
 * normals. The last test reads one patch from two threads at once.
 */
#include <thread>
#include <vector>

#include "shape_test_util.h"

namespace {

using Triangle_ = ShapeTest;
using Patch_ = ShapeTest;

Ray Down(double x, double y) { return MakeRay({x, y, 1}, {0, 0, -1}); }
Ray Up(double x, double y) { return MakeRay({x, y, -1}, {0, 0, 1}); }

TEST_F(Triangle_, HitsInsideFromBothSides) {
    Primitive* t = NewTriangle(scene, HeapVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(t->type, kTriangle);
    const Triangle* tr = static_cast<const Triangle*>(t);
    // The same corners give a patch the face normal (0, 0, 1), so the two shapes have opposite
    // signs for one winding.
    EXPECT_VEC_NEAR(tr->faceNormal, 0, 0, -1);
    // The normal lies along z, so the kept axes are x (0) and y (1); dropping either of those
    // instead would flatten the triangle to a line.
    EXPECT_EQ(tr->axisU, 0);
    EXPECT_EQ(tr->axisV, 1);
    struct Case {
        double x, y;
        int hits;
    };
    // The slanted edge is x + y = 1: 0.45 + 0.45 = 0.9 is just inside, 0.75 + 0.75 = 1.5 is
    // outside.
    const Case cases[] = {{0.25, 0.25, 1}, {0.75, 0.75, 0}, {0.1, 0.8, 1},
                          {-0.1, 0.5, 0},  {0.5, -0.1, 0},  {0.45, 0.45, 1}};
    for (const Case& c : cases) {
        for (const Ray& ray : {Down(c.x, c.y), Up(c.x, c.y)}) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " dz " << ray.direction.z);
            Hit hit;
            ASSERT_EQ(Cast(t, ray, hit), c.hits);
            if (c.hits) {
                EXPECT_NEAR(hit.distance, 1, 1e-12);
                // A flat shape encloses no volume, so a hit counts as entering from either side.
                EXPECT_EQ(hit.entering, 1);
                EXPECT_VEC_NEAR(NormalAt(t, At(ray, 1), scene), 0, 0, -1);
                CheckHitProperties(scene, t, ray, hit);
            } else {
                EXPECT_EQ(hit.entering, 0);
            }
        }
    }
    Hit hit;
    // The ray starts inside the thin extents but meets z = 0 after t = 0.0005 / 0.0009, about
    // 0.556, at x = 0.806. There x + y = 1.056, past the slanted edge, so being within the extents
    // must not count as a hit.
    EXPECT_EQ(Cast(t, MakeRay({0.25, 0.25, 0.0005}, {1, 0, -0.0009}), hit), 0);
}

TEST_F(Triangle_, ExtentsHaveTheTolerance) {
    Primitive* t = NewTriangle(scene, HeapVertices({{0, 0, 3}, {2, 0, 3}, {0, 1, 3}}));
    // The triangle is flat in z, so its extents would have no thickness there; each side is moved
    // out by 0.001, giving 3 - 0.001 and 3 + 0.001.
    EXPECT_DOUBLE_EQ(t->slabMin[2], 2.999);
    EXPECT_DOUBLE_EQ(t->slabMax[2], 3.001);
    EXPECT_DOUBLE_EQ(t->slabMin[0], -0.001);
    EXPECT_DOUBLE_EQ(t->slabMax[0], 2.001);
    EXPECT_DOUBLE_EQ(t->slabMax[1], 1.001);
    TextSink out;
    PrintRecord(t, out.stream());
    EXPECT_EQ(out.Text(), "triangle\n");
}

TEST_F(Triangle_, CollinearNeverHits) {
    Primitive* t = NewTriangle(scene, HeapVertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    Hit hit;
    // Both rays pass through (1, 1, 1), a point on the line of corners, so the miss comes from the
    // zero area and not from poor aim.
    EXPECT_EQ(Cast(t, MakeRay({1, 1, 5}, {0, 0, -1}), hit), 0);
    EXPECT_EQ(Cast(t, MakeRay({-1, 1, 1}, {1, 0, 0}), hit), 0);
    // Two equal corners also leave no area; the ray crosses the remaining segment at its middle.
    Primitive* u = NewTriangle(scene, HeapVertices({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(Cast(u, MakeRay({0.5, 0, 5}, {0, 0, -1}), hit), 0);
}

// data: V0 N0 V1 N1 V2 N2 over the unit right triangle in z = 0.
std::vector<Vector3> PatchData(Vector3 n0, Vector3 n1, Vector3 n2) {
    return {{0, 0, 0}, n0, {1, 0, 0}, n1, {0, 1, 0}, n2};
}

TEST_F(Patch_, NormalsTurnToTheFaceSide) {
    std::vector<Vector3> data = PatchData({0, 0, -1}, {0, 0, -1}, {0, 0, -1});
    // NewPatch writes the turned normals back into this array, so it must be writable and hold all
    // six vectors.
    Primitive* p = NewPatch(scene, data.data());
    EXPECT_EQ(p->type, kPatch);
    // F = (V0 - V1) x (V0 - V2) = (0, 0, 1): the caller's normals were turned.
    EXPECT_VEC_NEAR(data[1], 0, 0, 1);
    EXPECT_VEC_NEAR(data[5], 0, 0, 1);
    for (const Ray& ray : {Down(0.25, 0.25), Up(0.25, 0.25)}) {
        Hit hit;
        ASSERT_EQ(Cast(p, ray, hit), 1);
        EXPECT_NEAR(hit.distance, 1, 1e-12);
        EXPECT_EQ(hit.entering, 1);
        // The patch's normal has its own orientation, whatever the side.
        EXPECT_VEC_NEAR(NormalAt(p, At(ray, 1), scene), 0, 0, 1);
        CheckHitProperties(scene, p, ray, hit);
    }
    // A copy: changing the caller's data afterwards changes nothing.
    data[0] = {9, 9, 9};
    EXPECT_VEC_NEAR(static_cast<const Patch*>(p)->corner0, 0, 0, 0);
}

TEST_F(Patch_, InterpolatedNormalAndEdges) {
    std::vector<Vector3> data = PatchData({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    Primitive* p = NewPatch(scene, data.data());
    const Patch* patch = static_cast<const Patch*>(p);
    // The vertex normal (1, 0, 1) has length sqrt(2), so it is stored as (h, 0, h) with h about
    // 0.707.
    const double h = 1 / std::sqrt(2.0);
    EXPECT_VEC_NEAR(SharedNormal(scene, patch->cornerNormals[1]), h, 0, h);
    // Halfway between V0 and V1 the weights are 0.5, 0.5 and 0, which gives about (0.354, 0,
    // 0.854). Its length is 0.924, so a blend of unit normals has to be normalized again.
    Vector3 expect = {0.5 * h, 0, 0.5 + 0.5 * h};
    Normalize(expect);
    EXPECT_VEC_NEAR(NormalAt(p, {0.5, 0, 0}, scene), expect.x, expect.y, expect.z);
    EXPECT_VEC_NEAR(NormalAt(p, {0, 0, 0}, scene), 0, 0, 1);
    EXPECT_VEC_NEAR(NormalAt(p, {0, 1, 0}, scene), 0, h, h);
    // Barycentric rows: u and v of a point, row n the face normal.
    EXPECT_NEAR(patch->barycentric[2][2], 1, 1e-12);
    struct Case {
        double x, y;
        int hits;
    };
    // Edges and corners belong to the patch: (0.5, 0.5) lies exactly on the slanted edge and hits,
    // while a point 0.01 outside misses.
    const Case cases[] = {{0.75, 0.5, 0}, {0.5, 0.5, 1},   {0, 0, 1},      {0.5, 0, 1},
                          {0, 0.5, 1},    {-0.01, 0.5, 0}, {0.3, -0.01, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Hit hit;
        EXPECT_EQ(Cast(p, Down(c.x, c.y), hit), c.hits);
        EXPECT_EQ(Cast(p, Up(c.x, c.y), hit), c.hits);
    }
    EXPECT_DOUBLE_EQ(p->slabMin[2], -0.001);
    EXPECT_DOUBLE_EQ(p->slabMax[0], 1.001);
}

TEST_F(Patch_, SlantedPatchUsesItsOwnPlane) {
    // Corners off the coordinate planes; a hit lies on the plane and the
    // barycentric weights rebuild it.
    std::vector<Vector3> data = {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {1, 1, 1}};
    Primitive* p = NewPatch(scene, data.data());
    // The corners span the plane x + y + z = 1, which this diagonal meets at (1/3, 1/3, 1/3). Each
    // coordinate changes by 2 - 1/3, hence the factor sqrt(3) in the distance.
    Ray ray = MakeRay({2, 2, 2}, {-1, -1, -1});
    Hit hit;
    ASSERT_EQ(Cast(p, ray, hit), 1);
    EXPECT_NEAR(hit.distance, std::sqrt(3.0) * (2 - 1.0 / 3), 1e-12);
    const double s = 1 / std::sqrt(3.0);
    EXPECT_VEC_NEAR(NormalAt(p, At(ray, hit.distance), scene), s, s, s);
    CheckHitProperties(scene, p, ray, hit);
}

TEST_F(Patch_, DegenerateNeverHitsAndNoNonNumbers) {
    // Corners on one line.
    std::vector<Vector3> line = {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}, {2, 2, 0}, {0, 0, 1}};
    Primitive* a = NewPatch(scene, line.data());
    // A zero vertex normal.
    std::vector<Vector3> zero = PatchData({0, 0, 1}, {0, 0, 0}, {0, 0, 1});
    // The corners alone would be hit at (0.25, 0.25); one normal without a direction is enough to
    // make the whole patch a miss.
    Primitive* b = NewPatch(scene, zero.data());
    for (const Primitive* p : {a, b}) {
        for (int i = 0; i < 3; ++i) {
            // Comparisons with a NaN are false, so a non-finite bound could upset later tests
            // against the extents.
            EXPECT_TRUE(std::isfinite(p->slabMin[i]));
            EXPECT_TRUE(std::isfinite(p->slabMax[i]));
        }
        Hit hit;
        EXPECT_EQ(Cast(p, Down(0.25, 0.25), hit), 0);
        EXPECT_EQ(Cast(p, Up(0.25, 0.25), hit), 0);
        EXPECT_EQ(Cast(p, MakeRay({1, -1, 0.5}, {0, 1, 0}), hit), 0);
    }
    // Vertex normals in the face's plane that cancel out: the face normal
    // stands in instead of non-numbers.
    std::vector<Vector3> flat = PatchData({1, 0, 0}, {-1, 0, 0}, {0, 0, 1});
    Primitive* c = NewPatch(scene, flat.data());
    // At the middle of the edge V0 V1 the blend is 0.5 * (1, 0, 0) + 0.5 * (-1, 0, 0), a zero
    // vector that cannot be normalized.
    Vector3 n = NormalAt(c, {0.5, 0, 0}, scene);
    EXPECT_TRUE(IsFinite(n));
    EXPECT_VEC_NEAR(n, 0, 0, 1);
    TextSink out;
    PrintRecord(c, out.stream());
    EXPECT_EQ(out.Text(), "patch\n");
}

TEST_F(Patch_, ThreadsHittingOnePatchGetTheirOwnNormals) {
    std::vector<Vector3> data = PatchData({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    Primitive* p = NewPatch(scene, data.data());
    // The threads share the patch and the scene; the ray, the hit, the result and the plain int
    // counter belong to one thread each, so no lock is needed.
    auto work = [p, &scene = scene](double x, double y, Vector3* result, int* hits) {
        for (int i = 0; i < 20000; ++i) {
            Ray ray = Down(x, y);
            Hit hit;
            if (Intersect(p, ray, hit)) {
                ++*hits;
                *result = NormalAt(p, At(ray, hit.distance), scene);
            }
        }
    };
    Vector3 n1{}, n2{};
    int h1 = 0, h2 = 0;
    std::thread a(work, 0.5, 0.0, &n1, &h1);
    std::thread b(work, 0.0, 0.5, &n2, &h2);
    // Both joins must come before the results are read, since they order the threads' writes
    // before the checks.
    a.join();
    b.join();
    EXPECT_EQ(h1, 20000);
    EXPECT_EQ(h2, 20000);
    EXPECT_VEC_NEAR(n1, NormalAt(p, {0.5, 0, 0}, scene).x, 0, NormalAt(p, {0.5, 0, 0}, scene).z);
    EXPECT_VEC_NEAR(n2, 0, NormalAt(p, {0, 0.5, 0}, scene).y, NormalAt(p, {0, 0.5, 0}, scene).z);
    // The normal at (0.5, 0) leans towards +x and the one at (0, 0.5) towards +y, so swapped
    // results or ones left at their zero start would fail.
    EXPECT_GT(n1.x, 0);
    EXPECT_GT(n2.y, 0);
}

}  // namespace
