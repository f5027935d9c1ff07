/*
 * Accumulates digits in a wider type, clamps them to int, then shifts camera numbers by one.
 */
#include "common/option_integer.h"

#include <climits>

int ParseInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // One past INT_MAX is kept so that -2147483648 still comes out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

int ParseCameraOption(const char* text) {
    const int n = ParseInt(text);
    // Text without digits gives 1.
    return n == INT_MAX ? n : n + 1;
}
