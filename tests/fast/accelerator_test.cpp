// Any two structures behind the accelerator interface answer alike: the
// bounding hierarchy and the fast engine's kernel against a brute-force walk
// over every primitive, on random scenes of real shapes and random rays. Each
// is built beside the scene's list and leaves it as it was; one that can be
// walked shows boxes that hold their children and every primitive once.
#include "lumra/accel/accelerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "accel/structure_checks.h"
#include "lumra/fast/embree_accelerator.h"
#include "lumra/fast/face_corners.h"
#include "lumra/primitives/primitives.h"

namespace {

// The reference: every primitive tested on every ray.
class BruteForce final : public Accelerator {
  public:
    void Build(const Scene& scene) override { all_ = ListRecords(scene); }
    int Nearest(const Ray& ray, double limit, FaceHit& hit, const Primitive* skip) const override {
        double best = limit;
        int found = 0;
        for (const Primitive* p : all_) {
            Hit local;
            if (p == skip || Intersect(p, ray, local) == 0 || !(local.distance < best)) continue;
            hit = local;
            best = local.distance;
            found = 1;
        }
        return found;
    }
    int Any(const Ray& ray, double limit, const Primitive* skip) const override {
        FaceHit hit;
        return Nearest(ray, limit, hit, skip);
    }

  private:
    std::vector<const Primitive*> all_;
};

Vector3* Corners(const Vector3& a, const Vector3& b, const Vector3& c) {
    auto* v = static_cast<Vector3*>(std::malloc(3 * sizeof(Vector3)));
    v[0] = a, v[1] = b, v[2] = c;
    return v;
}

class AcceleratorTest : public testing::Test {
  protected:
    // The scene the structures are built over.
    Scene scene;

    // Spheres, cones, rings, polygons, flat and smooth triangles (with and
    // without texture coordinates) and a floor plane, scattered in a 20-unit
    // cube; meshes of triangles that share their edges among them.
    // With `fewFaces` only one face in eight, fewer than the other shapes:
    // the kernel then decides the faces in its user geometry with the rest.
    void AddRandomShapes(unsigned seed, int count, bool fewFaces = false) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-10, 10);
        std::uniform_real_distribution<double> size(0.2, 3);
        auto point = [&] { return Vector3{place(random), place(random), place(random)}; };
        auto near = [&](const Vector3& p) {
            return Vector3{p.x + size(random), p.y + size(random), p.z - size(random)};
        };
        const double uv[6] = {0, 0, 1, 0, 0, 1};
        NewPlane(scene, {0, 1, 0}, 12);
        for (int i = 0; i < count; ++i) {
            const Vector3 a = point();
            const Vector3 b = near(a), c = near(a);
            Vector3 patch[6] = {a, {0, 0, 1}, b, {0, 1, 1}, c, {1, 0, 1}};
            switch (fewFaces && i % 8 != 1 ? std::array{0, 5, 6}[i % 3] : i % 8) {
                case 0:
                    NewSphere(scene, a, size(random));
                    break;
                case 1:
                    NewTriangle(scene, Corners(a, b, c));
                    break;
                case 2:
                    NewPatch(scene, patch);
                    break;
                case 3:
                    NewTexturedTriangle(scene, Corners(a, b, c), uv);
                    break;
                case 4:
                    NewTexturedPatch(scene, patch, uv);
                    break;
                case 5:
                    NewCone(scene, a, size(random), b, size(random) / 2);
                    break;
                case 6:
                    NewRing(scene, a, Sub(b, a), 0.3, 1 + size(random));
                    break;
                default: {
                    // A strip of triangles sharing edges, as a mesh has.
                    Vector3 p = a, q = b;
                    for (int k = 0; k < 6; ++k) {
                        const Vector3 r = near(p);
                        NewTriangle(scene, Corners(p, q, r));
                        p = q, q = r;
                    }
                }
            }
        }
        for (Primitive* p = scene.primitives; p != nullptr; p = p->next)
            CopySurface(scene, p, *BlankSurface());
    }

    // The structures under test, all built over the same records.
    void BuildAll() {
        brute_.Build(scene);
        fast_ = MakeEmbreeAccelerator();
        fast_->Build(scene);
        hierarchy_.Build(scene);
    }
    std::vector<const Accelerator*> Structures() const {
        return {&brute_, fast_.get(), &hierarchy_};
    }

    BruteForce brute_;
    std::unique_ptr<Accelerator> fast_;
    HierarchyAccelerator hierarchy_;
};

