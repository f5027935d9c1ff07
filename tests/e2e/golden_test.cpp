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
#include <set>
#include <string>
#include <vector>

#include "common/chunk_writer3ds.h"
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

// A model that no redistributable file offers: a gold pyramid on a stone
// floor, seen through the model's own camera and lit by a spotlight and an
// omni light.
std::string StageModel() {
    using namespace test3ds;
    Chunk floor =
        Object("Floor", {TriMesh({Vertices({-12, -12, 0, 12, -12, 0, 12, 12, 0, -12, 12, 0}),
                                  Faces({0, 1, 2, 0, 2, 3}, {FaceGroup("Stone", {0, 1})})})});
    Chunk pyramid =
        Object("Pyramid", {TriMesh({Vertices({-4, -4, 0, 4, -4, 0, 4, 4, 0, -4, 4, 0, 0, 0, 6}),
                                    Faces({0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4},
                                          {FaceGroup("Gold", {0, 1, 2, 3})})})});
    Chunk spot(0x4610, Floats({0, 0, 0, 30, 45}));
    auto color = [](float r, float g, float b) { return Chunk(0x0010, Floats({r, g, b})); };
    return File({
        Material({MaterialName("Stone"), Diffuse({Color24(150, 150, 140)})}),
        Material({MaterialName("Gold"), Diffuse({Color24(230, 180, 60)})}),
        Object("Camera01", {Camera({-22, -30, 14, 0, 0, 2, 0, 45})}),
        floor,
        pyramid,
        Object("Spot01", {Light(14, -12, 22, {spot, color(1, 0.94f, 0.86f)})}),
        Object("Omni01", {Light(-14, 6, 10, {color(0.35f, 0.4f, 0.5f)})}),
    });
}

// The models a case may name as models/<name>: every real 3DS model of the
// tests (one named *.3DS also as *.3ds, the only spelling the 3DS render mode
// takes) and the models built here, empty paths.
std::map<std::string, std::string> Models() {
    std::map<std::string, std::string> models{{"stage.3ds", ""}};
    for (const std::string& path : AllModels3ds()) {
        std::string name = path.substr(path.rfind('/') + 1);
        models[name] = path;
        if (name.compare(name.size() - 4, 4, ".3DS") == 0)
            models[name.substr(0, name.size() - 4) + ".3ds"] = path;
    }
    return models;
}

// The models/<name> a case names in its arguments or in the settings files of
// golden/ that it reads.
std::vector<std::string> NamedModels(const GoldenCase& c) {
    static const std::regex model("models/([^ \"]+)");
    static const std::regex settings("golden/([^ ]+\\.txt)");
    std::string text = c.arguments;
    for (std::sregex_iterator it(c.arguments.begin(), c.arguments.end(), settings), end; it != end;
         ++it)
        text += " " + ReadFile(SourcePath("tests/e2e/golden/" + (*it)[1].str()));
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), model), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

// Why a case cannot run here; empty when every model it names is present.
std::string MissingModel(const GoldenCase& c) {
    const auto models = Models();
    for (const std::string& name : NamedModels(c))
        if (models.count(name) == 0) return MissingModel3ds(name);
    return "";
}

// Runs one case in a fresh folder and returns its digest.
std::string RunCase(const GoldenCase& c) {
    const std::string dir = MakeTempDir();
    fs::create_directory_symlink(SourcePath("examples"), dir + "/examples");
    fs::create_directory_symlink(SourcePath("tests/e2e/golden"), dir + "/golden");
    fs::create_directory(dir + "/models");
    std::set<std::string> inputs;  // written here, not by the run
    for (const auto& [name, path] : Models()) {
        if (!path.empty()) {
            fs::create_symlink(path, dir + "/models/" + name);
        } else {
            WriteFile(dir + "/models/" + name, StageModel());
            inputs.insert("models/" + name);
        }
    }
    const RunResult run = RunCommand("'" + ProgramPath(c.program) + "' " + c.arguments, dir);
    std::string digest =
        "status=" + std::to_string(run.status) + " stdout=" + Checksum(MaskMessages(run.output));
    if (!run.errors.empty()) digest += " stderr=" + Checksum(run.errors);
    std::map<std::string, std::string> files;  // sorted by name
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).string();
        if (inputs.count(name) == 0) files[name] = Checksum(ReadFile(entry.path()));
    }
    for (const auto& [name, sum] : files) digest += " " + name + "=" + sum;
    fs::remove_all(dir);
    return digest;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunMatchesItsRecordedDigest) {
    const GoldenCase& c = GetParam();
    const std::string missing = MissingModel(c);
    if (!missing.empty()) GTEST_SKIP() << missing;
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
    const auto cases = LoadCases();
    for (const GoldenCase& c : cases) {
        const std::string missing = MissingModel(c);
        if (!missing.empty()) GTEST_SKIP() << "record only where every model is: " << missing;
    }
    std::ifstream in(CasesPath());
    std::string text, line;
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
