// The ray tracer's command line.
#pragma once

#include <cstdio>
#include <string>

#include "lumra/scene/settings.h"

// One pass over the arguments, applying every option to `settings`.
// Returns only when the arguments are acceptable. Otherwise the run ends with
// status -1 and the fault named before the usage text; help and --version
// end it with 0 and their text. A value out of range is corrected with a
// note on `notes`; `quiet` corrects it silently, for a pass that repeats one
// the user has already been told about.
void ParseCommandLine(int argc, const char* const* argv, Settings& settings, std::FILE* notes,
                      bool quiet = false);

// Ends the run with status -1 when -rows names no rows of the picture:
// 0 <= first < end <= height must hold.
void CheckRowRange(const Settings& settings);

// The usage text of help and of every usage error.
std::string UsageText();
void PrintBanner(std::FILE* out);