// Compares `other` with the reference on one query; returns false when they
// disagree beyond a tie (the same distance reached on two primitives).
bool Agrees(const Accelerator& reference, const Accelerator& other, const Ray& ray, double limit,
            const Primitive* skip) {
    FaceHit expected{}, got{};
    const int want = reference.Nearest(ray, limit, expected, skip);
    const int found = other.Nearest(ray, limit, got, skip);
    if (want != found || other.Any(ray, limit, skip) != want) return false;
    return want == 0 || got.distance == expected.distance;
}

TEST_F(AcceleratorTest, EveryStructureAgreesWithBruteForceOnRandomRays) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        scene = Scene();
        AddRandomShapes(seed, 200, seed == 4);
        BuildAll();
        std::mt19937 random(seed + 100);
        std::uniform_real_distribution<double> place(-14, 14);
        std::normal_distribution<double> turn(0, 1);
        int rays = 0, hits = 0, fastMisses = 0;
        for (int i = 0; i < 4000; ++i) {
            Ray ray{{place(random), place(random), place(random)},
                    Normalized(Vector3{turn(random), turn(random), turn(random)})};
            const double limit = i % 3 == 0 ? 1e10 : 1 + std::fabs(place(random));
            FaceHit first{};
            const Primitive* skip = nullptr;
            // Every other ray leaves the surface the previous one hit, as a
            // shadow ray does, skipping that primitive.
            if (i % 2 == 1 && brute_.Nearest(ray, 1e10, first, nullptr) != 0) {
                ray.origin = AddScaled(ray.origin, first.distance, ray.direction);
                ray.direction = Normalized(Vector3{turn(random), turn(random), turn(random)});
                skip = first.primitive;
            }
            FaceHit hit{};
            hits += brute_.Nearest(ray, limit, hit, skip);
            ++rays;
            EXPECT_TRUE(Agrees(brute_, hierarchy_, ray, limit, skip)) << "ray " << i;
            if (!Agrees(brute_, *fast_, ray, limit, skip)) ++fastMisses;
        }
        EXPECT_GT(hits, rays / 4);
        EXPECT_EQ(fastMisses, 0) << fastMisses << " of " << rays;
    }
}

// Rays the single-precision kernel cannot take (a direction gone to NaN, as
// a reflection from a hit at distance zero gives, or a point beyond float
// range) are answered as the hierarchy answers them, never handed to Embree.
TEST_F(AcceleratorTest, RaysBeyondFloatsAreAnsweredWithoutTheKernel) {
    AddRandomShapes(4, 50);
    BuildAll();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Ray rays[] = {
        {{0, 0, 0}, {nan, nan, nan}},
        {{1e19, 0, 0}, {-1, 0, 0}},
        {{0, 0, -5}, {0, 0, 1e300}},
    };
    for (const Ray& ray : rays) {
        FaceHit expected{}, got{};
        const int want = hierarchy_.Nearest(ray, 1e10, expected, nullptr);
        EXPECT_EQ(fast_->Nearest(ray, 1e10, got, nullptr), want) << ray.origin.x;
        EXPECT_EQ(fast_->Any(ray, 1e10, nullptr), want) << ray.origin.x;
        if (want != 0) {
            EXPECT_EQ(got.primitive, expected.primitive);
        }
    }
}

// Rays aimed at the shared edges and corners of a mesh: the kernel's
// candidates must not leave cracks the double test would have closed.
TEST_F(AcceleratorTest, SharedEdgesOfAGridAreHit) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Vector3 a{x * 0.7, y * 0.7, 5}, b{x * 0.7 + 0.7, y * 0.7, 5.1};
            const Vector3 c{x * 0.7, y * 0.7 + 0.7, 5.2}, d{x * 0.7 + 0.7, y * 0.7 + 0.7, 5.3};
            NewTriangle(scene, Corners(a, b, c));
            NewTriangle(scene, Corners(b, d, c));
        }
    BuildAll();
    int misses = 0;
    for (int i = 0; i <= 7 * 8; ++i)
        for (int j = 0; j <= 7 * 8; ++j) {
            // On the grid lines, the diagonals and their corners.
            const Ray ray{{0.7 + i * 0.0875, 0.7 + j * 0.0875, 0}, {0, 0, 1}};
            if (!Agrees(brute_, *fast_, ray, 1e10, nullptr)) ++misses;
        }
    EXPECT_EQ(misses, 0);
}

