// Any two structures behind the accelerator interface answer alike: the
// bounding hierarchy and the fast engine's kernel against a brute-force walk
// over every primitive, on random scenes of real shapes and random rays. Each
// is built beside the scene's list and leaves it as it was; one that can be
// walked shows boxes that hold their children and every primitive once.
#include "lumra/accel/accelerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "accel/structure_checks.h"
#include "lumra/fast/embree_accelerator.h"
#include "lumra/fast/face_corners.h"
#include "lumra/primitives/face_records.h"
#include "lumra/primitives/primitives.h"
#include "lumra/scene/texture.h"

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
    // the kernel then decides the faces in its shapes' tree with the rest.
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
    // shapes' tree) and keep Embree's triangle test.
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

// The shape remembered for shadow rays is the calling thread's and the
// build's own: two kernels over different scenes, asked in turn from two
// threads at once about the same rays, each answer as their brute forces.
TEST_F(AcceleratorTest, ShadowRaysOfTwoKernelsOnTwoThreadsKeepApart) {
    Scene scenes[2];
    BruteForce brutes[2];
    std::unique_ptr<Accelerator> kernels[2];
    for (int s = 0; s < 2; ++s) {
        // Rows of spheres, the other scene's between them.
        for (int i = -6; i <= 6; ++i)
            CopySurface(scenes[s], NewSphere(scenes[s], {i * 2.0 + s, 0, 5}, 0.6), *BlankSurface());
        brutes[s].Build(scenes[s]);
        kernels[s] = MakeEmbreeAccelerator();
        kernels[s]->Build(scenes[s]);
    }
    int misses[2] = {0, 0};
    auto shoot = [&](int t) {
        for (int i = 0; i < 4000; ++i) {
            const Vector3 from{-14 + 0.007 * i, t * 0.1, 0};
            const Ray ray{from, Normalized(Sub(Vector3{from.x, 0, 12}, from))};
            for (int s : {i % 2, 1 - i % 2})
                if (kernels[s]->Any(ray, 12, nullptr) != brutes[s].Any(ray, 12, nullptr))
                    ++misses[t];
        }
    };
    std::thread other(shoot, 1);
    shoot(0);
    other.join();
    EXPECT_EQ(misses[0], 0);
    EXPECT_EQ(misses[1], 0);
}

// The faces of a scene loaded for the fast engine, kept compact, against the
// same faces as records: every ray meets the same face at the same distance,
// and shading reads the same point, normal and texture coordinates, bit for
// bit; a shadow ray leaving a compact face skips that face and no other.
class CompactFacesTest : public AcceleratorTest {
  protected:
    // One scene of each way, the same faces in the same order.
    Scene records;
    Scene compact;
    int faceCount = 0;

    // The face V0 V1 V2 with `normals` (a smooth face) and `uv` when given,
    // in both scenes, with the same surface.
    void AddFace(const Vector3 (&v)[3], const Vector3* normals, const double* uv,
                 const Surface& surface) {
        ++faceCount;
        if (normals == nullptr) {
            Primitive* r = uv != nullptr
                               ? NewTexturedTriangle(records, Corners(v[0], v[1], v[2]), uv)
                               : NewTriangle(records, Corners(v[0], v[1], v[2]));
            ASSERT_TRUE(r != nullptr && CopySurface(records, r, surface));
            ASSERT_TRUE(AddFlatFace(compact, v, uv, surface));
            return;
        }
        Vector3 data[6], copy[6];
        for (int k = 0; k < 3; ++k) data[2 * k] = v[k], data[2 * k + 1] = normals[k];
        std::copy(data, data + 6, copy);
        Primitive* r =
            uv != nullptr ? NewTexturedPatch(records, data, uv) : NewPatch(records, data);
        ASSERT_TRUE(r != nullptr && CopySurface(records, r, surface));
        ASSERT_TRUE(AddSmoothFace(compact, copy, uv, surface));
    }

