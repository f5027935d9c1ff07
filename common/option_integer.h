// The integer options of the three programs' command lines.
#pragma once

// Reads an option's integer like atoi: leading white space, an optional sign
// and decimal digits; no digits give 0. Saturates to the int range instead
// of overflowing.
int ParseInt(const char* text);

// A camera option's number plus one (camera numbers are kept counted from 1),
// saturated so that adding one cannot overflow.
int ParseCameraOption(const char* text);
