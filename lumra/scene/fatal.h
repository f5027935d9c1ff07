// How the ray tracer ends a run early.
#pragma once

#include <atomic>
#include <string>

// Thrown on the main thread to end the run with `status` (usage errors,
// scene-language errors, failed loads, help): the error as a value that
// travels to the program's entry, which prints `message` on standard output
// after everything the run printed before and returns the status.
struct ProgramExit {
    int status;
    std::string message;  // printed as it is; often empty
};

// Flushes standard output and throws ProgramExit{status, message}.
[[noreturn]] void ExitProgram(int status, std::string message = {});

// Ends the whole process from any thread (render threads included): runs the
// cleanup given to SetFatalExitCleanup, flushes every output stream and exits
// at once without running destructors, so threads still rendering cannot
// touch freed state.
[[noreturn]] void FatalExit(int status);

// What FatalExit does before it ends the process (removing unfinished output
// files); async-signal-safe, as it may run at any moment.
void SetFatalExitCleanup(void (*cleanup)());

// The signal (SIGINT or SIGTERM) that asked the render to stop, or 0. Set by
// the signal handler.
extern std::atomic<int> stopSignal;

// True once the render is asked to stop: the pixel loops and every sample
// loop (lens, fuzzy reflection, soft shadow) end early, and the row in hand
// is not delivered, so that even a pixel of hours stops at once.
inline bool StopRequested() { return stopSignal.load(std::memory_order_relaxed) != 0; }
