// gl3ds2lms: previews a 3DS model in an OpenGL window.
#include <cstdio>
#include <new>

#include "common/atomic_file.h"
#include "common/out_of_memory.h"
#include "gl3ds2lms/previewer.h"

int main(int argc, char** argv) {
    // An interrupted write leaves the file that was there.
    RemoveAtomicFilesOnSignals();
    // Callbacks run inside the window loop; an allocation failure in one of
    // them unwinds through it to here.
    try {
        return RunPreviewer(stdout, argc, argv);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(stdout);
    }
}
