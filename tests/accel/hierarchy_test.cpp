#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>

#include "accel_fixture.h"

namespace {

using Names = std::vector<std::string>;

class HierarchyTest : public AccelTest {
  protected:
    // A "sphere" of radius 0.5 as its box.
    Primitive* AddBall(const std::string& name, double x, double y = 0, double z = 0) {
        return AddCube(name, {x, y, z}, 0.5);
    }
    // Point boxes at x = value: every doubled center is value + value.
    void AddPoints(int count, double value) {
        for (int i = 1; i <= count; ++i)
            AddBlock("r" + std::to_string(i), {value, 0, 0}, {value, 0, 0});
    }
};

TEST_F(HierarchyTest, EmptySceneBuildsNothing) {
    BuildHierarchy();
    EXPECT_EQ(scene.primitives, nullptr);
    EXPECT_EQ(scene.primitiveCount, 0);
}

TEST_F(HierarchyTest, SinglePrimitiveStaysOnTheList) {
    Primitive* only = AddBall("a", 3);
    BuildHierarchy();
    EXPECT_EQ(scene.primitives, only);
    EXPECT_EQ(only->next, nullptr);
    EXPECT_EQ(scene.primitiveCount, 1);
}

TEST_F(HierarchyTest, TwoToFourPrimitivesBecomeOneRootInListOrder) {
    for (int count = 2; count <= 4; ++count) {
        SCOPED_TRACE(count);
        scene = Scene();
        Names expected;
        for (int i = 0; i < count; ++i) {
            std::string name = "p" + std::to_string(i);
            AddBall(name, 10.0 * i);
            expected.insert(expected.begin(), name);  // the list is newest first
        }
        BuildHierarchy();
        Primitive* root = scene.primitives;
        ASSERT_EQ(root->type, kBoundingNode);
        EXPECT_EQ(root->next, nullptr);
        EXPECT_EQ(root->children->count, count);
        EXPECT_EQ(ChildNames(root), expected);
        EXPECT_EQ(scene.primitiveCount, count + 1);
        EXPECT_EQ(topCount, 1);
        EXPECT_EQ(root->slabMin[0], -0.5);
        EXPECT_EQ(root->slabMax[0], 10.0 * (count - 1) + 0.5);
    }
}

TEST_F(HierarchyTest, FiveInARowSplitAtTheMeanDoubledCenter) {
    for (int x = 0; x <= 8; x += 2) AddBall("x" + std::to_string(x), x);
    FindAxis(scene.primitives, 5);
    EXPECT_EQ(splitAxis, 0);
    EXPECT_EQ(splitValue, 8.0);

    BuildHierarchy();
    Primitive* root = scene.primitives;
    ASSERT_EQ(root->type, kBoundingNode);
    EXPECT_EQ(root->next, nullptr);
    std::vector<const Primitive*> top = Children(root);
    ASSERT_EQ(top.size(), 2u);
    // The right group (doubled center 8 and above) comes first, each group
    // reversed by the partition walk.
    EXPECT_EQ(ChildNames(top[0]), (Names{"x4", "x6", "x8"}));
    EXPECT_EQ(ChildNames(top[1]), (Names{"x0", "x2"}));
    EXPECT_EQ(top[0]->slabMin[0], 3.5);
    EXPECT_EQ(top[0]->slabMax[0], 8.5);
    EXPECT_EQ(top[1]->slabMin[0], -0.5);
    EXPECT_EQ(top[1]->slabMax[0], 2.5);
    EXPECT_EQ(scene.primitiveCount, 8);
}

// Five equal records: depending on rounding the mean lands on, above or below
// the doubled centers; one side gets everything and two records are moved.
TEST_F(HierarchyTest, FiveIdenticalRecordsAreBalancedTwoAndThree) {
    struct Case {
        double value;
        Names first, second;
    } cases[] = {
        // The list is r5 .. r1. Mean equal to every center: all go right
        // (reversed to r1 .. r5) and r1, then r2 move left.
        {1.0, {"r3", "r4", "r5"}, {"r2", "r1"}},
        // Mean rounds below the centers: all go right as well.
        {6.550770429955353, {"r3", "r4", "r5"}, {"r2", "r1"}},
        // Mean rounds above the centers: all go left, r1 and r2 move right.
        {7.661368727868479, {"r2", "r1"}, {"r3", "r4", "r5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        scene = Scene();
        AddPoints(5, c.value);
        BuildHierarchy();
        std::vector<const Primitive*> top = Children(scene.primitives);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(ChildNames(top[0]), c.first);
        EXPECT_EQ(ChildNames(top[1]), c.second);
        EXPECT_EQ(scene.primitiveCount, 8);
    }
}

TEST_F(HierarchyTest, TenPrimitivesTakeTwoPasses) {
    for (double x : {0, 1, 2, 10, 11, 100, 101, 102, 110, 111})
        AddBall(std::to_string(static_cast<int>(x)), x);
    topCount = scene.primitiveCount;
    // Pass 1: groups {0,1,2} {10,11} {100,101,102} {110,111} become nodes.
    EXPECT_EQ(BuildLevel(&scene.primitives, 10), 1);
    EXPECT_EQ(topCount, 4);
    std::vector<Names> groups;
    for (const Primitive* node = scene.primitives; node != nullptr; node = node->next) {
        ASSERT_EQ(node->type, kBoundingNode);
        groups.push_back(ChildNames(node));
    }
    EXPECT_EQ(groups, (std::vector<Names>{
                          {"111", "110"}, {"102", "101", "100"}, {"11", "10"}, {"2", "1", "0"}}));
    // Pass 2 wraps the four nodes into the root.
    EXPECT_EQ(BuildLevel(&scene.primitives, topCount), 0);
    EXPECT_EQ(topCount, 1);
    EXPECT_EQ(scene.primitiveCount, 15);

    scene = Scene();
    for (double x : {0, 1, 2, 10, 11, 100, 101, 102, 110, 111})
        AddBall(std::to_string(static_cast<int>(x)), x);
    BuildHierarchy();
    EXPECT_EQ(scene.primitiveCount, 15);
    EXPECT_EQ(scene.primitives->next, nullptr);
    EXPECT_EQ(scene.primitives->children->count, 4);
}

TEST_F(HierarchyTest, SplitAxisTiesGoToXThenY) {
    struct Case {
        Vector3 spread;
        int axis;
    } cases[] = {
        {{4, 1, 4}, 0},  // x and z equal: x
        {{1, 4, 4}, 1},  // y and z equal: y
        {{4, 4, 4}, 0}, {{1, 2, 3}, 2}, {{1, 3, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        scene = Scene();
        AddBlock("a", {0, 0, 0}, {0, 0, 0});
        AddBlock("b", {c.spread.x, c.spread.y, c.spread.z}, {c.spread.x, c.spread.y, c.spread.z});
        AddBlock("c", {1, 1, 1}, {1, 1, 1});
        FindAxis(scene.primitives, 3);
        EXPECT_EQ(splitAxis, c.axis);
        double spread[3] = {c.spread.x, c.spread.y, c.spread.z};
        EXPECT_DOUBLE_EQ(splitValue, (2 * spread[c.axis] + 2) / 3);
    }
}

// Checks every node below `record`: its box holds each child's box, its count
// matches its list; returns the primitives found.
void CheckSubtree(const Primitive* record, std::multiset<const Primitive*>& leaves, int& nodes,
                  bool boxes = true) {
    if (record->type != kBoundingNode) {
        leaves.insert(record);
        return;
    }
    ++nodes;
    int count = 0;
    for (const Primitive* child = record->children->first; child != nullptr; child = child->next) {
        ++count;
        for (int axis = 0; axis < 3 && boxes; ++axis) {
            EXPECT_LE(record->slabMin[axis], child->slabMin[axis]);
            EXPECT_GE(record->slabMax[axis], child->slabMax[axis]);
        }
        CheckSubtree(child, leaves, nodes, boxes);
    }
    EXPECT_EQ(count, record->children->count);
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 4);
}

TEST_F(HierarchyTest, NodeBoxesContainTheirChildrenAndEveryPrimitiveIsReachedOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-50, 50);
    std::uniform_real_distribution<double> size(0.01, 5);
    std::set<const Primitive*> all;
    for (int i = 0; i < 1000; ++i) {
        Vector3 low{place(random), place(random), place(random)};
        Vector3 high{low.x + size(random), low.y + size(random), low.z + size(random)};
        all.insert(AddBlock("b", low, high));
    }
    // An unbounded record (a plane) and a few with the same center.
    all.insert(AddBlock("plane", {-1e10, -1e10, -1e10}, {1e10, 1e10, 1e10}));
    for (int i = 0; i < 7; ++i) all.insert(AddCube("same", {3, 3, 3}, 1));

    BuildHierarchy();
    ASSERT_EQ(scene.primitives->next, nullptr);
    std::multiset<const Primitive*> leaves;
    int nodes = 0;
    CheckSubtree(scene.primitives, leaves, nodes);
    EXPECT_EQ(std::set<const Primitive*>(leaves.begin(), leaves.end()), all);
    EXPECT_EQ(leaves.size(), all.size());
    EXPECT_EQ(scene.primitiveCount, static_cast<int>(all.size()) + nodes);
    EXPECT_EQ(scene.primitives->slabMin[0], -1e10);
    EXPECT_EQ(scene.primitives->slabMax[2], 1e10);
}

TEST_F(HierarchyTest, NodeBoxPassesOverExtentsThatAreNotNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AddBlock("a", {0, 0, 0}, {1, 1, 1});
    AddBlock("b", {nan, -2, 0}, {nan, 1, 1});
    AddBlock("c", {2, 0, 0}, {3, 1, nan});
    BuildHierarchy();
    const Primitive* root = scene.primitives;
    EXPECT_EQ(root->slabMin[0], 0);
    EXPECT_EQ(root->slabMax[0], 3);
    EXPECT_EQ(root->slabMin[1], -2);
    EXPECT_EQ(root->slabMax[2], 1);
}

TEST_F(HierarchyTest, RecordsWhoseCentersAreNotNumbersStillGetGrouped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 9; ++i) AddBlock("n", {nan, nan, nan}, {nan, nan, nan});
    BuildHierarchy();
    ASSERT_EQ(scene.primitives->next, nullptr);
    std::multiset<const Primitive*> leaves;
    int nodes = 0;
    CheckSubtree(scene.primitives, leaves, nodes, false);
    EXPECT_EQ(leaves.size(), 9u);
}

using HierarchyDeathTest = HierarchyTest;

TEST_F(HierarchyDeathTest, ShortListEndsTheRunWithTheFindAxisMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddBall("a", 0);
    AddBall("b", 1);
    AddBall("c", 2);
    EXPECT_EXIT(FindAxis(scene.primitives, 6), testing::ExitedWithCode(1),
                "^NULL top in FindAxis, count = 2\n$");
    // A count larger than the list is caught before any record is read past
    // the end, whether the group is split or wrapped.
    scene.primitiveCount = 7;
    EXPECT_EXIT(BuildHierarchy(), testing::ExitedWithCode(1), "NULL top in FindAxis, count = 3\n");
    scene.primitiveCount = 4;
    EXPECT_EXIT(BuildHierarchy(), testing::ExitedWithCode(1),
                "NULL top in BuildLevel, count = 0\n");
}

void* volatile lastBlock;  // keeps the compiler from dropping the allocations

// Uses up every byte the process may still get, so the next allocation fails.
void ExhaustMemory() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) std::abort();
    std::fclose(statm);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::abort();
    // Large blocks first, then every small size class, so that no cached free
    // chunk of any size is left over.
    for (std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{4096}})
        for (;;) {
            lastBlock = std::malloc(size);
            if (lastBlock == nullptr) break;
        }
    for (std::size_t size = 4096; size >= 16; size -= 16)
        for (;;) {
            lastBlock = std::malloc(size);
            if (lastBlock == nullptr) break;
        }
}

TEST_F(HierarchyDeathTest, NoMemoryForANodeEndsTheRunBeforeAnythingIsLinked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 10; ++i) AddBall("b", i);
    EXPECT_EXIT(
        {
            ExhaustMemory();
            BuildHierarchy();
        },
        testing::ExitedWithCode(1),
        "^\n\n LUMRA is out of memory while building the bounding hierarchy...\n$");
}

}  // namespace
