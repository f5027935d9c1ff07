// A fixture for scene-language tests: each case runs in a fresh temporary
// folder (include names are relative to the working directory) with a new
// scene and a reader of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lumra/parser/blocks.h"
#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/parser/scene_reader.h"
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
    SceneLanguageTest() { Fresh(); }
    void SetUp() override {
        oldDir_ = std::filesystem::current_path();
        dir_ = MakeTempDir();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir_);
        std::filesystem::remove_all(dir_);
    }

    // Starts again with a new scene and a new reader over it, for the next
    // case of a table.
    void Fresh() {
        reader_.reset();
        scene = Scene();
        reader_ = std::make_unique<SceneReader>(scene, out());
    }
    SceneReader& reader() { return *reader_; }
    // A new reader over the same scene, as a new load starts with.
    SceneReader& NewReader() {
        reader_ = std::make_unique<SceneReader>(scene, out());
        return *reader_;
    }
    Lexer& lexer() { return reader_->lexer; }
    Loader& loader() { return reader_->loader; }

    // Where the code under test prints its messages.
    std::FILE* out() { return sink_.stream(); }
    // Runs `body` on the fixture's stream: its status (0 when it returned)
    // and, as the program shows them, what it printed and the message it
    // ended with; the same checks then read a run of the program.
    RunResult Run(const std::function<void()>& body) {
        const StreamRun run = RunWithStream([&](std::FILE*) { body(); }, &sink_);
        return {run.status, run.Shown(), ""};
    }

    // Loads `text` as scene.lms into the scene, with a reader of its own
    // (reader() afterwards).
    RunResult Load(const std::string& text, const std::string& name = "scene.lms") {
        WriteFile(name, text);
        return LoadFile(name);
    }
    RunResult LoadFile(const std::string& name) {
        SceneReader& reader = NewReader();
        return Run([&] { ReadSceneFile(reader, name.c_str()); });
    }

    // Runs a block parser on `text` (which starts with the block's `{`).
    RunResult ParseBlock(void (*parser)(SceneReader&, SceneFile&), const std::string& text) {
        WriteFile("block.lms", text);
        std::unique_ptr<SceneFile> file = SceneFile::Open(DiskFiles(), out(), "block.lms");
        EXPECT_TRUE(file != nullptr);
        return Run([&] { parser(*reader_, *file); });
    }

    Scene scene;
    std::filesystem::path oldDir_;
    std::string dir_;

  private:
    TextSink sink_;
    std::unique_ptr<SceneReader> reader_;
};
