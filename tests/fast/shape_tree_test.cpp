// The fast engine's own tree over the shapes: the same answers as every
// record tested in turn, with eight lanes and with four, on random scenes and
// on the rays that single precision makes hard (directions along the axes,
// rays in a plane of a flat shape's box, points far from the origin); boxes
// that hold their children, every record reached once, and a depth that the
// walks' stacks hold whatever the boxes.
#include "lumra/fast/shape_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "accel/structure_checks.h"
#include "lumra/accel/traversal.h"
#include "lumra/primitives/primitives.h"

namespace {

Vector3* Points(std::initializer_list<Vector3> points) {
    auto* v = static_cast<Vector3*>(std::malloc(points.size() * sizeof(Vector3)));
    int k = 0;
    for (const Vector3& p : points) v[k++] = p;
    return v;
}

// The reference answers: every record tested.
int NearestOfAll(const std::vector<const Primitive*>& records, const Ray& ray, double limit,
                 const Primitive* skip, Hit& hit) {
    int found = 0;
    for (const Primitive* p : records) {
        Hit local;
        if (p == skip || Intersect(p, ray, local) == 0 || !(local.distance < limit)) continue;
        hit = local;
        limit = local.distance;
        found = 1;
    }
    return found;
}

class ShapeTreeTest : public testing::Test {
  protected:
    // Spheres, cones, rings and polygons in a cube of side 2 * spread about
    // `centre`, some of the rings and polygons in planes of the axes (boxes
    // of no thickness), and a few triangles.
    void AddShapes(unsigned seed, int count, double spread = 10, Vector3 centre = {0, 0, 0}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-spread, spread);
        std::uniform_real_distribution<double> size(0.1, 2);
        auto point = [&] {
            return Vector3{centre.x + place(random), centre.y + place(random),
                           centre.z + place(random)};
        };
        for (int i = 0; i < count; ++i) {
            const Vector3 a = point();
            const double r = size(random);
            const Vector3 axis = i % 2 == 0 ? Vector3{0, 0, 1} : Vector3{0.3, -0.5, 0.8};
            switch (i % 5) {
                case 0:
                    NewSphere(scene, a, r);
                    break;
                case 1:
                    NewCone(scene, a, r, AddScaled(a, 2 * r, axis), r / 3);
                    break;
                case 2:
                    NewRing(scene, a, axis, r / 4, r);
                    break;
                case 3:
                    NewPolygon(scene,
                               Points({a,
                                       {a.x + r, a.y, a.z},
                                       {a.x + r, a.y + r, a.z},
                                       {a.x, a.y + r, a.z + (i % 2) * r}}),
                               4);
                    break;
                default:
                    NewTriangle(scene, Points({a, {a.x + r, a.y, a.z + r}, {a.x, a.y + r, a.z}}));
            }
        }
        records = ListRecords(scene);
    }

    // Compares the tree with every record tested on one query; false when
    // they disagree beyond a tie (the same distance on two records).
    bool Agrees(const ShapeTree& tree, const Ray& ray, double limit, const Primitive* skip) {
        Hit want{}, got{};
        const int expected = NearestOfAll(records, ray, limit, skip, want);
        double best = limit;
        const int found = tree.Nearest(ray, best, got, skip);
        const Primitive* any = tree.Any(ray, limit, skip);
        if (found != expected || (any != nullptr) != (expected != 0)) return false;
        if (expected == 0) return best == limit;
        return got.distance == want.distance && best == want.distance;
    }

