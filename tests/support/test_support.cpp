/*
 * Locates test models, runs programs and captures what they print. Model lookups search the
 * repository's folder first and then the optional one, whose setting is read again at each call.
 * Code under test runs either as a shell command, with its output going through files in a
 * temporary folder, or inside this process, printing on a memory stream while a thrown ProgramExit
 * is turned into a status and message. Failures to open the stream or make the folder are reported
 * as googletest failures, whereas a missing model gives an empty path.
 */
#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "lumra/scene/fatal.h"

std::string ProgramPath(const std::string& name) { return std::string(LUMRA_BIN_DIR) + "/" + name; }

std::string SourcePath(const std::string& relative) {
    return std::string(LUMRA_SOURCE_DIR) + "/" + relative;
}

std::string RepoDataDir() { return SourcePath("tests/data"); }

namespace {

// Read at every call, so that a run can point elsewhere without a rebuild.
std::string TestDataSetting() {
    const char* value = std::getenv("LUMRA_TESTDATA_DIR");
    // A variable that is set but empty still wins over the built-in default, which lets a run
    // switch the optional folder off.
    return value != nullptr ? value : LUMRA_TESTDATA_DEFAULT;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string TestDataDir() {
    std::string dir = TestDataSetting();
    return IsFolder(dir) ? dir : "";
}

std::string Model3dsPath(const std::string& name) {
    for (const std::string& dir : {RepoDataDir(), TestDataDir()}) {
        // Without this skip, an unusable optional folder would turn the search into one under
        // "/3ds/" at the root.
        if (dir.empty()) continue;
        std::string path = dir + "/3ds/" + name;
        if (FileExists(path)) return path;
    }
    return "";
}

std::string MissingModel3ds(const std::string& name) {
    // Takes the raw setting, not TestDataDir(), so that a path that names no folder still shows up
    // in the message.
    std::string setting = TestDataSetting();
    std::string where = setting.empty() ? "LUMRA_TESTDATA_DIR is empty"
                                        : "nor in " + setting + "/3ds (LUMRA_TESTDATA_DIR)";
    return "optional test file " + name + " not found: not in " + RepoDataDir() + "/3ds, " + where;
}

std::vector<std::string> AllModels3ds() {
    std::vector<std::string> names = Files3ds(RepoDataDir() + "/3ds");
    if (!TestDataDir().empty()) {
        for (const std::string& name : Files3ds(TestDataDir() + "/3ds"))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    // Model3dsPath tries the repository first, so a name present in both folders yields the
    // repository's copy.
    for (const std::string& name : names) paths.push_back(Model3dsPath(name));
    return paths;
}

// The start number lies between 100 and 20099: process 41234 gets 1334.
std::string XvfbRun() { return "xvfb-run -a -n " + std::to_string(100 + getpid() % 20000); }

std::vector<std::string> Files3ds(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            // The size test drops a file called just ".3ds"; "A.3DS" matches through its lowered
            // copy but is listed with its own spelling.
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".3ds") == 0)
                names.push_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RunResult RunCommand(const std::string& command, const std::string& directory) {
    std::string dir = MakeTempDir();
    std::string out = dir + "/stdout", err = dir + "/stderr";
    // The parentheses make the redirections cover the whole command, even one with several parts,
    // as well as a failing cd.
    std::string full = "( ";
    if (!directory.empty()) full += "cd '" + directory + "' && ";
    full += command + " ) </dev/null >'" + out + "' 2>'" + err + "'";
    int raw = std::system(full.c_str());
    RunResult result;
    // Death by a signal is mapped as shells do it: signal 11 gives 139.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.output = ReadFile(out);
    result.errors = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    // rmdir removes only an empty folder, so both files must go first.
    rmdir(dir.c_str());
    return result;
}

bool HaveTool(const std::string& tool) { return RunCommand("command -v " + tool).status == 0; }

// buffer_ and size_ are declared before stream_, so their initial values are set before
// open_memstream receives their addresses.
TextSink::TextSink() : stream_(open_memstream(&buffer_, &size_)) {
    if (stream_ == nullptr) ADD_FAILURE() << "cannot open a memory stream";
}

TextSink::~TextSink() {
    // Closing comes first because the stream may still write to the buffer; the buffer remains the
    // caller's to free.
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
}

std::string TextSink::Text() {
    if (stream_ == nullptr) return "";
    // buffer_ and size_ are only up to date after a flush or close, and later writes may move the
    // buffer, hence the returned copy.
    std::fflush(stream_);
    return std::string(buffer_, size_);
}

StreamRun RunWithStream(const std::function<void(std::FILE*)>& body, TextSink* sink) {
    std::optional<TextSink> fresh;
    TextSink& used = sink != nullptr ? *sink : fresh.emplace();
    // A shared sink keeps its earlier text: if it held 10 characters, the output starts at offset
    // 10.
    const std::size_t before = used.Text().size();
    StreamRun run{0, "", ""};
    try {
        body(used.stream());
    } catch (const ProgramExit& exit) {
        run.status = exit.status;
        run.message = exit.message;
    }
    run.output = used.Text().substr(before);
    return run;
}

std::string MakeTempDir() {
    char pattern[] = "/tmp/lumra-test-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return "/tmp";
    }
    return dir;
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary);
    file << contents;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
