#include "lumra/accel/traversal.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "accel_fixture.h"
#include "lumra/accel/priority_queue.h"

namespace {

class TraversalTest : public AccelTest {
  protected:
    // A block around the z axis between z = near and far, half width `half`.
    Primitive* AddSlab(const std::string& name, double near, double far, double half = 1) {
        return AddBlock(name, {-half, -half, near}, {half, half, far});
    }

    // Random blocks in a 20-unit cube, for the brute-force comparisons.
    void AddRandomBlocks(int count, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-10, 10);
        std::uniform_real_distribution<double> size(0.1, 3);
        for (int i = 0; i < count; ++i) {
            Vector3 low{place(random), place(random), place(random)};
            AddBlock("r", low, {low.x + size(random), low.y + size(random), low.z + size(random)});
        }
    }

    // Hollow records with the same box, all crossed by a ray along z at the
    // origin; returns the first one added.
    void AddHollow(int count) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> depth(1, 100);
        for (int i = 0; i < count; ++i) {
            double z = depth(random);
            AddBlock("h", {-1, -1, z}, {1, 1, z + depth(random)})->type = kHollowBlock;
        }
    }

    // A test that switches to pairs returns to the default here.
    void TearDown() override {
        UseQuadSlabTest(true);
        AccelTest::TearDown();
    }

    static Ray AlongZ() { return Ray{{0, 0, 0}, {0, 0, 1}}; }
    static const Hit kUntouched;
};

const Hit TraversalTest::kUntouched{-7, 9, nullptr};

TEST_F(TraversalTest, EmptySceneFindsNothing) {
    Build();
    Hit hit = kUntouched;
    EXPECT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 0);
    EXPECT_EQ(hit.distance, kUntouched.distance);
}

TEST_F(TraversalTest, SinglePrimitiveAnswersAloneIgnoringLimitAndSkip) {
    Primitive* only = AddSlab("a", 5, 6);
    Build();
    Hit hit = kUntouched;
    EXPECT_EQ(Nearest(AlongZ(), 3, hit, only), 1);
    EXPECT_EQ(hit.distance, 5);
    EXPECT_EQ(hit.primitive, only);
    EXPECT_EQ(Nearest(Ray{{5, 5, 0}, {0, 0, 1}}, 1e10, hit, nullptr), 0);
}

TEST_F(TraversalTest, MissOfTheRootBoxCallsNoIntersect) {
    AddSlab("a", 5, 6);
    AddSlab("b", 10, 11);
    Build();
    Hit hit = kUntouched;
    // Moves away from the root box, then starts behind it.
    EXPECT_EQ(Nearest(Ray{{5, 0, 0}, {0.6, 0, 0.8}}, 1e10, hit, nullptr), 0);
    EXPECT_EQ(Nearest(Ray{{0, 0, 20}, {0, 0, 1}}, 1e10, hit, nullptr), 0);
    EXPECT_TRUE(intersectLog.empty());
    EXPECT_EQ(hit.distance, kUntouched.distance);
    EXPECT_EQ(hit.primitive, nullptr);
}

TEST_F(TraversalTest, NearerHitWinsAndFartherBoxIsNeverOpened) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        scene = Scene();
        intersectLog.clear();
        Primitive* near = nullptr;
        if (nearFirst) near = AddSlab("near", 5, 6);
        Primitive* far = AddSlab("far", 10, 11);
        if (!nearFirst) near = AddSlab("near", 5, 6);
        Build();
        Hit hit = kUntouched;
        ASSERT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 1);
        EXPECT_EQ(hit.primitive, near);
        EXPECT_EQ(hit.distance, 5);
        EXPECT_EQ(std::count(intersectLog.begin(), intersectLog.end(), far), 0);
    }
}

TEST_F(TraversalTest, OnlyHitsStrictlyBelowTheLimitCount) {
    Primitive* blocker = AddSlab("blocker", 4, 5);
    AddSlab("aside", 1, 2, 0.5)->slabMin[0] = 10;  // off the ray
    Build();
    struct Case {
        double limit;
        int found;
    } cases[] = {{3, 0}, {4, 0}, {std::nextafter(4.0, 5.0), 1}, {1e10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Hit hit = kUntouched;
        EXPECT_EQ(Nearest(AlongZ(), c.limit, hit, nullptr), c.found);
        EXPECT_EQ(hit.primitive, c.found ? blocker : nullptr);
        EXPECT_EQ(hit.distance, c.found ? 4 : kUntouched.distance);
    }
}

TEST_F(TraversalTest, BoxStartingAtTheBestDistanceIsStillOpenedAndFirstChildWinsTies) {
    Primitive* narrow = AddSlab("narrow", 5, 6, 1);
    Primitive* wide = AddSlab("wide", 5, 7, 2);
    Build();
    ASSERT_EQ(Shape(Root()), "(wide narrow)");
    Hit hit = kUntouched;
    ASSERT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 1);
    EXPECT_EQ(hit.primitive, wide);
    EXPECT_EQ(intersectLog, (std::vector<const Primitive*>{wide, narrow}));
}