    // Random faces of every kind, some of them strips sharing their edges,
    // with one surface for every eight faces (textured ones with a texture).
    void AddRandomFaces(unsigned seed, int count) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-8, 8), size(0.3, 2.5), turn(-1, 1);
        Surface surface{};
        for (int i = 0; i < count; ++i) {
            if (i % 8 == 0) {
                surface.color = {place(random), 0.5, 0.5};
                surface.texture = i % 16 == 0 ? NewTexture(compact) : nullptr;
            }
            const Vector3 a{place(random), place(random), place(random)};
            Vector3 v[3] = {a,
                            {a.x + size(random), a.y, a.z + turn(random)},
                            {a.x + turn(random), a.y + size(random), a.z - size(random)}};
            const Vector3 normals[3] = {{turn(random), turn(random), 1},
                                        {turn(random), 1, turn(random)},
                                        {1, turn(random), turn(random)}};
            const double uv[6] = {turn(random), 0, 1, turn(random), 0.5, 1};
            const bool textured = surface.texture != nullptr;
            for (int k = 0; k < (i % 5 == 0 ? 6 : 1); ++k) {
                AddFace(v, i % 2 == 0 ? normals : nullptr, textured ? uv : nullptr, surface);
                v[0] = v[1], v[1] = v[2];
                v[2] = {v[0].x + size(random), v[0].y + turn(random), v[0].z + size(random)};
            }
        }
    }

    // A wavy heightfield of n x n squares over [-8, 8]^2 at height `z`, two
    // faces a square, smooth ones in the odd rows: a mesh Embree holds
    // every face of.
    void AddGrid(int n, double z) {
        const Surface surface{};
        auto at = [&](int i, int j) {
            const double x = -8 + 16.0 * i / n, y = -8 + 16.0 * j / n;
            return Vector3{x, y, z + std::sin(x) * std::cos(y)};
        };
        const Vector3 normals[3] = {{0, 0.2, 1}, {0.1, 0, 1}, {0, 0, 1}};
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Vector3 lower[3] = {at(i, j), at(i + 1, j), at(i, j + 1)};
                const Vector3 upper[3] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                AddFace(lower, j % 2 == 1 ? normals : nullptr, nullptr, surface);
                AddFace(upper, j % 2 == 1 ? normals : nullptr, nullptr, surface);
            }
    }

    // Sends random rays, each with a shadow ray from its hit skipping the
    // face it leaves; returns how many hit, counting disagreements. The
    // hierarchy is the reference for a lone face, which both answer alone.
    int Compare(unsigned seed, int& differing) {
        fast_ = MakeEmbreeAccelerator();
        fast_->Build(compact);
        brute_.Build(records);
        hierarchy_.Build(records);
        const bool lone = records.primitiveCount == 1;
        const Accelerator& reference = lone ? static_cast<const Accelerator&>(hierarchy_) : brute_;
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-12, 12);
        std::normal_distribution<double> turn(0, 1);
        int hits = 0;
        for (int i = 0; i < 3000; ++i) {
            const Ray ray{{place(random), place(random), place(random)},
                          Normalized(Vector3{turn(random), turn(random), turn(random)})};
            FaceHit want{}, got{};
            const int expected = reference.Nearest(ray, 1e10, want, nullptr);
            if (fast_->Nearest(ray, 1e10, got, nullptr) != expected) {
                ++differing;
                continue;
            }
            if (expected == 0) continue;
            ++hits;
            SurfacePoint a{}, b{};
            SurfaceAt(ray, want, a, records);
            SurfaceAt(ray, got, b, compact);
            const Surface& sa = *want.primitive->surface;
            const Surface& sb = *got.primitive->surface;
            if (!SameBits(got.distance, want.distance) || !SameBits(a.normal, b.normal) ||
                !SameBits(a.u, b.u) || !SameBits(a.v, b.v) || got.entering != want.entering ||
                !SameBits(sa.color, sb.color) || (sa.texture == nullptr) != (sb.texture == nullptr))
                ++differing;
            // The same ray past the face it met, skipping it.
            FaceHit wantPast{}, gotPast{};
            const int past = reference.Nearest(ray, 1e10, wantPast, want.primitive);
            if (fast_->Nearest(ray, 1e10, gotPast, got.primitive) != past ||
                (past != 0 && !SameBits(gotPast.distance, wantPast.distance)) ||
                fast_->Any(ray, 1e10, got.primitive) != past)
                ++differing;
            // Towards a random light, from the face just hit.
            const Ray shadow{a.point,
                             Normalized(Vector3{turn(random), turn(random), turn(random)})};
            const double limit = 1 + std::fabs(place(random));
            if (fast_->Any(shadow, limit, got.primitive) !=
                reference.Any(shadow, limit, want.primitive))
                ++differing;
            FaceHit wantNext{}, gotNext{};
            const int next = reference.Nearest(shadow, limit, wantNext, want.primitive);
            if (fast_->Nearest(shadow, limit, gotNext, got.primitive) != next ||
                (next != 0 && !SameBits(gotNext.distance, wantNext.distance)))
                ++differing;
        }
        return hits;
    }

    template <class T>
    static bool SameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

