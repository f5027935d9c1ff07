// Number text of the scene language to values: the decimal and integer
// conversions of a number token.
#pragma once

#include <cstddef>
#include <cstdint>

namespace number_text {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace number_text

// Converts a number token's text the way the lexer does in each mode.
double ConvertDecimal(const char* text, std::size_t length);
int ConvertInteger(const char* text, std::size_t length);

// Converts the commonest number text, [sign] digits [. digits] with at most
// 19 digits of which the mantissa stays within 2^53 and at most 22 after the
// point, as one exact integer divided by an exact power of ten: the
// correctly rounded value, the same double ConvertDecimal gives. `text` is
// zero-terminated. Returns false, leaving the text to ConvertDecimal, for
// any other form.
inline bool ConvertPlainDecimal(const char* text, double& value) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t mantissa = 0;
    unsigned digit;
    const char* begin = p;
    for (; (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
        mantissa = mantissa * 10 + digit;
    std::ptrdiff_t digits = p - begin;
    std::ptrdiff_t fractionDigits = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        for (; (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
            mantissa = mantissa * 10 + digit;
        fractionDigits = p - fraction;
        digits += fractionDigits;
    }
    if (*p != 0 || digits == 0 || digits > 19 || mantissa > number_text::kMaxExactMantissa ||
        fractionDigits > number_text::kMaxExactPower)
        return false;
    value = static_cast<double>(mantissa) / number_text::kExactPowers[fractionDigits];
    if (negative) value = -value;
    return true;
}
