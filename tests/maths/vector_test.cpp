// The two ways to unit length are kept apart: each program's output was
// made with its own, and they round differently.

#include "maths/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(Vector, DivisionAndReciprocalFormsRoundApart) {
    const Vector3 v = {3, 2, 3};
    const double length = std::sqrt(22.0);
    const Vector3 divided = NormalizedByDivision(v);
    const Vector3 scaled = Normalized(v);
    EXPECT_EQ(divided.x, 3 / length);
    EXPECT_EQ(scaled.x, 3 * (1 / length));
    EXPECT_NE(divided.x, scaled.x);
}

TEST(Vector, TryNormalizeByDivisionRefusesVectorsWithoutADirection) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Vector3 v :
         {Vector3{0, 0, 0}, Vector3{inf, 0, 0}, Vector3{1, nan, 0}, Vector3{1e200, 1e200, 0}}) {
        const Vector3 before = v;
        EXPECT_FALSE(TryNormalizeByDivision(v)) << before.x << " " << before.y;
        // Left as it was, bit for bit (NaN compares unequal to itself).
        EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
    }
    Vector3 v = {3, 2, 3};
    ASSERT_TRUE(TryNormalizeByDivision(v));
    EXPECT_EQ(v.x, NormalizedByDivision(Vector3{3, 2, 3}).x);
    EXPECT_EQ(v.z, 3 / std::sqrt(22.0));
}

}  // namespace
