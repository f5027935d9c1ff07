// Golden runs: fixed scenes rendered and converted by the built programs,
// each run's status, messages and files compared with checksums recorded
// when they were known to be right. Any change of a byte shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    std::string name;
    std::string program;
    std::string arguments;
    std::string digest;
};

// Shown by GoogleTest in place of the record's bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

std::string CasesPath() { return SourcePath("tests/e2e/golden/cases.txt"); }

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The case lines of the list, comments and blank lines left out.
std::vector<GoldenCase> LoadCases() {
    std::vector<GoldenCase> cases;
    std::ifstream file(CasesPath());
    std::string line;
    while (std::getline(file, line)) {
        if (Trim(line).empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            fields.push_back(Trim(line.substr(start, bar - start)));
        fields.push_back(Trim(line.substr(start)));
        if (fields.size() != 4) {
            ADD_FAILURE() << "malformed golden line: " << line;
            continue;
        }
        cases.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return cases;
}

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string Checksum(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// What differs between two correct runs: the clock and the machine.
std::string MaskMessages(const std::string& output) {
    static const std::regex time("Rendering time: *[0-9.]+");
    static const std::regex processors("[0-9]+ processor\\(s\\)");
    std::string masked = std::regex_replace(output, time, "Rendering time: T");
    return std::regex_replace(masked, processors, "N processor(s)");
}

bool NeedsModels(const GoldenCase& c) { return c.arguments.find("models/") != std::string::npos; }

// Links every shared 3DS model into `folder`; a model named *.3DS is also
// linked as *.3ds, the only spelling the 3DS render mode takes.
void LinkModels(const std::string& folder) {
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(TestDataDir() + "/3ds")) {
        std::string name = entry.path().filename().string();
        fs::create_symlink(entry.path(), folder + "/" + name);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".3DS") == 0) {
            name.replace(name.size() - 4, 4, ".3ds");
            fs::create_symlink(entry.path(), folder + "/" + name);
        }
    }
}

// Runs one case in a fresh folder and returns its digest.
std::string RunCase(const GoldenCase& c) {
    const std::string dir = MakeTempDir();
    fs::create_directory_symlink(SourcePath("examples"), dir + "/examples");
    fs::create_directory_symlink(SourcePath("tests/e2e/golden"), dir + "/golden");
    if (!TestDataDir().empty()) LinkModels(dir + "/models");
    const RunResult run = RunCommand("'" + ProgramPath(c.program) + "' " + c.arguments, dir);
    std::string digest =
        "status=" + std::to_string(run.status) + " stdout=" + Checksum(MaskMessages(run.output));
    if (!run.errors.empty()) digest += " stderr=" + Checksum(run.errors);
    std::map<std::string, std::string> files;  // sorted by name
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), dir).string()] = Checksum(ReadFile(entry.path()));
    }
    for (const auto& [name, sum] : files) digest += " " + name + "=" + sum;
    fs::remove_all(dir);
    return digest;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunMatchesItsRecordedDigest) {
    const GoldenCase& c = GetParam();
    if (NeedsModels(c) && TestDataDir().empty()) GTEST_SKIP() << kNoTestData;
    EXPECT_EQ(RunCase(c), c.digest)
        << "golden case " << c.name << ": " << c.program << " " << c.arguments;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Rewrites the digests of the list from fresh runs: only after a change whose
// new output has been checked by other means.
TEST(Golden, DISABLED_Record) {
    if (TestDataDir().empty()) GTEST_SKIP() << "record only where the shared 3DS models are";
    std::ifstream in(CasesPath());
    std::string text, line;
    const auto cases = LoadCases();
    std::size_t next = 0;
    while (std::getline(in, line)) {
        if (!Trim(line).empty() && line[0] != '#' && next < cases.size()) {
            const GoldenCase& c = cases[next++];
            line = c.name + " | " + c.program + " | " + c.arguments + " | " + RunCase(c);
        }
        text += line + "\n";
    }
    in.close();
    WriteFile(CasesPath(), text);
}

}  // namespace