    // Random rays from inside and around the shapes, every other one from
    // the hit of the one before (skipping the record hit, as a shadow ray
    // does), every fifth along an axis; returns the rays that disagree.
    int Disagreements(const ShapeTree& tree, unsigned seed, int count, double spread = 14,
                      Vector3 centre = {0, 0, 0}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-spread, spread);
        std::normal_distribution<double> turn(0, 1);
        int misses = 0;
        for (int i = 0; i < count; ++i) {
            Ray ray{{centre.x + place(random), centre.y + place(random), centre.z + place(random)},
                    Normalized(Vector3{turn(random), turn(random), turn(random)})};
            if (i % 5 == 4) {
                const double sign = i % 10 == 4 ? 1.0 : -1.0;
                const int axis = (i / 5) % 3;
                // A zero of either sign in the other components.
                ray.direction = {axis == 0 ? sign : sign * 0.0, axis == 1 ? sign : sign * 0.0,
                                 axis == 2 ? sign : sign * 0.0};
            }
            const double limit = i % 3 == 0 ? 1e10 : 1 + std::fabs(place(random));
            const Primitive* skip = nullptr;
            Hit first{};
            if (i % 2 == 1 && NearestOfAll(records, ray, 1e10, nullptr, first) != 0) {
                ray.origin = AddScaled(ray.origin, first.distance, ray.direction);
                ray.direction = Normalized(Vector3{turn(random), turn(random), turn(random)});
                skip = first.primitive;
            }
            if (!Agrees(tree, ray, limit, skip)) ++misses;
        }
        return misses;
    }

    Scene scene;
    std::vector<const Primitive*> records;
};

TEST_F(ShapeTreeTest, AgreesWithEveryRecordTestedInTurnInEitherLaneWidth) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        scene = Scene();
        AddShapes(seed, seed == 3 ? 7 : 400);
        for (bool fours : {false, true}) {
            SCOPED_TRACE(fours);
            ShapeTree tree;
            tree.Build(records);
            if (fours) tree.KeepToFours();
            EXPECT_EQ(Disagreements(tree, seed + 10, 6000), 0);
        }
    }
}

// Far from the origin a float step is large against the shapes; the walk
// widens by the rounding of the ray's floats, so that it still hands over
// every record the double tests hit.
TEST_F(ShapeTreeTest, AgreesFarFromTheOrigin) {
    const Vector3 far{3.7e6, -1.2e6, 9.1e5};
    AddShapes(4, 300, 10, far);
    ShapeTree tree;
    tree.Build(records);
    EXPECT_EQ(Disagreements(tree, 14, 6000, 14, far), 0);
}

// Rays along the axes that run in a plane of a box: along the face of a
// polygon lying in a plane of the axes, and along the rim of a box.
TEST_F(ShapeTreeTest, RaysAlongTheFacesOfBoxesAreAnsweredAsEveryRecordAnswers) {
    NewPolygon(scene, Points({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}), 4);
    NewRing(scene, {5, 5, 3}, {0, 0, 1}, 0.5, 1);
    NewSphere(scene, {-3, 1, 1}, 1);
    records = ListRecords(scene);
    ShapeTree tree;
    tree.Build(records);
    const Ray rays[] = {{{1, 1, 5}, {0, 0, -1}},  {{1, 1, -5}, {-0.0, 0.0, 1}},
                        {{0, 1, 5}, {0, 0, -1}},  {{2, 2, 5}, {0, 0, -1}},
                        {{-5, 1, 1}, {1, 0, 0}},  {{-5, 0, 1}, {1, -0.0, 0}},
                        {{5, 6, 9}, {0, 0, -1}},  {{4, 5, 3}, {1, 0, 0}},
                        {{-3, 1, 5}, {0, 0, -1}}, {{-3, 1, -5}, {0, -0.0, 1}}};
    for (const Ray& ray : rays) {
        SCOPED_TRACE(ray.origin.x + 10 * ray.origin.y + 100 * ray.origin.z);
        EXPECT_TRUE(Agrees(tree, ray, 1e10, nullptr));
        EXPECT_TRUE(Agrees(tree, ray, 3.5, nullptr));
    }
}

