#include <vector>

#include "shape_test_util.h"

namespace {

using Ring_ = ShapeTest;
using Polygon_ = ShapeTest;

// A ray along -z (or +z) through (x, y, 0), starting at height `from`.
Ray Vertical(double x, double y, double from) {
    return MakeRay({x, y, from}, {0, 0, from > 0 ? -1.0 : 1.0});
}

struct PointCase {
    double x, y;
    int hits;
};

void CheckVertical(const Scene& scene, const Primitive* p, const std::vector<PointCase>& cases,
                   double from) {
    for (const PointCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") from z " << from);
        Ray ray = Vertical(c.x, c.y, from);
        Hit hit;
        int got = Cast(p, ray, hit);
        EXPECT_EQ(got, c.hits);
        if (got) {
            EXPECT_NEAR(hit.distance, std::fabs(from), 1e-12);
            EXPECT_EQ(hit.entering, 1);
            CheckHitProperties(scene, p, ray, hit);
        } else {
            EXPECT_EQ(hit.entering, 0);
            EXPECT_EQ(hit.distance, -7);
        }
    }
}

TEST_F(Ring_, DiscFromBothSides) {
    Primitive* d = NewRing(scene, {0, 0, 0}, {0, 0, 1}, 0, 1);
    EXPECT_EQ(d->type, kRing);
    for (double from : {5.0, -5.0})
        CheckVertical(scene, d, {{0.5, 0, 1}, {0, 0, 1}, {1.5, 0, 0}, {0.8, 0.8, 0}}, from);
    EXPECT_VEC_NEAR(NormalAt(d, {0.5, 0, 0}, scene), 0, 0, 1);
}

TEST_F(Ring_, BothCirclesBelongToTheRing) {
    Primitive* r = NewRing(scene, {0, 0, 0}, {0, 0, 1}, 0.5, 1);
    CheckVertical(scene, r,
                  {{0.25, 0, 0}, {0.75, 0, 1}, {0.5, 0, 1}, {1, 0, 1}, {0, -1, 1}, {1.0001, 0, 0}},
                  5);
    Hit hit;
    // A ray in the ring's plane misses.
    EXPECT_EQ(Cast(r, MakeRay({-5, 0.75, 0}, {1, 0, 0}), hit), 0);
    // Nearly in the plane still hits (only exactly 0 is refused).
    ASSERT_EQ(Cast(r, MakeRay({-1.75, 0, 0.0001}, {1, 0, -0.0001}), hit), 1);
    EXPECT_NEAR(hit.distance, 1, 1e-6);
}

TEST_F(Ring_, NormalIsScaledAndExtentsAreTheCircle) {
    Primitive* r = NewRing(scene, {1, 2, 3}, {0, 0, 2}, 0, 2);
    EXPECT_VEC_NEAR(NormalAt(r, {1, 2, 3}, scene), 0, 0, 1);
    const double lo[3] = {-1, 0, 3}, hi[3] = {3, 4, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r->slabMin[i], lo[i], 1e-12);
        EXPECT_NEAR(r->slabMax[i], hi[i], 1e-12);
    }
    // A tilted ring: box of the outer circle, sqrt(1 - n_i^2) wide.
    Primitive* t = NewRing(scene, {0, 0, 0}, {1, 0, 1}, 0, 1);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(t->slabMax[0], h, 1e-12);
    EXPECT_NEAR(t->slabMax[1], 1, 1e-12);
    EXPECT_NEAR(t->slabMax[2], h, 1e-12);
    TextSink out;
    PrintRecord(r, out.stream());
    EXPECT_EQ(out.Text(), "Ring: Nx = 0, Ny = 0, Nz = 1\n Cx = 1, Cy = 2, Cz = 3\n");
}

TEST_F(Ring_, ZeroNormalNeverHits) {
    Primitive* r = NewRing(scene, {0, 0, 0}, {0, 0, 0}, 0, 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(r->slabMin[i]));
    Hit hit;
    EXPECT_EQ(Cast(r, Vertical(0, 0, 5), hit), 0);
    EXPECT_EQ(Cast(r, MakeRay({-5, 0, 0}, {1, 0, 0}), hit), 0);
}

