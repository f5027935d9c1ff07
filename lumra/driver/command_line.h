// The ray tracer's command line.
#pragma once

// One pass over the arguments, applying every option to scene.settings.
// Returns only when the arguments are acceptable; otherwise prints the usage
// text and ends the run with status -1.
void ParseCommandLine(int argc, const char* const* argv);

void PrintUsage();
void PrintBanner();
