/*
 * Cleans up and reports exhausted memory, without exiting itself.
 */
#include "common/out_of_memory.h"

#include <cstdio>

#include "common/atomic_file.h"

int ReportOutOfMemory(std::FILE* out) {
    RemovePendingAtomicFiles();
    std::fputs("\n Not enough memory to go on.\n", out);
    // Null flushes all open output streams.
    std::fflush(nullptr);
    return 1;
}