TEST_F(CompactFacesTest, EveryRayMeetsAndShadesTheFaceItsRecordWould) {
    for (unsigned seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        records = Scene();
        compact = Scene();
        faceCount = 0;
        AddRandomFaces(seed, 150);
        EXPECT_EQ(compact.primitives, nullptr);
        EXPECT_EQ(compact.faces.Count(), static_cast<std::size_t>(faceCount));
        EXPECT_EQ(compact.primitiveCount, records.primitiveCount);
        int differing = 0;
        EXPECT_GT(Compare(seed + 50, differing), 500);
        EXPECT_EQ(differing, 0);
        // Rays Embree cannot take test every compact face in turn.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const Ray& ray : {Ray{{0, 0, 0}, {nan, nan, nan}}, Ray{{1e19, 0.5, 0.5}, {-1, 0, 0}},
                               Ray{{0.3, 0.2, -30}, {0, 0, 1e300}}}) {
            FaceHit want{}, got{};
            const int expected = brute_.Nearest(ray, 1e10, want, nullptr);
            ASSERT_EQ(fast_->Nearest(ray, 1e10, got, nullptr), expected) << ray.origin.x;
            EXPECT_EQ(fast_->Any(ray, 1e10, nullptr), expected);
            if (expected != 0) {
                EXPECT_TRUE(SameBits(got.distance, want.distance));
            }
        }
    }
}

// A scene whose faces read before the settings named the fast engine stay
// records beside the compact ones: both kinds in Embree, and both in the
// shapes' tree once spheres outnumber them, each skipped as the face a ray
// leaves.
TEST_F(CompactFacesTest, RecordAndCompactFacesTogether) {
    for (int spheres : {0, 260}) {
        SCOPED_TRACE(spheres);
        records = Scene();
        compact = Scene();
        AddRandomFaces(21, 100);
        std::mt19937 random(22);
        std::uniform_real_distribution<double> place(-8, 8), size(0.3, 2);
        for (int i = 0; i < 60 + spheres; ++i) {
            const Vector3 a{place(random), place(random), place(random)};
            const Vector3 b{a.x + size(random), a.y, a.z + size(random)};
            const Vector3 c{a.x, a.y + size(random), a.z - size(random)};
            const double radius = size(random) / 4;
            for (Scene* scene : {&records, &compact}) {
                Primitive* p =
                    i < 60 ? NewTriangle(*scene, Corners(a, b, c)) : NewSphere(*scene, a, radius);
                ASSERT_TRUE(p != nullptr && CopySurface(*scene, p, *BlankSurface()));
            }
        }
        int differing = 0;
        EXPECT_GT(Compare(23, differing), 300);
        EXPECT_EQ(differing, 0);
    }
}

