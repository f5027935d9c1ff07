#include "lumra/scene/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

std::atomic<int> stopSignal{0};

namespace {

std::atomic<void (*)()> fatalCleanup{nullptr};

}  // namespace

void ExitProgram(int status, std::string message) {
    std::fflush(stdout);
    throw ProgramExit{status, std::move(message)};
}

void FatalExit(int status) {
    if (void (*cleanup)() = fatalCleanup.load()) cleanup();
    std::fflush(nullptr);
    std::_Exit(status);
}

void SetFatalExitCleanup(void (*cleanup)()) { fatalCleanup.store(cleanup); }
