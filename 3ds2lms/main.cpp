// 3ds2lms: converts a 3DS model into scene files for lumra.
#include <new>

#include "3ds2lms/converter.h"
#include "common/out_of_memory.h"

int main(int argc, char** argv) {
    try {
        return RunConverter(argc, argv);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory();
    }
}
