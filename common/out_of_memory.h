// The one message of the converter and the previewer (and of the ray
// tracer's display thread) when memory runs out.
#pragma once

#include <cstdio>

// Removes the files left unfinished (atomic_file.h), prints on `out` that
// memory ran out, flushes every stream and returns the exit status for it
// (1, as for any other failure).
int ReportOutOfMemory(std::FILE* out);
