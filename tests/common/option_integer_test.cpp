// The integer options shared by the three command lines.
#include "common/option_integer.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Leading white space is skipped, a sign is taken and reading stops at the first other character,
// so "-7x" gives -7 and no digits give 0. Values past either end stay at INT_MAX or INT_MIN.
TEST(ParseInt, BehavesLikeAtoiWithoutOverflow) {
    EXPECT_EQ(ParseInt("  42"), 42);
    EXPECT_EQ(ParseInt("\t\n7"), 7);
    EXPECT_EQ(ParseInt("-7x"), -7);
    EXPECT_EQ(ParseInt("+3"), 3);
    EXPECT_EQ(ParseInt("abc"), 0);
    EXPECT_EQ(ParseInt(""), 0);
    EXPECT_EQ(ParseInt("2147483647"), INT_MAX);
    EXPECT_EQ(ParseInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseInt("-2147483648"), INT_MIN);
    EXPECT_EQ(ParseInt("-99999999999999999999"), INT_MIN);
}

// The result is ParseInt's value plus one, held at INT_MAX, so INT_MIN becomes INT_MIN + 1.
TEST(ParseCameraOption, CountsFromOneWithoutOverflow) {
    EXPECT_EQ(ParseCameraOption("0"), 1);
    EXPECT_EQ(ParseCameraOption("4"), 5);
    EXPECT_EQ(ParseCameraOption("-1"), 0);
    EXPECT_EQ(ParseCameraOption("x"), 1);
    EXPECT_EQ(ParseCameraOption("2147483646"), INT_MAX);
    EXPECT_EQ(ParseCameraOption("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseCameraOption("-99999999999999999999"), INT_MIN + 1);
}

}  // namespace
