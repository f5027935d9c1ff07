// 3ds2lms: converts a 3DS model into scene files for lumra.
#include <cstdio>
#include <new>

#include "3ds2lms/converter.h"
#include "common/atomic_file.h"
#include "common/out_of_memory.h"

int main(int argc, char** argv) {
    // An interrupted write leaves the file that was there.
    RemoveAtomicFilesOnSignals();
    try {
        return RunConverter(stdout, argc, argv);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(stdout);
    }
}