// Sends batches of one to eight rays through NearestBatch, each lane checked
// against Nearest on its ray alone: the same answer and, bit for bit, the
// same distance, side, point, normal and texture coordinates (a compact
// face's record built in its own lane's room). Half the batches are narrow
// fans, as a camera row aims its rays, whose lanes meet the same faces in
// one callback; some hold a ray the kernel cannot take, a finite limit or a
// primitive to skip. From the lanes' hits, shadow rays towards one light
// (each skipping the face it leaves, up to the light) go through AnyBatch,
// each against Any. Returns the lanes that differ; `hits` counts the lanes
// that hit.
int CompareBatches(const Accelerator& structure, const Scene& shaded, unsigned seed, int& hits) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-12, 12), spread(-0.03, 0.03);
    std::normal_distribution<double> turn(0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int kLanes = Accelerator::kBatchRays;
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int differing = 0;
    FaceHit prior{};
    for (int b = 0; b < 800; ++b) {
        const int count = 1 + b % kLanes;
        const Vector3 origin{place(random), place(random), place(random)};
        const Vector3 aim = Normalized(
            Sub(Scale(0.3, Vector3{place(random), place(random), place(random)}), origin));
        Ray rays[kLanes];
        for (int k = 0; k < count; ++k) {
            const Vector3 d = b % 2 == 0 ? AddScaled(aim, 1, {spread(random), spread(random), 0})
                                         : Vector3{turn(random), turn(random), turn(random)};
            rays[k] = {origin, Normalized(d)};
        }
        if (b % 7 == 3) rays[b % count].direction = {nan, nan, nan};
        const double limit = b % 3 == 0 ? 1e10 : 5 + std::fabs(place(random));
        const Primitive* skip = nullptr;
        if (b % 4 == 1 && structure.Nearest(rays[0], 1e10, prior, nullptr) != 0)
            skip = prior.primitive;
        FaceHit batch[kLanes];
        int found[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            std::memset(static_cast<void*>(&batch[k]), 0xA5, sizeof batch[k]);
            found[k] = -1;
        }
        structure.NearestBatch(rays, count, limit, batch, found, skip);
        const Vector3 light{place(random), place(random), 20};
        Ray shadows[kLanes];
        double limits[kLanes];
        const Primitive* skips[kLanes];
        int lit = 0;
        for (int k = 0; k < count; ++k) {
            FaceHit alone{};
            const int want = structure.Nearest(rays[k], limit, alone, skip);
            if (found[k] != want) {
                ++differing;
                continue;
            }
            if (want == 0) continue;
            ++hits;
            SurfacePoint a{}, g{};
            SurfaceAt(rays[k], alone, a, shaded);
            SurfaceAt(rays[k], batch[k], g, shaded);
            if (!same(batch[k].distance, alone.distance) || batch[k].entering != alone.entering ||
                !same(g.point, a.point) || !same(g.normal, a.normal) || !same(g.u, a.u) ||
                !same(g.v, a.v))
                ++differing;
            const Vector3 toLight = Sub(light, g.point);
            shadows[lit] = {g.point, Normalized(toLight)};
            limits[lit] = b % 5 == 2 ? 1e10 : Length(toLight);
            skips[lit++] = batch[k].primitive;
        }
        if (b % 7 == 3 && lit > 0) shadows[b % lit].direction = {nan, nan, nan};
        int blocked[kLanes];
        std::fill(blocked, blocked + kLanes, -1);
        structure.AnyBatch(shadows, limits, skips, lit, blocked);
        for (int k = 0; k < lit; ++k)
            if (blocked[k] != structure.Any(shadows[k], limits[k], skips[k])) ++differing;
    }
    return differing;
}

