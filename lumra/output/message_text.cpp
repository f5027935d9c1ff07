/*
 * Formats printf-style text in two vsnprintf passes, the first measuring the length and the second
 * filling a string of that size.
 */
#include "lumra/output/message_text.h"

#include <cstdarg>
#include <cstdio>

std::string MessageText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The first pass uses up its argument list, so the second needs a copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}
