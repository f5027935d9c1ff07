#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "accel_fixture.h"
#include "structure_checks.h"
#include "support/test_support.h"

namespace {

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
    // The root's child k as the root group keeps it.
    double ChildMin(int k, int axis) const { return GroupOf(Root())->slabMin[axis][k]; }
    double ChildMax(int k, int axis) const { return GroupOf(Root())->slabMax[axis][k]; }

    RecordArena groups_;
};

TEST_F(HierarchyTest, EmptySceneBuildsNothing) {
    Build();
    EXPECT_EQ(Root(), 0u);
    EXPECT_EQ(scene.primitives, nullptr);
    EXPECT_EQ(scene.primitiveCount, 0);
}

TEST_F(HierarchyTest, SinglePrimitiveIsTheRootAndStaysOnTheList) {
    Primitive* only = AddBall("a", 3);
    Build();
    EXPECT_EQ(Root(), RecordRef(only));
    EXPECT_EQ(scene.primitives, only);
    EXPECT_EQ(only->next, nullptr);
    EXPECT_EQ(scene.primitiveCount, 1);
}

TEST_F(HierarchyTest, TwoToFourPrimitivesBecomeOneRootInListOrder) {
    for (int count = 2; count <= 4; ++count) {
        SCOPED_TRACE(count);
        scene = Scene();
        std::string expected;
        for (int i = 0; i < count; ++i) {
            std::string name = "p" + std::to_string(i);
            AddBall(name, 10.0 * i);
            expected = " " + name + expected;  // the list is newest first
        }
        Build();
        ASSERT_TRUE(IsGroup(Root()));
        EXPECT_EQ(GroupOf(Root())->count, count);
        EXPECT_EQ(Shape(Root()), "(" + expected.substr(1) + ")");
        EXPECT_EQ(scene.primitiveCount, count);
        EXPECT_EQ(hierarchy_.Tree().RootMin()[0], -0.5);
        EXPECT_EQ(hierarchy_.Tree().RootMax()[0], 10.0 * (count - 1) + 0.5);
        HierarchyBuilder builder(scene, groups_);
        builder.Run();
        EXPECT_EQ(builder.topCount, 1);
    }
}

TEST_F(HierarchyTest, FiveInARowSplitAtTheMeanDoubledCenter) {
    for (int x = 0; x <= 8; x += 2) AddBall("x" + std::to_string(x), x);
    HierarchyBuilder builder(scene, groups_);
    builder.FindAxis(builder.Head(), 5);
    EXPECT_EQ(builder.splitAxis, 0);
    EXPECT_EQ(builder.splitValue, 8.0);

    Build();
    // The right group (doubled center 8 and above) comes first, each group
    // reversed by the partition walk.
    EXPECT_EQ(Shape(Root()), "((x4 x6 x8) (x0 x2))");
    EXPECT_EQ(ChildMin(0, 0), 3.5);
    EXPECT_EQ(ChildMax(0, 0), 8.5);
    EXPECT_EQ(ChildMin(1, 0), -0.5);
    EXPECT_EQ(ChildMax(1, 0), 2.5);
    EXPECT_EQ(WalkStructure(hierarchy_).nodes, 3);
    EXPECT_EQ(scene.primitiveCount, 5);
}

// Five equal records: depending on rounding the mean lands on, above or below
// the doubled centers; one side gets everything and two records are moved.
TEST_F(HierarchyTest, FiveIdenticalRecordsAreBalancedTwoAndThree) {
    struct Case {
        double value;
        const char* shape;
    } cases[] = {
        // The list is r5 .. r1. Mean equal to every center: all go right
        // (reversed to r1 .. r5) and r1, then r2 move left.
        {1.0, "((r3 r4 r5) (r2 r1))"},
        // Mean rounds below the centers: all go right as well.
        {6.550770429955353, "((r3 r4 r5) (r2 r1))"},
        // Mean rounds above the centers: all go left, r1 and r2 move right.
        {7.661368727868479, "((r2 r1) (r3 r4 r5))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        scene = Scene();
        AddPoints(5, c.value);
        Build();
        EXPECT_EQ(Shape(Root()), c.shape);
    }
}

TEST_F(HierarchyTest, TenPrimitivesTakeTwoPasses) {
    for (double x : {0, 1, 2, 10, 11, 100, 101, 102, 110, 111})
        AddBall(std::to_string(static_cast<int>(x)), x);
    HierarchyBuilder builder(scene, groups_);
    builder.topCount = scene.primitiveCount;
    // Pass 1: groups {0,1,2} {10,11} {100,101,102} {110,111} become nodes.
    EXPECT_EQ(builder.BuildLevel(&builder.Head(), 10), 1);
    EXPECT_EQ(builder.topCount, 4);
    std::vector<std::string> groups;
    for (const BuildCell* cell = builder.Head(); cell != nullptr; cell = cell->next) {
        ASSERT_TRUE(IsGroup(cell->ref));
        groups.push_back(Shape(cell->ref));
    }
    EXPECT_EQ(groups,
              (std::vector<std::string>{"(111 110)", "(102 101 100)", "(11 10)", "(2 1 0)"}));
    // Pass 2 wraps the four nodes into the root.
    EXPECT_EQ(builder.BuildLevel(&builder.Head(), builder.topCount), 0);
    EXPECT_EQ(builder.topCount, 1);
    EXPECT_EQ(builder.Head()->next, nullptr);

    Build();
    EXPECT_EQ(Shape(Root()), "((111 110) (102 101 100) (11 10) (2 1 0))");
    EXPECT_EQ(scene.primitiveCount, 10);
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
        HierarchyBuilder builder(scene, groups_);
        builder.FindAxis(builder.Head(), 3);
        EXPECT_EQ(builder.splitAxis, c.axis);
        double spread[3] = {c.spread.x, c.spread.y, c.spread.z};
        EXPECT_DOUBLE_EQ(builder.splitValue, (2 * spread[c.axis] + 2) / 3);
    }
}