TEST_F(Polygon_, UnitSquare) {
    Primitive* p = NewPolygon(scene, HeapVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 4);
    EXPECT_EQ(p->type, kPolygon);
    const Polygon* poly = static_cast<const Polygon*>(p);
    EXPECT_VEC_NEAR(poly->faceNormal, 0, 0, -1);
    EXPECT_EQ(poly->axisU, 0);
    EXPECT_EQ(poly->axisV, 1);
    // Edges of constant v never cross: the two sides along y are kept.
    EXPECT_EQ(poly->edgeCount, 2);
    EXPECT_EQ(p->slabMax[0], 1);
    EXPECT_EQ(p->slabMax[1], 1);
    EXPECT_VEC_NEAR(NormalAt(p, {0.5, 0.5, 0}, scene), 0, 0, -1);
    for (double from : {5.0, -5.0})
        CheckVertical(scene, p,
                      {{0.5, 0.5, 1},
                       {1.5, 0.5, 0},
                       {-0.5, 0.5, 0},
                       {0.5, 1.5, 0},
                       {0.9, 0.1, 1},
                       // The outline is half open: points on the top and
                       // right edges are inside, on the bottom and left
                       // edges outside.
                       {0.5, 1, 1},
                       {1, 0.5, 1},
                       {0.5, 0, 0},
                       {0, 0.5, 0}},
                      from);
    // Zero thickness: no tolerance added.
    EXPECT_EQ(p->slabMin[2], 0);
    EXPECT_EQ(p->slabMax[2], 0);
    EXPECT_EQ(p->slabMin[0], 0);
    EXPECT_EQ(p->slabMax[1], 1);
    Hit hit;
    EXPECT_EQ(Cast(p, MakeRay({0.5, 0.5, 0.0005}, {1, 0, -0.0009}), hit), 0);  // nearly in-plane
}

TEST_F(Polygon_, ConcaveLShape) {
    // L: the unit square (0..2, 0..2) less its top right quarter.
    Primitive* p = NewPolygon(
        scene, HeapVertices({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), 6);
    CheckVertical(scene, p,
                  {{0.5, 0.5, 1},
                   {1.5, 0.5, 1},
                   {0.5, 1.5, 1},
                   {1.5, 1.5, 0},
                   {1.9, 1.9, 0},
                   {2.5, 0.5, 0},
                   {0.5, 2.5, 0}},
                  -3);
}

TEST_F(Polygon_, ProjectionDropsTheLargestNormalComponent) {
    struct Case {
        std::initializer_list<Vector3> v;
        int u, w;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, 1, 2},  // x = 0 plane
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 0, 2},  // y = 0 plane
        {{{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, 1, 2},  // tie x and z goes to x
    };
    for (const Case& c : cases) {
        auto* p = static_cast<Polygon*>(NewPolygon(scene, HeapVertices(c.v), 4));
        EXPECT_EQ(p->axisU, c.u);
        EXPECT_EQ(p->axisV, c.w);
        // The middle of the outline is inside from either side.
        Vector3 n = p->faceNormal;
        Vector3 mid = {0, 0, 0};
        for (const Vector3& v : c.v) mid = {mid.x + v.x / 4, mid.y + v.y / 4, mid.z + v.z / 4};
        Hit hit;
        ASSERT_EQ(
            Cast(p,
                 MakeRay({mid.x + 2 * n.x, mid.y + 2 * n.y, mid.z + 2 * n.z}, {-n.x, -n.y, -n.z}),
                 hit),
            1);
        EXPECT_NEAR(hit.distance, 2, 1e-12);
    }
}

TEST_F(Polygon_, CollinearFirstVerticesNeverHit) {
    Primitive* p = NewPolygon(scene, HeapVertices({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(p->slabMin[i]));
        EXPECT_TRUE(std::isfinite(p->slabMax[i]));
    }
    Hit hit;
    EXPECT_EQ(Cast(p, Vertical(1, 0.25, 5), hit), 0);
    EXPECT_EQ(Cast(p, MakeRay({1, -5, 0.2}, {0, 1, 0}), hit), 0);
    // Fewer than three vertices: nothing to hit either.
    Primitive* q = NewPolygon(scene, HeapVertices({{0, 0, 0}, {1, 0, 0}}), 2);
    EXPECT_EQ(Cast(q, Vertical(0.5, 0, 5), hit), 0);
    TextSink out;
    PrintRecord(p, out.stream());
    EXPECT_EQ(out.Text(), "polygon\n");
}

}  // namespace