// The crossing test of a flat face counts a crossing up to the surface
// tolerance beyond an edge, so it accepts points just outside the face; the
// kernel must still hand those over. Slivers too.
TEST_F(AcceleratorTest, FlatFacesKeepTheirToleranceAtTheEdges) {
    NewTriangle(scene, Corners({-1, 3, 0}, {1, 3, 0}, {0, 4, 2.5}));
    NewTriangle(scene, Corners({-15.9527, -11.6931, 0.805446}, {-15.4292, -11.3977, 1.26069},
                               {-16.0876, -11.7691, 0.721483}));
    // Out of the way, so that the faces outnumber the sliver (left to the
    // user geometry) and keep Embree's triangle test.
    NewTriangle(scene, Corners({30, 30, 30}, {31, 30, 30}, {30, 31, 30}));
    BuildAll();
    int hits = 0, misses = 0;
    for (int k = -40; k <= 40; ++k)
        for (int along = 1; along < 20; ++along) {
            // Across the left edge of the first face, and across the second.
            const double s = along / 20.0, off = k * 0.00005;
            const Ray across{{-1 + s - off, -10, 2.5 * s + off}, {0, 1, 0}};
            const Vector3 a{-15.9527, -11.6931, 0.805446}, b{-15.4292, -11.3977, 1.26069};
            const Vector3 on = AddScaled(a, s, Sub(b, a));
            const Ray sliver{{on.x + off, on.y - off, 10}, {0, 0, -1}};
            for (const Ray& ray : {across, sliver}) {
                FaceHit hit{};
                hits += brute_.Nearest(ray, 1e10, hit, nullptr);
                if (!Agrees(brute_, *fast_, ray, 1e10, nullptr)) ++misses;
            }
        }
    EXPECT_GT(hits, 1000);
    EXPECT_EQ(misses, 0);
}

// Shadow rays of neighbouring points towards one light, most of them stopped
// by the same sphere: the kernel's answer stays the brute force's when the
// shape that stopped the rays before is the one to skip, lies beyond the
// limit or misses, and a shape remembered from a build since torn down is
// never asked again.
TEST_F(AcceleratorTest, ShadowRaysAnswerAloneWhateverStoppedTheRaysBefore) {
    Primitive* blocker = NewSphere(scene, {0, 0, 5}, 1.5);
    NewSphere(scene, {6, 0, 5}, 1);
    NewCone(scene, {-6, 0, 3}, 1, {-6, 0, 7}, 0.5);
    for (Primitive* p = scene.primitives; p != nullptr; p = p->next)
        CopySurface(scene, p, *BlankSurface());
    BuildAll();
    const Vector3 light{0, 0, 12};
    int stopped = 0, rays = 0, misses = 0;
    for (int i = -20; i <= 20; ++i)
        for (int j = -3; j <= 3; ++j) {
            const Vector3 from{i * 0.4, j * 0.4, 0};
            const Vector3 to = Sub(light, from);
            const Ray ray{from, Normalized(to)};
            // The full way, short of the sphere, and skipping it.
            const double limits[] = {Length(to), 2.0, Length(to)};
            const Primitive* skips[] = {nullptr, nullptr, blocker};
            for (int k = 0; k < 3; ++k) {
                ++rays;
                stopped += brute_.Any(ray, limits[k], skips[k]);
                if (fast_->Any(ray, limits[k], skips[k]) != brute_.Any(ray, limits[k], skips[k]))
                    ++misses;
            }
        }
    EXPECT_GT(stopped, rays / 8);
    EXPECT_EQ(misses, 0) << misses << " of " << rays;

    // A new scene where nothing stands in the way of the same ray.
    const Ray up{{0, 0, 0}, {0, 0, 1}};
    ASSERT_EQ(fast_->Any(up, 12, nullptr), 1);
    scene = Scene();
    CopySurface(scene, NewSphere(scene, {20, 20, 20}, 1), *BlankSurface());
    CopySurface(scene, NewSphere(scene, {-20, 20, 20}, 1), *BlankSurface());
    BuildAll();
    EXPECT_EQ(fast_->Any(up, 12, nullptr), 0);
}

