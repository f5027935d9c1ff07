#include "lumra/scene/shared_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lumra/scene/scene.h"

namespace {

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::uint32_t Share(const Vector3& n) {
    std::uint32_t index = 0;
    EXPECT_TRUE(ShareNormals(&n, 1, &index));
    return index;
}

class SharedNormals : public testing::Test {
  protected:
    void SetUp() override { ResetScene(); }
    void TearDown() override { ResetScene(); }
};

// Sharing goes by bits, not by value: the stored normal is the one given,
// so the shading arithmetic sees exactly what it saw before.
TEST_F(SharedNormals, EqualBitsShareAnIndexAndOtherBitsDoNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vector3 cases[] = {{0, 0, 1}, {0, 0, -0.0}, {0, 0, 0}, {nan, 0, 1}, {-nan, 0, 1}};
    std::uint32_t first[5];
    ASSERT_TRUE(ShareNormals(cases, 3, first));
    ASSERT_TRUE(ShareNormals(cases + 3, 2, first + 3));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first[i], static_cast<std::uint32_t>(i)) << i;
        EXPECT_TRUE(SameBits(SharedNormal(first[i]), cases[i])) << i;
    }
    for (int i = 4; i >= 0; --i) EXPECT_EQ(Share(cases[i]), first[i]) << i;
}

// Enough normals for several chunks: every index keeps its bits, and a
// normal met again right away is not stored twice.
TEST_F(SharedNormals, ManyNormalsKeepTheirIndices) {
    const int total = 3 * static_cast<int>(kNormalChunk) + 7;
    std::vector<std::uint32_t> index(total);
    for (int i = 0; i < total; ++i) {
        Vector3 n = {std::sin(i * 0.001), std::cos(i * 0.001), i * 1e-7};
        index[i] = Share(n);
        EXPECT_EQ(Share(n), index[i]);
        if (i > 0) {
            EXPECT_GT(index[i], index[i - 1]);
        }
    }
    for (int i = 0; i < total; ++i) {
        Vector3 n = {std::sin(i * 0.001), std::cos(i * 0.001), i * 1e-7};
        ASSERT_TRUE(SameBits(SharedNormal(index[i]), n)) << i;
    }
}

// Released with the records: a new load starts from index 0 and never
// answers with an index of the released table.
TEST_F(SharedNormals, ReleaseRecordsEmptiesTheTable) {
    Share({1, 0, 0});
    EXPECT_EQ(Share({0, 1, 0}), 1u);
    ReleaseRecords();
    EXPECT_EQ(Share({0, 1, 0}), 0u);
    EXPECT_TRUE(SameBits(SharedNormal(0), {0, 1, 0}));
    EXPECT_EQ(Share({1, 0, 0}), 1u);
}

}  // namespace