TEST_F(TraversalTest, SkippedChildIsNeverIntersected) {
    Primitive* near = AddSlab("near", 5, 6);
    Primitive* far = AddSlab("far", 10, 11);
    Build();
    Hit hit = kUntouched;
    ASSERT_EQ(Nearest(AlongZ(), 1e10, hit, near), 1);
    EXPECT_EQ(hit.primitive, far);
    // A shadow ray from the near block towards a light at 8.
    EXPECT_EQ(Nearest(AlongZ(), 8, hit, near), 0);
    EXPECT_EQ(std::count(intersectLog.begin(), intersectLog.end(), near), 0);
}

TEST_F(TraversalTest, RaysWithZeroDirectionComponentsFindBoxesTheyCross) {
    const double d = std::sqrt(0.5);
    struct Case {
        Ray ray;
        const char* expected;  // nullptr: nothing hit
        double distance;
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, "x", 5},
        {{{0, 0, 0}, {0, -1, 0}}, "y", 5},
        {{{0, 0, 0}, {d, d, 0}}, "xy", 5 / d},
        {{{0, 3, 0}, {1, 0, 0}}, nullptr, 0},  // parallel to the x block, beside it
    };
    AddBlock("x", {5, -1, -1}, {6, 1, 1});
    AddBlock("y", {-1, -6, -1}, {1, -5, 1});
    AddBlock("xy", {5, 5, -1}, {6, 6, 1});
    AddBlock("z", {-1, -1, 5}, {1, 1, 6});
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        Hit hit = kUntouched;
        int found = Nearest(c.ray, 1e10, hit, nullptr);
        EXPECT_EQ(found, c.expected != nullptr);
        if (found && c.expected) {
            EXPECT_EQ(Name(hit.primitive), c.expected);
            EXPECT_NEAR(hit.distance, c.distance, 1e-12);
        }
    }
}

TEST_F(TraversalTest, OriginInsideBoxesStillFindsTheNearestHit) {
    AddSlab("around", -5, 5, 5);
    AddSlab("inner", 2, 3, 0.5);
    Build();
    Hit hit = kUntouched;
    ASSERT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 1);
    EXPECT_EQ(Name(hit.primitive), "inner");
    EXPECT_EQ(hit.distance, 2);
}

// The best-first walk must agree with testing every primitive, for any
// limit and skip.
TEST_F(TraversalTest, AgreesWithTestingEveryPrimitive) {
    AddRandomBlocks(300, 11);
    std::vector<const Primitive*> all;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) all.push_back(p);
    Build();

    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_real_distribution<double> limits(1, 30);
    for (int i = 0; i < 2000; ++i) {
        Ray ray{{unit(random) * 15, unit(random) * 15, unit(random) * 15},
                {unit(random), unit(random), i % 7 == 0 ? 0.0 : unit(random)}};
        Normalize(ray.direction);
        double limit = i % 3 == 0 ? 1e10 : limits(random);
        const Primitive* skip = i % 5 == 0 ? all[i % all.size()] : nullptr;

        double expected = limit;
        for (const Primitive* p : all) {
            Hit local;
            if (p != skip && IntersectBlock(p, ray, local) && local.distance < expected)
                expected = local.distance;
        }
        Hit hit = kUntouched;
        int found = Nearest(ray, limit, hit, skip);
        ASSERT_EQ(found, expected < limit) << "ray " << i;
        if (found) {
            ASSERT_EQ(hit.distance, expected) << "ray " << i;
            ASSERT_NE(hit.primitive, skip);
        }
    }
}