TEST_F(HierarchyTest, NodeBoxesContainTheirChildrenAndEveryPrimitiveIsReachedOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-50, 50);
    std::uniform_real_distribution<double> size(0.01, 5);
    for (int i = 0; i < 1000; ++i) {
        Vector3 low{place(random), place(random), place(random)};
        Vector3 high{low.x + size(random), low.y + size(random), low.z + size(random)};
        AddBlock("b", low, high);
    }
    // An unbounded record (a plane) and a few with the same center.
    AddBlock("plane", {-1e10, -1e10, -1e10}, {1e10, 1e10, 1e10});
    for (int i = 0; i < 7; ++i) AddCube("same", {3, 3, 3}, 1);

    const ListSnapshot before = SnapshotList(scene);
    Build();
    EXPECT_TRUE(SnapshotList(scene) == before);
    const WalkReport report = WalkStructure(hierarchy_);
    ASSERT_TRUE(report.walked);
    EXPECT_EQ(report.faults, 0) << report.firstFault;
    EXPECT_TRUE(ReachesEveryRecordOnce(report, scene));
    EXPECT_EQ(report.fewestChildren, 2);
    EXPECT_EQ(report.mostChildren, 4);
    EXPECT_EQ(hierarchy_.Tree().RootMin()[0], -1e10);
    EXPECT_EQ(hierarchy_.Tree().RootMax()[2], 1e10);
}

TEST_F(HierarchyTest, NodeBoxPassesOverExtentsThatAreNotNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AddBlock("a", {0, 0, 0}, {1, 1, 1});
    AddBlock("b", {nan, -2, 0}, {nan, 1, 1});
    AddBlock("c", {2, 0, 0}, {3, 1, nan});
    Build();
    const Hierarchy& tree = hierarchy_.Tree();
    EXPECT_EQ(tree.RootMin()[0], 0);
    EXPECT_EQ(tree.RootMax()[0], 3);
    EXPECT_EQ(tree.RootMin()[1], -2);
    EXPECT_EQ(tree.RootMax()[2], 1);
}

TEST_F(HierarchyTest, RecordsWhoseCentersAreNotNumbersStillGetGrouped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 9; ++i) AddBlock("n", {nan, nan, nan}, {nan, nan, nan});
    Build();
    const WalkReport report = WalkStructure(hierarchy_);
    EXPECT_TRUE(ReachesEveryRecordOnce(report, scene));
    EXPECT_EQ(report.reached.size(), 9u);
    EXPECT_GE(report.fewestChildren, 2);
    EXPECT_LE(report.mostChildren, 4);
}

// A second build replaces the first: the tree follows the list as it is now.
TEST_F(HierarchyTest, BuildingAgainReplacesTheTree) {
    AddBall("a", 0);
    AddBall("b", 5);
    Build();
    EXPECT_EQ(Shape(Root()), "(b a)");
    AddBall("c", 10);
    Build();
    EXPECT_EQ(Shape(Root()), "(c b a)");
    scene = Scene();
    Build();
    EXPECT_EQ(Root(), 0u);
}

// A count smaller than the list builds over the records it counts.
TEST_F(HierarchyTest, CountShorterThanTheListBuildsOverTheCountedRecords) {
    for (int i = 0; i < 6; ++i) AddBall(std::to_string(i), 3.0 * i);
    scene.primitiveCount = 3;
    Build();
    EXPECT_EQ(Shape(Root()), "(5 4 3)");
}

using HierarchyDeathTest = HierarchyTest;

TEST_F(HierarchyDeathTest, ShortListEndsTheRunWithTheFindAxisMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddBall("a", 0);
    AddBall("b", 1);
    AddBall("c", 2);
    HierarchyBuilder builder(scene, groups_);
    EXPECT_EXIT(builder.FindAxis(builder.Head(), 6), testing::ExitedWithCode(1),
                "^NULL top in FindAxis, count = 2\n$");
    // A count larger than the list is caught before any cell is read past
    // the end, whether the group is split or wrapped.
    scene.primitiveCount = 7;
    EXPECT_EXIT(Build(), testing::ExitedWithCode(1), "NULL top in FindAxis, count = 3\n");
    scene.primitiveCount = 4;
    EXPECT_EXIT(Build(), testing::ExitedWithCode(1), "NULL top in BuildLevel, count = 0\n");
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

TEST_F(HierarchyDeathTest, NoMemoryForTheBuildEndsTheRunBeforeAnythingIsBuilt) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 10; ++i) AddBall("b", i);
    EXPECT_EXIT(
        {
            ExhaustMemory();
            Build();
        },
        testing::ExitedWithCode(1),
        "^\n\n LUMRA is out of memory while building the bounding hierarchy...\n$");
}

}  // namespace
