// The ray tracer's command line.
#pragma once

#include "lumra/scene/settings.h"

// One pass over the arguments, applying every option to `settings`.
// Returns only when the arguments are acceptable. Otherwise it names the fault
// and prints the usage text, ending the run with status -1; help and
// --version end it with 0. A value out of range is corrected with a message;
// `quiet` corrects it silently, for a pass that repeats one the user has
// already been told about.
void ParseCommandLine(int argc, const char* const* argv, Settings& settings, bool quiet = false);

// Ends the run with status -1 when -rows names no rows of the picture:
// 0 <= first < end <= height must hold.
void CheckRowRange(const Settings& settings);

void PrintUsage();
void PrintBanner();