// The four-lane slab test must open the same boxes in the same order as the
// two-lane one and find the same hits: equal entry distances, skips, limits,
// rays parallel to slabs and a box that is not a number included.
TEST_F(TraversalTest, QuadAndPairSlabTestsOpenTheSameBoxesInTheSameOrder) {
    if (!QuadSlabTestAvailable()) GTEST_SKIP() << "this processor has no AVX2";
    AddRandomBlocks(300, 29);
    for (int i = 0; i < 8; ++i) {
        const double z = 2 * (i / 2);
        AddBlock("tie", {-1, -1, z}, {1.0 + i % 2, 1, z + 2});
    }
    AddBlock("nan", {NAN, -1, -1}, {NAN, 1, 1});
    std::vector<const Primitive*> all;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) all.push_back(p);
    Build();

    std::mt19937 random(31);
    std::uniform_int_distribution<int> grid(-12, 12);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 3000; ++i) {
        // Whole-number origins and directions make equal entry distances.
        Ray ray{{double(grid(random)), double(grid(random)), double(grid(random))},
                {i % 4 == 0 ? double(grid(random)) : unit(random), i % 6 == 0 ? 0.0 : unit(random),
                 i % 5 == 0 ? 0.0 : double(grid(random))}};
        const double limit = i % 3 == 0 ? 1e10 : 1 + (i % 17);
        const Primitive* skip = i % 4 == 1 ? all[i % all.size()] : nullptr;
        std::vector<const Primitive*> logs[2];
        Hit hits[2] = {kUntouched, kUntouched};
        int found[2];
        for (int quad = 0; quad < 2; ++quad) {
            UseQuadSlabTest(quad == 1);
            intersectLog.clear();
            found[quad] = Nearest(ray, limit, hits[quad], skip);
            logs[quad] = intersectLog;
        }
        ASSERT_EQ(found[1], found[0]) << "ray " << i;
        ASSERT_EQ(logs[1], logs[0]) << "ray " << i;
        ASSERT_EQ(hits[1].primitive, hits[0].primitive) << "ray " << i;
        ASSERT_EQ(hits[1].distance, hits[0].distance) << "ray " << i;
    }
}

// A group of two or three children leaves its last lanes as empty boxes at
// the origin; a ray through the origin crosses them, and they must never be
// queued (a shadow ray's skip, unlike no skip, does not equal their empty
// reference).
TEST_F(TraversalTest, UnusedLanesOfSmallGroupsAreNeverOpened) {
    const double d = 1 / std::sqrt(3.0);
    const Ray diagonal{{-5, -5, -5}, {d, d, d}};
    for (int count : {2, 3}) {
        for (bool quad : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " children, quad " << quad);
            scene = Scene();
            intersectLog.clear();
            // Off the diagonal, around the origin.
            Primitive* skip = AddBlock("a", {1, -3, -3}, {3, -1, -1});
            AddBlock("b", {-3, 1, -3}, {-1, 3, -1});
            if (count == 3) AddBlock("c", {-3, -3, 1}, {-1, -1, 3});
            Build();
            ASSERT_EQ(GroupOf(Root())->count, count);
            UseQuadSlabTest(quad);
            Hit hit = kUntouched;
            EXPECT_EQ(Nearest(diagonal, 1e10, hit, skip), 0);
            EXPECT_TRUE(intersectLog.empty());
        }
    }
}

// Render threads call FindNearest at once, each with its own queue: they
// must find what one thread finds alone.
TEST_F(TraversalTest, ConcurrentCallsAgreeWithASingleThread) {
    AddRandomBlocks(400, 19);
    // The call log is not thread-safe: these blocks answer without it.
    for (Primitive* p = scene.primitives; p != nullptr; p = p->next) p->type = kQuietBlock;
    Build();
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<Ray> rays;
    for (int i = 0; i < 4000; ++i) {
        Ray ray{{unit(random) * 15, unit(random) * 15, -20}, {unit(random), unit(random), 1}};
        Normalize(ray.direction);
        rays.push_back(ray);
    }
    auto trace = [&](std::vector<Hit>& hits) {
        for (const Ray& ray : rays) {
            Hit hit = kUntouched;
            Nearest(ray, 1e10, hit, nullptr);
            hits.push_back(hit);
        }
    };
    std::vector<Hit> expected;
    trace(expected);
    std::vector<std::vector<Hit>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { trace(result); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(result[i].distance, expected[i].distance) << "ray " << i;
            ASSERT_EQ(result[i].primitive, expected[i].primitive) << "ray " << i;
        }
    }
}