// Rays from the origin to points just inside the edges of a flat box (a
// polygon in a plane of the axes): entry and exit lie within a float step
// of each other, and the rounding of the walk's products decides unless it
// widens its crossings. Alone, the polygon's box is the root's, which the
// walk tests before any node.
TEST_F(ShapeTreeTest, RaysThroughTheEdgesOfAFlatBoxAreHandedOver) {
    NewPolygon(scene, Points({{0.5, 0.5, 1.25}, {3, 0.5, 1.25}, {3, 3, 1.25}, {0.5, 3, 1.25}}), 4);
    const std::vector<const Primitive*> alone = ListRecords(scene);
    NewSphere(scene, {-30, -30, -30}, 1);
    for (const std::vector<const Primitive*>& set : {alone, ListRecords(scene)}) {
        SCOPED_TRACE(set.size());
        records = set;
        ShapeTree tree;
        tree.Build(records);
        int hits = 0, misses = 0;
        for (int k = 0; k < 400; ++k) {
            const double along = 0.6 + k * 0.006;
            const double inside = 3 * (1 - 1e-12);
            for (const Vector3& target :
                 {Vector3{inside, along, 1.25}, Vector3{along, inside, 1.25}}) {
                const Ray ray{{0, 0, 0}, Normalized(target)};
                Hit hit{};
                hits += NearestOfAll(records, ray, 1e10, nullptr, hit);
                if (!Agrees(tree, ray, 1e10, nullptr)) ++misses;
            }
        }
        EXPECT_GT(hits, 700);
        EXPECT_EQ(misses, 0);
    }
}

// Rays the floats cannot take (coordinates that are not numbers, points and
// directions beyond float range) are answered by every record tested.
TEST_F(ShapeTreeTest, RaysBeyondFloatsHaveEveryRecordTested) {
    AddShapes(5, 50);
    ShapeTree tree;
    tree.Build(records);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Ray rays[] = {{{0, 0, 0}, {nan, nan, nan}}, {{1e31, 0, 0}, {-1, 0, 0}},
                        {{0, 0, -5}, {0, 0, 1e300}},  {{0, inf, 0}, {0, -1, 0}},
                        {{nan, 0, 0}, {1, 0, 0}},     {{0, 0, 0}, {1, 0, 0}}};
    for (const Ray& ray : rays) {
        SCOPED_TRACE(ray.origin.x);
        EXPECT_TRUE(Agrees(tree, ray, 1e10, nullptr));
    }
    // A limit that is not a number is never beaten.
    double best = nan;
    Hit hit{};
    EXPECT_EQ(tree.Nearest({{0, 0, -20}, {0, 0, 1}}, best, hit, nullptr), 0);
}

