// A fixture for scene-language tests: each case runs in a fresh temporary
// folder (include names are relative to the working directory) with a new
// scene of its own and the lexer back at its start values.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "lumra/parser/blocks.h"
#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/primitives/primitives.h"
#include "support/test_support.h"

// A scene that has every required block, for tests about other statements.
inline const char* const kRequiredBlocks =
    "camera { position <0 -10 0> look_at <0 0 0> }\n"
    "settings { output_type \"tga\" output_name \"out\" }\n"
    "surface { }\n"
    "light { position <0 0 10> color 1 1 1 }\n";

// The report ParserError prints for `message` at `line`.
inline std::string Report(int line, const std::string& message) {
    std::string report = "\n Parser Error - line: " + std::to_string(line);
    return message.empty() ? report + "\n" : report + " - " + message + "\n";
}

// The output up to the end of the first report line: the part that stays
// as it always was. The lines the report adds after it (what is at fault,
// where) are checked on their own.
inline std::string ThroughReport(const std::string& output) {
    std::size_t report = output.find("\n Parser Error - line: ");
    if (report == std::string::npos) return output;
    std::size_t end = output.find('\n', report + 1);
    return end == std::string::npos ? output : output.substr(0, end + 1);
}
// The lines after the report line.
inline std::string AfterReport(const std::string& output) {
    return output.substr(ThroughReport(output).size());
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class SceneLanguageTest : public ::testing::Test {
  public:
    void SetUp() override {
        ResetLexer();
        loader.scene = &scene;
        oldDir_ = std::filesystem::current_path();
        dir_ = MakeTempDir();
        std::filesystem::current_path(dir_);
    }
    // Starts again with a new scene and the lexer at its start values, for
    // the next case of a table.
    void Fresh() {
        scene = Scene();
        ResetLexer();
        loader.scene = &scene;
    }

    void TearDown() override {
        std::filesystem::current_path(oldDir_);
        std::filesystem::remove_all(dir_);
        ResetLexer();
    }

    // Loads `text` as scene.lms; `loaded` gets LoadScene's result when it
    // returns.
    RunResult Load(const std::string& text, int* loaded = nullptr,
                   const std::string& name = "scene.lms") {
        WriteFile(name, text);
        return LoadFile(name, loaded);
    }
    RunResult LoadFile(const std::string& name, int* loaded = nullptr) {
        int result = 1;
        RunResult run = RunInProcess([&] { result = LoadScene(scene, name.c_str()); });
        if (loaded != nullptr) *loaded = result;
        return run;
    }

    // Runs a block parser on `text` (which starts with the block's `{`).
    RunResult ParseBlock(void (*parser)(SceneFile&), const std::string& text) {
        WriteFile("block.lms", text);
        std::unique_ptr<SceneFile> file(SceneFile::Open("block.lms"));
        EXPECT_TRUE(file != nullptr);
        return RunInProcess([&] { parser(*file); });
    }

    Scene scene;
    std::filesystem::path oldDir_;
    std::string dir_;
};
