// ConvertDecimal, and the lexer's shortcut for plain numbers
// (ConvertPlainDecimal) where it takes the text, must give the very double the
// C library reads from the same text. For texts made only of the characters a number token can hold
// (digits, signs, points, e and E) strtod reads exactly the longest leading
// decimal number, so it is the reference here, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "lumra/parser/lexer.h"
#include "lumra/parser/number_text.h"

namespace {

std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Counts and reports the texts whose conversion differs from strtod's.
class ConversionChecker {
  public:
    void Check(const std::string& text) {
        double expected = std::strtod(text.c_str(), nullptr);
        double actual = ConvertDecimal(text.data(), text.size());
        Compare(text, actual, expected);
        // The lexer's shortcut, from a token buffer as the lexer fills it:
        // the text, its terminator, then whatever an earlier token left.
        if (text.size() < sizeof buffer_) {
            std::memset(buffer_, '7', sizeof buffer_);
            std::memcpy(buffer_, text.c_str(), text.size() + 1);
            double plain = 0;
            if (ConvertPlainDecimal(buffer_, plain)) {
                Compare(text, plain, expected);
                ++plainTaken_;
            }
        }
        ++checked_;
    }
    int failures() const { return failures_; }
    int checked() const { return checked_; }
    int plainTaken() const { return plainTaken_; }

  private:
    void Compare(const std::string& text, double actual, double expected) {
        if (Bits(actual) == Bits(expected)) return;
        if (++failures_ <= 20)
            ADD_FAILURE() << "\"" << text << "\": got " << std::hexfloat << actual << ", expected "
                          << expected;
    }

    char buffer_[kTokenSize];
    int failures_ = 0;
    int checked_ = 0;
    int plainTaken_ = 0;
};

TEST(DecimalConversion, TrickyTextsMatchTheCLibrary) {
    const char* const texts[] = {
        // signs, zeros and incomplete forms
        "0",
        "-0",
        "+0",
        "-0.0",
        "+0.0",
        "-0.000000",
        "0e5",
        "-0e-5",
        "0e999",
        "-0e-999",
        ".",
        "-",
        "+",
        "-.",
        "+.",
        ".e1",
        "-e5",
        "+-3",
        "--3",
        "-+3",
        "1e",
        "1e+",
        "1e-",
        "1E",
        "1.e",
        "5.",
        ".5",
        "-.5",
        "+.5",
        "1.2.3",
        "1e5e5",
        "1e5.5",
        "1-2",
        "1+2",
        "1.5-3",
        "12.-5",
        "00000001",
        "-00000.00000100",
        // the edges of the exact shortcut
        "9007199254740991",
        "9007199254740992",
        "9007199254740993",
        "9007199254740993.0",
        "9007199254740994",
        "9007199254740995",
        "18014398509481985",
        "900719925474099.3",
        "9007199254740993e-22",
        "9007199254740991e22",
        "9007199254740991e-22",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "7e22",
        "7e-22",
        "123456789e14",
        "123456789e15",
        "1.5e22",
        "1.5e-22",
        "0.0000000000000000000001",
        "10000000000000000000000",
        "100000000000000000000000",
        "1e0000000000000000000022",
        "1e+00000000000000000000000000000000000000023",
        "123456789012345678901234567890",
        "12345678901234567890",
        "1234567890123456789",
        "18446744073709551615",
        "18446744073709551616",
        "0.30000000000000004",
        "0.1",
        "0.2",
        "0.3",
        "2.675",
        "1.005",
        "0.000000001",
        "4503599627370496.5",
        "4503599627370497.5",
        // the ends of the double range
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e308",
        "1e309",
        "-1e309",
        "1e99999999999999999999",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-324",
        "1e-400",
        "-1e-400",
        "1e-99999999999999999999",
        // halfway cases that need more than the shortcut
        "9007199254740993.00000000000000000001",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126",
        "7.2057594037927933e16",
        "3.4028234663852886e38",
    };
    ConversionChecker checker;
    for (const char* text : texts) checker.Check(text);
    EXPECT_EQ(checker.failures(), 0);
}

TEST(DecimalConversion, RandomNumbersMatchTheCLibrary) {
    std::mt19937_64 random(20261215);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto digits = [&](unsigned count) {
        std::string text;
        for (unsigned i = 0; i < count; ++i) text += static_cast<char>('0' + below(10));
        return text;
    };
    ConversionChecker checker;

    // Well-formed numbers: sign, integer digits, fraction, exponent.
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        unsigned sign = below(3);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        text += digits(below(i % 4 == 0 ? 25 : 12));
        if (below(4) != 0) text += '.' + digits(below(i % 5 == 0 ? 25 : 10));
        if (below(3) == 0) {
            text += below(2) ? 'e' : 'E';
            unsigned exponentSign = below(3);
            if (exponentSign == 1) text += '-';
            if (exponentSign == 2) text += '+';
            text += std::to_string(below(4) == 0 ? below(400) : below(30));
        }
        checker.Check(text);
    }

    // Printed doubles as scene generators write them.
    for (int i = 0; i < 100000; ++i) {
        double value = std::ldexp(static_cast<double>(random() >> 11), -53) * 200.0 - 100.0;
        char text[64];
        static const char* const formats[] = {"%.6f", "%.10f", "%.17g", "%g", "%.3e"};
        std::snprintf(text, sizeof text, formats[i % 5], value);
        checker.Check(text);
    }

    // Any text of the characters a number token can hold.
    static const char kAlphabet[] = "0123456789+-.eE";
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        unsigned length = 1 + below(14);
        for (unsigned k = 0; k < length; ++k)
            text += kAlphabet[below(i % 2 ? 15 : 10 + below(5) + 1)];
        checker.Check(text);
    }

    EXPECT_EQ(checker.checked(), 300000);
    EXPECT_EQ(checker.failures(), 0);
    // Most printed doubles and many of the others go the short way.
    EXPECT_GT(checker.plainTaken(), 100000);
}

}  // namespace