// The root's test of a batch (one ray a lane) keeps every ray the walks
// answer with a record, and every ray beyond floats, in batches of one to
// eight; lanes past the batch stay clear. The rays run close by the root's
// box: through the edges of a flat box that is the root's, and along its
// faces, besides random rays and ones that are not numbers.
TEST_F(ShapeTreeTest, BatchedRootTestKeepsEveryRayTheWalkAnswers) {
    NewPolygon(scene, Points({{0.5, 0.5, 1.25}, {3, 0.5, 1.25}, {3, 3, 1.25}, {0.5, 3, 1.25}}), 4);
    records = ListRecords(scene);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Ray> rays;
    for (int k = 0; k < 400; ++k) {
        const double along = 0.4 + k * 0.007;
        for (const double edge : {3 * (1 - 1e-12), 3 * (1 + 1e-12), 0.5 * (1 - 1e-12)}) {
            rays.push_back({{0, 0, 0}, Normalized(Vector3{edge, along, 1.25})});
            rays.push_back({{0, 0, 0}, Normalized(Vector3{along, edge, 1.25})});
        }
        rays.push_back({{along, 1, 1.25}, {0, -0.0, k % 2 == 0 ? 1.0 : -1.0}});
    }
    std::mt19937 random(9);
    std::normal_distribution<double> turn(0, 1);
    for (int k = 0; k < 400; ++k)
        rays.push_back({{turn(random), turn(random), 4 * turn(random)},
                        Normalized(Vector3{turn(random), turn(random), turn(random)})});
    rays.push_back({{0, 0, 0}, {nan, nan, nan}});
    rays.push_back({{1e31, 1, 1.25}, {-1, 0, 0}});
    rays.push_back({{1, 1, 5}, {0, 0, -1e300}});
    for (bool fours : {false, true}) {
        SCOPED_TRACE(fours);
        ShapeTree tree;
        tree.Build(records);
        if (fours) tree.KeepToFours();
        int refused = 0, dropped = 0, answered = 0;
        for (std::size_t first = 0; first < rays.size();) {
            const int count = 1 + static_cast<int>(first % kTreeLanes);
            const int n = std::min<int>(count, static_cast<int>(rays.size() - first));
            double bounds[kTreeLanes];
            for (int i = 0; i < n; ++i) bounds[i] = (first + i) % 3 == 0 ? 2.0 : 1e10;
            const int kept = tree.MayCross(&rays[first], bounds, n);
            EXPECT_EQ(kept >> n, 0);
            for (int i = 0; i < n; ++i) {
                const Ray& ray = rays[first + i];
                double best = bounds[i];
                Hit hit{};
                const bool walked = tree.Nearest(ray, best, hit, nullptr) != 0 ||
                                    tree.Any(ray, bounds[i], nullptr) != nullptr;
                const bool floats = std::fabs(ray.origin.x) < 1e30 &&
                                    ray.direction.x == ray.direction.x &&
                                    std::fabs(ray.direction.z) < 1e30;
                answered += walked ? 1 : 0;
                if (((kept >> i) & 1) == 0) {
                    ++refused;
                    if (walked || !floats) ++dropped;
                }
            }
            first += n;
        }
        EXPECT_EQ(dropped, 0);
        EXPECT_GT(answered, 400);
        // Eight lanes test the root; four keep every ray.
        if (fours || !QuadSlabTestAvailable()) {
            EXPECT_EQ(refused, 0);
        } else {
            EXPECT_GT(refused, 1000);
        }
    }
}

// A batch's walk together answers each ray as its walk alone, bit for bit,
// in fans of rays (as a camera row aims them) and scattered ones, with
// limits, a record to skip and rays beyond floats; among records hit at
// the same distance (each shape twice over) it keeps the one the ray's own
// walk keeps.
TEST_F(ShapeTreeTest, BatchesWalkedTogetherAnswerAsEachRayAlone) {
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice);
        scene = Scene();
        AddShapes(6, 150);
        if (twice) AddShapes(6, 150);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> place(-14, 14), spread(-0.05, 0.05);
        std::normal_distribution<double> turn(0, 1);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (bool fours : {false, true}) {
            SCOPED_TRACE(fours);
            ShapeTree tree;
            tree.Build(records);
            if (fours) tree.KeepToFours();
            int differing = 0, hits = 0;
            for (int b = 0; b < 600; ++b) {
                const int count = 1 + b % kTreeLanes;
                const Vector3 origin{place(random), place(random), place(random)};
                const Vector3 aim = Normalized(Sub(Vector3{0, 0, 0}, origin));
                Ray rays[kTreeLanes];
                for (int i = 0; i < count; ++i) {
                    const Vector3 d = b % 2 == 0
                                          ? AddScaled(aim, 1, {spread(random), spread(random), 0})
                                          : Vector3{turn(random), turn(random), turn(random)};
                    rays[i] = {origin, Normalized(d)};
                }
                if (b % 9 == 4) rays[b % count].direction = {nan, nan, nan};
                const Primitive* skip = b % 5 == 1 ? records[b % records.size()] : nullptr;
                double best[kTreeLanes];
                Hit got[kTreeLanes];
                Hit* lanes[kTreeLanes];
                for (int i = 0; i < count; ++i) {
                    best[i] = b % 3 == 0 ? 1e10 : 4 + std::fabs(place(random));
                    got[i] = {-1, -1, nullptr};
                    lanes[i] = &got[i];
                }
                // Every other lane in every fourth batch left out.
                const int chosen = ((1 << count) - 1) & (b % 4 == 3 ? 0x55 : 0xFF);
                double limits[kTreeLanes];
                std::copy(best, best + count, limits);
                const int found = tree.NearestBatch(rays, chosen, best, lanes, skip);
                for (int i = 0; i < count; ++i) {
                    Hit want{};
                    double alone = limits[i];
                    const int expected =
                        ((chosen >> i) & 1) != 0 ? tree.Nearest(rays[i], alone, want, skip) : 0;
                    hits += expected;
                    if (((found >> i) & 1) != expected ||
                        std::memcmp(&alone, &best[i], sizeof alone) != 0 ||
                        (expected != 0 &&
                         (std::memcmp(&want.distance, &got[i].distance, sizeof want.distance) !=
                              0 ||
                          want.entering != got[i].entering || want.primitive != got[i].primitive)))
                        ++differing;
                }
            }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(hits, 600);
        }
    }
}