TEST_F(CompactFacesTest, BatchesOfRaysAnswerAsEachRayAlone) {
    struct Case {
        const char* name;
        bool compactFaces;
        bool fewFaces;
    };
    // A mesh alone (two heightfields, the upper one shadowing the lower),
    // Embree's faces beside the shapes' tree and a plane, and faces few
    // enough to join the shapes' tree (no Embree at all).
    const Case cases[] = {{"compact faces alone", true, false},
                          {"faces beside shapes and a plane", false, false},
                          {"few faces among shapes", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = Scene();
        compact = Scene();
        const Scene* shaded = &scene;
        if (c.compactFaces) {
            AddGrid(24, -2);
            AddGrid(5, 5);
            shaded = &compact;
        } else {
            AddRandomShapes(c.fewFaces ? 4 : 1, 200, c.fewFaces);
        }
        fast_ = MakeEmbreeAccelerator();
        fast_->Build(*shaded);
        int hits = 0;
        EXPECT_EQ(CompareBatches(*fast_, *shaded, 31, hits), 0);
        EXPECT_GT(hits, 600);
    }
}

// Where compact faces need records of the kernel's own: among more shapes
// than faces (decided with the shapes), a face alone (which answers past the
// limit and the face to skip, as the hierarchy's lone primitive does), a
// sliver Embree cannot grow and corners beyond floats or beyond what
// Embree's test can multiply; the same faces as records answer alike.
TEST_F(CompactFacesTest, FacesTheKernelTestsAloneAnswerAsTheirRecords) {
    const Surface surface{};
    struct Case {
        const char* name;
        int spheres;
        std::vector<std::array<Vector3, 3>> faces;
    };
    const Case cases[] = {
        {"few faces",
         40,
         {{{{-1, 3, 0}, {1, 3, 0}, {0, 4, 2.5}}}, {{{2, 2, 2}, {3, 2, 2}, {2, 5, 3}}}}},
        {"lone face", 0, {{{{-3, -2, 0}, {4, -1, 0.5}, {0, 5, 2}}}}},
        {"sliver",
         0,
         {{{{-15.9527, -11.6931, 0.805446},
            {-15.4292, -11.3977, 1.26069},
            {-16.0876, -11.7691, 0.721483}}},
          {{{-2, -2, -2}, {2, -2, -2}, {0, 2, -1}}}}},
        {"beyond floats",
         0,
         {{{{-1e31, 0, 0}, {1e31, 0, 1}, {0, 1e31, 2}}}, {{{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}}}},
        // Within floats, but their products in Embree's test are not.
        {"beyond the products of floats",
         0,
         {{{{-1e20, -1e20, 3}, {1e20, -1e20, 3}, {0, 1e20, 3.5}}},
          {{{0, 0, 4}, {1, 0, 4}, {0, 1, 4}}}}},
        {"few faces, one beyond the tree's floats",
         40,
         {{{{-1e20, -1e20, 3}, {1e20, -1e20, 3}, {0, 1e20, 3.5}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records = Scene();
        compact = Scene();
        for (int i = 0; i < c.spheres; ++i)
            for (Scene* scene : {&records, &compact}) {
                const Vector3 at{-9.0 + (i % 8) * 2.5, -9.0 + (i / 8) * 4, 6};
                ASSERT_TRUE(CopySurface(*scene, NewSphere(*scene, at, 0.8), surface));
            }
        for (const auto& f : c.faces) {
            const Vector3 v[3] = {f[0], f[1], f[2]};
            const Vector3 normals[3] = {{0, 0.2, 1}, {0.1, 0, 1}, {0, 0, 1}};
            AddFace(v, (&f - c.faces.data()) % 2 == 0 ? nullptr : normals, nullptr, surface);
        }
        int differing = 0;
        Compare(7, differing);
        // The kernel over the same faces as records.
        std::unique_ptr<Accelerator> overRecords = MakeEmbreeAccelerator();
        overRecords->Build(records);
        // Straight down through the faces, and along them.
        for (int i = -40; i <= 40; ++i) {
            const Ray rays[] = {{{i * 0.1, 3.2, 10}, {0, 0, -1}},
                                {{-16.0 + i * 0.001, -11.6, 10}, {0, 0, -1}},
                                {{i * 0.1, -10, 1}, {0, 1, 0}}};
            for (const Ray& ray : rays) {
                FaceHit want{};
                const int expected = brute_.Nearest(ray, 1e10, want, nullptr);
                for (const Accelerator* kernel : {fast_.get(), overRecords.get()}) {
                    FaceHit got{};
                    if (kernel->Nearest(ray, 1e10, got, nullptr) != expected ||
                        (expected != 0 && !SameBits(got.distance, want.distance)))
                        ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Faces far from the origin, whose corners and rays lose more to floats
// than the faces' fixed margins, and hits at either end of a ray's segment:
// one just short of the limit, one just beyond the surface tolerance from
// the origin. Kernel and brute force meet the same face at the same distance,
// for faces kept compact and for records, except where a ray grazes a face
// (there the floats' strays outgrow every margin).
TEST_F(CompactFacesTest, FacesFarOutAndHitsAtTheEndsOfTheSegmentAreMet) {
    const Surface surface{};
    for (double offset : {0.0, 1e3, 1e4, 1e5}) {
        SCOPED_TRACE(offset);
        records = Scene();
        compact = Scene();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> place(-8, 8), size(0.3, 2.5), turn(-1, 1);
        for (int i = 0; i < 200; ++i) {
            const Vector3 a{offset + place(random), place(random), place(random)};
            const Vector3 v[3] = {a,
                                  {a.x + size(random), a.y, a.z + turn(random)},
                                  {a.x + turn(random), a.y + size(random), a.z - size(random)}};
            const Vector3 normals[3] = {{0, 0.2, 1}, {0.1, 0, 1}, {0, 0, 1}};
            AddFace(v, i % 2 == 0 ? nullptr : normals, nullptr, surface);
        }
        brute_.Build(records);
        std::unique_ptr<Accelerator> kernels[] = {MakeEmbreeAccelerator(), MakeEmbreeAccelerator()};
        kernels[0]->Build(compact);
        kernels[1]->Build(records);
        std::normal_distribution<double> direction(0, 1);
        int hits = 0, misses = 0;
        for (int i = 0; i < 3000; ++i) {
            const Ray ray{
                {offset + place(random), place(random), place(random)},
                Normalized(Vector3{direction(random), direction(random), direction(random)})};
            FaceHit want{};
            if (brute_.Nearest(ray, 1e10, want, nullptr) == 0) continue;
            Vector3 c[3];
            ASSERT_TRUE(FaceCorners(want.primitive, c));
            const Vector3 n = Normalized(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])));
            if (std::fabs(Dot(n, ray.direction)) < 0.05) continue;
            ++hits;
            const double limit = std::nextafter(want.distance, 1e300);
            const double back = 0.0012;
            const Ray close{AddScaled(ray.origin, want.distance - back, ray.direction),
                            ray.direction};
            FaceHit wantClose{};
            ASSERT_EQ(brute_.Nearest(close, 1e10, wantClose, nullptr), 1);
            for (const auto& kernel : kernels) {
                FaceHit got{}, gotTight{}, gotClose{};
                if (kernel->Nearest(ray, 1e10, got, nullptr) != 1 ||
                    got.distance != want.distance ||
                    kernel->Nearest(ray, limit, gotTight, nullptr) != 1 ||
                    gotTight.distance != want.distance || kernel->Any(ray, limit, nullptr) != 1 ||
                    kernel->Nearest(close, 1e10, gotClose, nullptr) != 1 ||
                    gotClose.distance != wantClose.distance)
                    ++misses;
            }
        }
        EXPECT_GT(hits, 500);
        EXPECT_EQ(misses, 0) << misses << " of " << 2 * hits;
    }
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

// A second build replaces the first, as the hierarchy's does: nothing of a
// scene built before (its lone primitive, its shapes and faces, Embree's
// scene) answers for the next, even once that scene is gone.
TEST_F(AcceleratorTest, EachBuildReplacesTheLast) {
    fast_ = MakeEmbreeAccelerator();
    {
        Scene lone;
        CopySurface(lone, NewSphere(lone, {0, 0, 0}, 30), *BlankSurface());
        fast_->Build(lone);
    }
    AddRandomShapes(9, 120);
    fast_->Build(scene);
    scene = Scene();
    AddRandomShapes(10, 120);
    brute_.Build(scene);
    fast_->Build(scene);
    std::mt19937 random(21);
    std::uniform_real_distribution<double> place(-14, 14);
    std::normal_distribution<double> turn(0, 1);
    int hits = 0, misses = 0;
    for (int i = 0; i < 2000; ++i) {
        const Ray ray{{place(random), place(random), place(random)},
                      Normalized(Vector3{turn(random), turn(random), turn(random)})};
        FaceHit hit{};
        hits += brute_.Nearest(ray, 1e10, hit, nullptr);
        if (!Agrees(brute_, *fast_, ray, 1e10, nullptr)) ++misses;
    }
    EXPECT_GT(hits, 500);
    EXPECT_EQ(misses, 0);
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
