#include "lumra/driver/row_handout.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> AllRuns(RowHandout& handout) {
    std::vector<std::pair<int, int>> runs;
    int first = 0, end = 0;
    while (handout.Next(first, end)) runs.emplace_back(first, end);
    return runs;
}

// Runs: the rows left over twice the thread count, so they shrink to single
// rows at the end and cover the rows once, in order.
TEST(RowHandout, RunsShrinkAndCoverEveryRowOnce) {
    RowHandout handout;
    handout.Start(0, 480, 2);
    const auto runs = AllRuns(handout);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), std::make_pair(0, 120));
    EXPECT_EQ(runs.back(), std::make_pair(479, 480));
    for (size_t k = 1; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].first, runs[k - 1].second);
        EXPECT_LE(runs[k].second - runs[k].first, runs[k - 1].second - runs[k - 1].first);
    }
    int first = -1, end = -1;
    EXPECT_FALSE(handout.Next(first, end));
    // More threads than rows: one row each, from the strip's first row.
    handout.Start(10, 13, 64);
    EXPECT_EQ(AllRuns(handout), (std::vector<std::pair<int, int>>{{10, 11}, {11, 12}, {12, 13}}));
    handout.Start(3, 3, 2);  // an empty run of rows
    EXPECT_TRUE(AllRuns(handout).empty());
}

TEST(RowHandout, ThreadsClaimingAtOnceGetEachRowExactlyOnce) {
    for (int threads : {3, 8}) {
        RowHandout handout;
        const int rows = 2000;
        handout.Start(0, rows, threads);
        std::vector<std::vector<std::pair<int, int>>> taken(threads);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                int first = 0, end = 0;
                while (handout.Next(first, end)) taken[t].emplace_back(first, end);
            });
        for (auto& thread : pool) thread.join();
        std::vector<int> count(rows, 0);
        for (const auto& runs : taken)
            for (auto [first, end] : runs)
                for (int y = first; y < end; ++y) ++count[y];
        EXPECT_EQ(count, std::vector<int>(rows, 1)) << threads;
    }
}

}  // namespace