// Equal keys decide which box opens first, so the exact heap order matters.
TEST(PriorityQueueTest, PopsInKeyOrderWithTheHeapsTieOrder) {
    QueueEntry entries[16];
    PriorityQueue queue{entries, 0, 16};
    Primitive records[8]{};
    auto popOrder = [&] {
        std::vector<int> order;
        while (queue.count != 0)
            order.push_back(static_cast<int>(QueuePop(queue).record - records));
        return order;
    };
    // Three equal keys: the first pushed comes out first, then the last.
    for (int i = 0; i < 3; ++i) QueuePush(queue, 1, &records[i]);
    EXPECT_EQ(popOrder(), (std::vector<int>{0, 2, 1}));
    // On equal children the right one moves up.
    QueuePush(queue, 0, &records[0]);
    QueuePush(queue, 1, &records[1]);
    QueuePush(queue, 1, &records[2]);
    QueuePush(queue, 2, &records[3]);
    EXPECT_EQ(popOrder(), (std::vector<int>{0, 2, 1, 3}));
    // Distinct keys in any order come out sorted.
    double keys[] = {5, -3, 8, 0.5, 2, 9, -1e10, 7};
    for (int i = 0; i < 8; ++i) QueuePush(queue, keys[i], &records[i]);
    double previous = -1e300;
    while (queue.count != 0) {
        double key = QueuePop(queue).key;
        EXPECT_LE(previous, key);
        previous = key;
    }
}

// The tree keeps the queue size its scene had when it was built.
TEST_F(TraversalTest, QueueGrowsWithTheQueueSizeSetting) {
    AddHollow(3000);
    scene.settings.queueSize = 100000;
    Build();
    Hit hit = kUntouched;
    EXPECT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 0);
    EXPECT_EQ(intersectLog.size(), 3000u);
    // Smaller again: the larger array is kept, the capacity rule follows the
    // setting (a ray that crosses no box needs no entry).
    scene.settings.queueSize = 128;
    Build();
    EXPECT_EQ(Nearest(Ray{{5, 5, 0}, {0.6, 0, 0.8}}, 1e10, hit, nullptr), 0);
}

using TraversalDeathTest = TraversalTest;

const char kOutOfSpace[] =
    "\n\n LUMRA is out of space...\n Please use the -pqs or --pqsize switch to increase the "
    "priority queue size\n";

TEST_F(TraversalDeathTest, FullQueueEndsTheWholeRunFromARenderThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddHollow(3000);
    scene.settings.queueSize = 128;
    Build();
    EXPECT_EXIT(
        {
            Hit hit{};
            Nearest(AlongZ(), 1e10, hit, nullptr);
        },
        testing::ExitedWithCode(1), std::string("^") + kOutOfSpace + "$");
    // From a render thread, with what the run already printed flushed first
    // (standard output goes to the captured stream here to show it).
    EXPECT_EXIT(
        {
            dup2(2, 1);
            std::printf("row 12 done");
            std::thread render([this] {
                Hit hit{};
                Nearest(AlongZ(), 1e10, hit, nullptr);
            });
            render.join();
            std::printf("not reached");
        },
        testing::ExitedWithCode(1), std::string("row 12 done") + kOutOfSpace + "$");
}

TEST_F(TraversalDeathTest, TheRootAloneNeedsAQueueOfTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Primitive* near = AddSlab("near", 5, 6);
    AddSlab("behind", -5, -4);
    // Two entries' room holds the root, then its one crossed child.
    scene.settings.queueSize = 2;
    Build();
    Hit hit = kUntouched;
    ASSERT_EQ(Nearest(AlongZ(), 1e10, hit, nullptr), 1);
    EXPECT_EQ(hit.primitive, near);
    // A ray that misses the root needs no room at all.
    scene.settings.queueSize = 1;
    Build();
    EXPECT_EQ(Nearest(Ray{{0, 0, 20}, {0, 0, 1}}, 1e10, hit, nullptr), 0);
    EXPECT_EXIT(Nearest(AlongZ(), 1e10, hit, nullptr), testing::ExitedWithCode(1),
                std::string("^") + kOutOfSpace + "$");
}

TEST_F(TraversalDeathTest, PushOnAQueueHoldingSizeMinusOneEntriesIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QueueEntry entries[4];
    PriorityQueue queue{entries, 0, 4};
    Primitive record{};
    for (int i = 0; i < 3; ++i) QueuePush(queue, i, &record);
    EXPECT_EQ(queue.count, 3);
    EXPECT_EXIT(QueuePush(queue, 9, &record), testing::ExitedWithCode(1),
                std::string("^") + kOutOfSpace + "$");
}

TEST_F(TraversalDeathTest, PopFromAnEmptyQueueIsFatalOnStandardOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QueueEntry entries[4];
    PriorityQueue queue{entries, 0, 4};
    EXPECT_EXIT(
        {
            dup2(2, 1);
            QueuePop(queue);
        },
        testing::ExitedWithCode(1),
        " Priority queue is empty, dying...\n Please use the -pqs or --pqsize switch to "
        "increase the priority queue size\n$");
}

}  // namespace
