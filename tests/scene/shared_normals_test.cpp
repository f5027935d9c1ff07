#include "lumra/scene/shared_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lumra/scene/scene.h"

namespace {

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SharedNormalTable : public testing::Test {
  protected:
    std::uint32_t Share(const Vector3& n) {
        std::uint32_t index = 0;
        EXPECT_TRUE(ShareNormals(scene, &n, 1, &index));
        return index;
    }

    Scene scene;
};

// Sharing goes by bits, not by value: the stored normal is the one given,
// so the shading arithmetic sees exactly what it saw before.
TEST_F(SharedNormalTable, EqualBitsShareAnIndexAndOtherBitsDoNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vector3 cases[] = {{0, 0, 1}, {0, 0, -0.0}, {0, 0, 0}, {nan, 0, 1}, {-nan, 0, 1}};
    std::uint32_t first[5];
    ASSERT_TRUE(ShareNormals(scene, cases, 3, first));
    ASSERT_TRUE(ShareNormals(scene, cases + 3, 2, first + 3));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first[i], static_cast<std::uint32_t>(i)) << i;
        EXPECT_TRUE(SameBits(SharedNormal(scene, first[i]), cases[i])) << i;
    }
    for (int i = 4; i >= 0; --i) EXPECT_EQ(Share(cases[i]), first[i]) << i;
}

// Enough normals for several chunks: every index keeps its bits, and a
// normal met again right away is not stored twice.
TEST_F(SharedNormalTable, ManyNormalsKeepTheirIndices) {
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
        ASSERT_TRUE(SameBits(SharedNormal(scene, index[i]), n)) << i;
    }
}

// Each scene has a table of its own: a new scene starts from index 0 and
// never answers with an index of another scene's table.
TEST_F(SharedNormalTable, EachSceneHasItsOwnTable) {
    Share({1, 0, 0});
    EXPECT_EQ(Share({0, 1, 0}), 1u);
    scene = Scene();
    EXPECT_EQ(Share({0, 1, 0}), 0u);
    EXPECT_TRUE(SameBits(SharedNormal(scene, 0), {0, 1, 0}));
    EXPECT_EQ(Share({1, 0, 0}), 1u);
    Scene other;
    std::uint32_t index = 9;
    const Vector3 n{0, 0, 1};
    ASSERT_TRUE(ShareNormals(other, &n, 1, &index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(SameBits(SharedNormal(scene, 0), {0, 1, 0}));
}

}  // namespace
