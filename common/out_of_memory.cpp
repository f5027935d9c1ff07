/*
 * Cleans up before printing, so removal does not depend on console output.
 */
#include "common/out_of_memory.h"

#include <cstdio>

#include "common/atomic_file.h"

int ReportOutOfMemory() {
    RemovePendingAtomicFiles();
    std::printf("\n Not enough memory to go on.\n");
    std::fflush(nullptr);
    return 1;
}
