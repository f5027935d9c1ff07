// Reading the crease angle of a command line.

#include "common/crease_option.h"

#include <cmath>
#include <cstdlib>

bool ParseCreaseDegrees(const char* text, double* degrees) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // NaN would slip past both range comparisons, so isfinite has to catch it; the test of *end
    // refuses trailing text such as "30deg".
    if (end == text || *end != '\0' || !std::isfinite(value) || value < 0 || value > 180)
        return false;
    *degrees = value;
    return true;
}
