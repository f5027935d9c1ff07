#include "lumra/scene/fatal.h"

#include <cstdio>
#include <cstdlib>

void ExitProgram(int status) {
    std::fflush(stdout);
    throw ProgramExit{status};
}

void FatalExit(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
