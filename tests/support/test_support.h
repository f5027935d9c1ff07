// Helpers shared by the test programs.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct RunResult {
    int status;          // exit status as the shell sees it (0..255)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// True in the sanitizer builds, whose shadow memory does not fit in an
// address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Path of a built program (lumra, 3ds2lms, gl3ds2lms).
std::string ProgramPath(const std::string& name);
// Path below the source tree (examples, fixtures).
std::string SourcePath(const std::string& relative);
// The test files kept in the repository (tests/data).
std::string RepoDataDir();
// The folder of the optional test data, files the repository may not hold:
// the environment variable LUMRA_TESTDATA_DIR when set, else the CMake cache
// variable of that name; empty when it names no folder.
std::string TestDataDir();
// Where the 3DS model `name` is: tests/data/3ds, else the optional folder's
// 3ds/; empty when neither holds it.
std::string Model3dsPath(const std::string& name);
// Why a test that needs the 3DS model `name` skips: the file and the folders
// looked in.
std::string MissingModel3ds(const std::string& name);
// Every 3DS model of both folders, by name (the repository's copy first),
// as full paths sorted by file name.
std::vector<std::string> AllModels3ds();
// `xvfb-run -a` whose search for a free display starts at a number of this
// process's own: two tests that start virtual displays at the same moment
// would otherwise both take the first free number.
std::string XvfbRun();
// The names of the .3ds files (any case of the extension) in `dir`, sorted.
std::vector<std::string> Files3ds(const std::string& dir);

// Runs `command` through /bin/sh in `directory` (the current one when empty)
// and collects its exit status and both output streams.
RunResult RunCommand(const std::string& command, const std::string& directory = "");
// True when `tool` is a command the shell finds.
bool HaveTool(const std::string& tool);

// A stream that keeps what is written on it: the code under test prints its
// messages there instead of on standard output, and the test reads them back.
class TextSink {
  public:
    TextSink();
    ~TextSink();
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    std::FILE* stream() const { return stream_; }
    // Everything written so far.
    std::string Text();

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

// How code run in this process ended: the status of the ProgramExit that
// ended it (0 when it returned), what it printed on its stream, and the
// exit's message (empty when it returned).
struct StreamRun {
    int status;
    std::string output;
    std::string message;
    // What the program would show on standard output: the lines printed,
    // then the message.
    std::string Shown() const { return output + message; }
};

// Runs `body` in this process with a stream to print on, catching
// ProgramExit: the stream of `sink` when given (what was written on it
// before is left out), else a fresh one.
StreamRun RunWithStream(const std::function<void(std::FILE*)>& body, TextSink* sink = nullptr);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
