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
#include <sstream>

#include "lumra/scene/fatal.h"

std::string ProgramPath(const std::string& name) { return std::string(LUMRA_BIN_DIR) + "/" + name; }

std::string SourcePath(const std::string& relative) {
    return std::string(LUMRA_SOURCE_DIR) + "/" + relative;
}

const char kNoTestData[] =
    "shared test data folder not found: set the CMake cache variable LUMRA_TESTDATA_DIR";

std::string TestDataDir() {
    std::string dir = LUMRA_TESTDATA_DIR;
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    return dir;
}

std::string XvfbRun() { return "xvfb-run -a -n " + std::to_string(100 + getpid() % 20000); }

std::vector<std::string> Files3ds(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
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
    std::string full = "( ";
    if (!directory.empty()) full += "cd '" + directory + "' && ";
    full += command + " ) </dev/null >'" + out + "' 2>'" + err + "'";
    int raw = std::system(full.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.output = ReadFile(out);
    result.errors = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    rmdir(dir.c_str());
    return result;
}

bool HaveTool(const std::string& tool) { return RunCommand("command -v " + tool).status == 0; }

RunResult RunInProcess(const std::function<void()>& body) {
    RunResult result{0, "", ""};
    testing::internal::CaptureStdout();
    try {
        body();
    } catch (const ProgramExit& exit) {
        result.status = exit.status;
    }
    std::fflush(stdout);
    result.output = testing::internal::GetCapturedStdout();
    return result;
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