// The corners worked back from the records are the corners they were built
// from.
TEST_F(AcceleratorTest, FaceCornersComeBackFromTheRecords) {
    const Vector3 a{1.5, -2, 3}, b{4, 0.25, 2}, c{-1, 3, 7};
    const double uv[6] = {0, 0, 1, 0, 0, 1};
    Vector3 patch[6] = {a, {0, 0, 1}, b, {0, 1, 1}, c, {1, 0, 1}};
    Vector3 texturedPatch[6] = {a, {0, 0, 1}, b, {0, 1, 1}, c, {1, 0, 1}};
    // A triangle with a horizontal edge in its projection keeps two edges.
    const Vector3 flat{4, -2, 3.5};
    const std::vector<const Primitive*> records = {
        NewTriangle(scene, Corners(a, b, c)), NewTexturedTriangle(scene, Corners(a, b, c), uv),
        NewPatch(scene, patch), NewTexturedPatch(scene, texturedPatch, uv),
        NewTriangle(scene, Corners(a, flat, c))};
    for (std::size_t r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_NE(records[r], nullptr);
        Vector3 corners[3];
        ASSERT_TRUE(FaceCorners(records[r], corners));
        const Vector3 want[3] = {a, r == 4 ? flat : b, c};
        // Each corner once, in any order.
        for (const Vector3& w : want) {
            int matches = 0;
            for (const Vector3& got : corners)
                if (Length(Sub(got, w)) < 1e-12) ++matches;
            EXPECT_EQ(matches, 1) << w.x << " " << w.y << " " << w.z;
        }
    }
    // A face on one line is never hit and gives no corners.
    Vector3 corners[3];
    EXPECT_FALSE(FaceCorners(NewTriangle(scene, Corners(a, b, Sub(Scale(2, b), a))), corners));
}

// The only primitive of a scene answers alone in both engines, past the
// limit and the primitive to skip.
TEST_F(AcceleratorTest, LonePrimitiveAnswersAloneInBothEngines) {
    Primitive* sphere = NewSphere(scene, {0, 0, 0}, 2);
    CopySurface(scene, sphere, *BlankSurface());
    BuildAll();
    const Ray out{{0, 0, -2}, {0, 0, 1}};
    for (const Accelerator* a : {static_cast<const Accelerator*>(&hierarchy_),
                                 static_cast<const Accelerator*>(fast_.get())}) {
        FaceHit hit{};
        ASSERT_EQ(a->Nearest(out, 1, hit, sphere), 1);
        EXPECT_DOUBLE_EQ(hit.distance, 4);
        EXPECT_EQ(a->Any(out, 1, sphere), 1);
    }
}

// What a structure that can be walked must show: boxes that hold their
// children's and every primitive of the list reached exactly once. Returns
// false for a structure that cannot be walked (the kernel's tree stays inside
// Embree): it takes part in the agreement checks only.
bool ExpectSoundWalk(const Accelerator& structure, const Scene& scene) {
    const WalkReport report = WalkStructure(structure);
    if (!report.walked) return false;
    EXPECT_EQ(report.faults, 0) << report.firstFault;
    EXPECT_TRUE(ReachesEveryRecordOnce(report, scene));
    return true;
}

// Every structure is built beside the list: the records, their order, their
// links and boxes and the count stay as they were, on scenes of any size.
TEST_F(AcceleratorTest, EveryBuildLeavesTheListAlone) {
    for (int count : {0, 1, 2, 5, 40}) {
        SCOPED_TRACE(count);
        scene = Scene();
        if (count == 1) {
            NewSphere(scene, {0, 0, 0}, 1);
        } else if (count > 1) {
            AddRandomShapes(7 + count, count - 1);
        }
        const ListSnapshot before = SnapshotList(scene);
        BuildAll();
        EXPECT_TRUE(SnapshotList(scene) == before);
        for (const Accelerator* structure : Structures()) ExpectSoundWalk(*structure, scene);
    }
}

TEST_F(AcceleratorTest, WalkedStructuresHoldTheirChildrenAndReachEveryPrimitiveOnce) {
    for (unsigned seed : {5u, 6u}) {
        SCOPED_TRACE(seed);
        scene = Scene();
        AddRandomShapes(seed, 300);
        BuildAll();
        for (const Accelerator* structure : Structures()) ExpectSoundWalk(*structure, scene);
        // The hierarchy can be walked: the checks above did check a tree.
        const WalkReport report = WalkStructure(hierarchy_);
        EXPECT_TRUE(report.walked);
        EXPECT_GT(report.nodes, 100);
    }
}

}  // namespace