// A walk shows each node's box holding its children's (rounded outward from
// the records' own) and every record once, in nodes of two to eight.
TEST_F(ShapeTreeTest, BoxesHoldTheirChildrenAndReachEveryRecordOnce) {
    for (int count : {1, 2, 9, 500}) {
        SCOPED_TRACE(count);
        scene = Scene();
        AddShapes(6, count);
        ShapeTree tree;
        tree.Build(records);
        WalkReport report;
        StructureWalker walker(report);
        tree.Walk(walker);
        EXPECT_EQ(report.faults, 0) << report.firstFault;
        EXPECT_TRUE(ReachesEveryRecordOnce(report, scene));
        EXPECT_LE(report.mostChildren, kTreeLanes);
        if (count >= 9) {
            EXPECT_GE(report.nodes, 2);
        }
    }
    ShapeTree empty;
    empty.Build({});
    double best = 1e10;
    Hit hit{};
    EXPECT_EQ(empty.Nearest({{0, 0, 0}, {0, 0, 1}}, best, hit, nullptr), 0);
    EXPECT_EQ(empty.Any({{0, 0, 0}, {0, 0, 1}}, 1e10, nullptr), nullptr);
}

// The deepest node of a walk, and how many nodes lie above it.
class DepthVisitor final : public BoxVisitor {
  public:
    void Enter(const double*, const double*) override {
        if (++depth_ > deepest) deepest = depth_;
    }
    void Leave() override { --depth_; }
    void Reach(const Primitive*, const double*, const double*) override {}
    int deepest = 0;

  private:
    int depth_ = 0;
};

// Boxes that no split separates (all in one place) and boxes whose centres
// crowd at one end (each split peels one off): the tree stays shallow
// enough for the walks' stacks, and still answers right.
TEST_F(ShapeTreeTest, BoxesThatDoNotSplitKeepTheTreeShallow) {
    for (int k = 0; k < 3000; ++k) NewSphere(scene, {0, 0, 0}, 1);
    for (int k = 1; k <= 400; ++k) NewSphere(scene, {std::pow(k, 4.0), 0, 0}, 0.25);
    records = ListRecords(scene);
    ShapeTree tree;
    tree.Build(records);
    DepthVisitor depth;
    tree.Walk(depth);
    EXPECT_LE(depth.deepest, 73);
    EXPECT_EQ(Disagreements(tree, 7, 500, 3), 0);
    for (int k = 1; k <= 400; k += 37) {
        const Ray along{{std::pow(k, 4.0), 0, 5}, {0, 0, -1}};
        EXPECT_TRUE(Agrees(tree, along, 1e10, nullptr)) << k;
        EXPECT_NE(tree.Any(along, 1e10, nullptr), nullptr) << k;
    }
}

}  // namespace
