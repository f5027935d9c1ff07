// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RunResult {
    int status;          // exit status as the shell sees it (0..255)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Path of a built program (lumra, 3ds2lms, gl3ds2lms).
std::string ProgramPath(const std::string& name);
// Path below the source tree (examples, fixtures).
std::string SourcePath(const std::string& relative);
// The shared test data folder (the CMake cache variable LUMRA_TESTDATA_DIR);
// empty when it is not on this machine.
std::string TestDataDir();
// `xvfb-run -a` whose search for a free display starts at a number of this
// process's own: two tests that start virtual displays at the same moment
// would otherwise both take the first free number.
std::string XvfbRun();
// The names of the .3ds files (any case of the extension) in `dir`, sorted.
std::vector<std::string> Files3ds(const std::string& dir);
// Why a test that needs the shared test data skips.
extern const char kNoTestData[];

// Runs `command` through /bin/sh in `directory` (the current one when empty)
// and collects its exit status and both output streams.
RunResult RunCommand(const std::string& command, const std::string& directory = "");
// True when `tool` is a command the shell finds.
bool HaveTool(const std::string& tool);

// Runs `body` in this process, catching ProgramExit; returns the status it
// ended with (0 when it returned) and what it printed on standard output.
RunResult RunInProcess(const std::function<void()>& body);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
