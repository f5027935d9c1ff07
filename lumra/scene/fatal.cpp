#include "lumra/scene/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

// Process-wide: the signal handler can reach nothing else.
std::atomic<int> stopSignal{0};

namespace {

// Process-wide: FatalExit runs it from any thread, a signal handler included.
std::atomic<void (*)()> fatalCleanup{nullptr};

}  // namespace

void ExitProgram(int status, std::string message) {
    std::fflush(stdout);
    throw ProgramExit{status, std::move(message)};
}

void FatalExit(int status) {
    if (void (*cleanup)() = fatalCleanup.load()) cleanup();
    // _Exit need not flush stdio buffers, so this comes first.
    std::fflush(nullptr);
    std::_Exit(status);
}

void SetFatalExitCleanup(void (*cleanup)()) { fatalCleanup.store(cleanup); }
