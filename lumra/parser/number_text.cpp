#include "lumra/parser/number_text.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lumra/parser/keywords.h"

using number_text::IsDigit;
using number_text::kExactPowers;
using number_text::kMaxExactMantissa;
using number_text::kMaxExactPower;

double ConvertDecimal(const char* text, std::size_t length) {
    // The longest leading part of the form [sign] digits [. digits]
    // [e [sign] digits]; the rest of the token is ignored. The digits are
    // gathered into an integer mantissa on the way; it is exact as long as
    // there are at most 19 digits.
    const char* p = text;
    const char* const end = text + length;
    bool plus = false, negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        plus = *p == '+';
        negative = !plus;
        ++p;
    }
    std::uint64_t mantissa = 0;
    unsigned digit;
    const char* digitsBegin = p;
    for (; p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
        mantissa = mantissa * 10 + digit;
    std::size_t digits = static_cast<std::size_t>(p - digitsBegin);
    int fractionDigits = 0;
    if (p < end && *p == '.') {
        const char* fractionBegin = ++p;
        for (; p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
            mantissa = mantissa * 10 + digit;
        fractionDigits = static_cast<int>(p - fractionBegin);
        digits += static_cast<std::size_t>(fractionDigits);
    }
    if (digits == 0) return 0.0;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q) {
                // Saturates far outside the exact range; only the full
                // conversion sees such exponents.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            }
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }
    // Exact path: when the mantissa and the power of ten are both exact
    // doubles, one multiplication or division rounds the exact value once,
    // which is the correctly rounded result the full conversion gives.
    int power = exponent - fractionDigits;
    if (digits <= 19 && mantissa <= kMaxExactMantissa && power >= -kMaxExactPower &&
        power <= kMaxExactPower) {
        double value = static_cast<double>(mantissa);
        value = power < 0 ? value / kExactPowers[-power] : value * kExactPowers[power];
        return negative ? -value : value;
    }
    const char* begin = text + (plus ? 1 : 0);
    double value = 0.0;
    std::from_chars_result result = std::from_chars(begin, p, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or (near) zero, as
        // the C library gives it.
        char copy[kTokenSize];
        std::size_t used = static_cast<std::size_t>(p - text);
        std::memcpy(copy, text, used);
        copy[used] = 0;
        value = std::strtod(copy, nullptr);
    }
    return value;
}

int ConvertInteger(const char* text, std::size_t length) {
    std::size_t p = 0;
    bool negative = false;
    if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    long long value = 0;
    for (; p < length && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        // Saturate instead of overflowing.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}
