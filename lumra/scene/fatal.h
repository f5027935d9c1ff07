// How the ray tracer ends a run early.
#pragma once

// Thrown on the main thread to end the run with `status` (usage errors,
// scene-language errors, failed loads); main catches it once and returns the
// status. Everything the run printed has already been written.
struct ProgramExit {
    int status;
};

[[noreturn]] void ExitProgram(int status);

// Ends the whole process from any thread (render threads included): flushes
// every output stream and exits at once without running destructors, so
// threads still rendering cannot touch freed state.
[[noreturn]] void FatalExit(int status);
