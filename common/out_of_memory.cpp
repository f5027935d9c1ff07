#include "common/out_of_memory.h"

#include <cstdio>

int ReportOutOfMemory() {
    std::printf("\n Not enough memory to go on.\n");
    std::fflush(nullptr);
    return 1;
}
