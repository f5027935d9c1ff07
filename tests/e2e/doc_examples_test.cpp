// Every example scene of the documents and the manual pages renders, small,
// to a well exposed picture: the scenes users copy first must not come out
// black or burnt out. The examples folder renders from any folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "support/test_support.h"

namespace {

// The lines between a line starting with `open` and the next line starting
// with `close`, for each such block of `text`.
std::vector<std::string> Blocks(const std::string& text, const std::string& open,
                                const std::string& close) {
    std::vector<std::string> blocks;
    std::istringstream lines(text);
    std::string line, block;
    bool inside = false;
    while (std::getline(lines, line)) {
        const std::string& mark = inside ? close : open;
        if (line.compare(0, mark.size(), mark) == 0) {
            if (inside) blocks.push_back(block);
            block.clear();
            inside = !inside;
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// A manual page's example as typed: the roff escapes turned back into the
// characters they stand for.
std::string Unescaped(std::string text) {
    const std::pair<std::string, std::string> escapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}};
    for (const auto& [from, to] : escapes) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
    }
    return text;
}

// A block is a scene when it has the blocks every scene needs.
bool IsScene(const std::string& block) {
    return block.find("camera") != std::string::npos &&
           block.find("settings") != std::string::npos &&
           block.find("surface") != std::string::npos;
}

struct Example {
    std::string source;
    std::string scene;
};

std::vector<Example> DocumentedScenes() {
    std::vector<Example> examples;
    const std::string markdown[] = {"docs/scene-language.md", "README.md"};
    for (const std::string& name : markdown) {
        for (const std::string& block : Blocks(ReadFile(SourcePath(name)), "```", "```")) {
            if (IsScene(block)) examples.push_back({name, block});
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("docs/man"))) {
        for (const std::string& block : Blocks(ReadFile(entry.path()), ".EX", ".EE")) {
            std::string scene = Unescaped(block);
            if (IsScene(scene)) examples.push_back({entry.path().filename(), scene});
        }
    }
    return examples;
}

TEST(DocumentedScenes, RenderWellExposed) {
    std::vector<Example> examples = DocumentedScenes();
    // The reference and lumra-scene(5) both show a complete scene.
    ASSERT_GE(examples.size(), 2u);
    std::string dir = MakeTempDir();
    for (const Example& example : examples) {
        SCOPED_TRACE(example.source + ":\n" + example.scene);
        WriteFile(dir + "/scene.lms", example.scene);
        RunResult run =
            RunCommand("'" + ProgramPath("lumra") + "' -i scene.lms -o picture -ppm -r 80 60", dir);
        ASSERT_EQ(run.status, 0) << run.output;
        TestImage image = ReadImage(dir + "/picture.ppm");
        ASSERT_EQ(image.pixels.size(), 80u * 60 * 3);
        int brightest = *std::max_element(image.pixels.begin(), image.pixels.end());
        size_t clipped = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 3) {
            if (std::max({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]}) == 255)
                clipped++;
        }
        EXPECT_GE(brightest, 200);
        EXPECT_LE(double(clipped) / (80 * 60), 0.01);
    }
    RunCommand("rm -rf '" + dir + "'");
}

// Each example names the pieces it includes relative to itself, so it renders
// from a folder of its own, named by its full path, and from inside the
// examples folder by its plain name.
TEST(ExampleScenes, RenderFromAnyFolder) {
    std::string dir = MakeTempDir();
    int rendered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("examples"))) {
        if (entry.path().extension() != ".lms") continue;
        std::string name = entry.path().filename();
        SCOPED_TRACE(name);
        RunResult elsewhere = RunCommand("'" + ProgramPath("lumra") + "' -i '" +
                                             entry.path().string() + "' -o far -ppm -r 16 12",
                                         dir);
        EXPECT_EQ(elsewhere.status, 0) << elsewhere.output;
        RunResult inside = RunCommand(
            "'" + ProgramPath("lumra") + "' -i " + name + " -o '" + dir + "/near' -ppm -r 16 12",
            SourcePath("examples"));
        EXPECT_EQ(inside.status, 0) << inside.output;
        EXPECT_EQ(ReadFile(dir + "/far.ppm"), ReadFile(dir + "/near.ppm"));
        ++rendered;
    }
    EXPECT_GE(rendered, 3);
    RunCommand("rm -rf '" + dir + "'");
}

}  // namespace
