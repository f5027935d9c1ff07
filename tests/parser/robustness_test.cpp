// Any input gives a parser report or a load result: never a crash, a hang
// or a read past a buffer.
#include <random>

#include "parser_fixture.h"

namespace {

using namespace std::string_literals;

// Each test feeds ExpectDefinedEnd many inputs and accepts either outcome, since for cut or random
// text it is not known beforehand whether a load succeeds. What is checked is that the load came
// back, and in one of the listed forms.
class RobustnessTest : public SceneLanguageTest {
  public:
    // Loads `text` and checks that the load ended in one of its defined ways.
    void ExpectDefinedEnd(const std::string& text) {
        // One fixture serves hundreds of inputs in a single test, so Fresh() runs before each
        // load.
        Fresh();
        RunResult run = Load(text);
        bool missing = false;
        // These messages come without the parser error header, so they are matched separately, and
        // only at the end of the output.
        for (const char* block : {" Missing camera!", " Missing settings!", " Missing surface!"})
            missing = missing || EndsWith(run.output, block);
        bool reported =
            run.status == -1 &&
            (run.output.find("\n Parser Error - line: ") != std::string::npos || missing);
        // With status 0 the output is not looked at; any status other than 0 and -1 fails.
        bool returned = run.status == 0;
        EXPECT_TRUE(reported || returned) << run.status << " " << run.output;
    }
};

// The declaration stands before the settings block that refers to it as #sky. Both comment forms,
// strings, vectors and signed numbers appear, so the cuts below fall inside each kind of token.
const char* const kFullScene =
    "declare \"sky\" color 0.2 0.3 0.9\n"
    "camera { position <0 -10 3> look_at <0 0 0> fov 50 aperture 0.1 focal_point <0 0 0> }\n"
    "settings { output_type \"png\" output_name \"x\" resolution 64 48 background #sky }\n"
    "surface { color 1 0.5 0 diffuse 0.7 reflection_type \"fuzzy\" }\n"
    "light { position <5 5 5> color 1 1 1 light_type \"spot\" target <0 0 0> }\n"
    "[ comment ] ; another\n"
    "sphere { center <0 0 1> radius 1 }\n"
    "polygon { 4 vertex <0 0 0> vertex <1 0 0> vertex <1 1 0> vertex <0 1 0> }\n"
    "smooth_triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> normal <0 0 1> normal <0 0 1> "
    "normal <0 0 1> }\n";

TEST_F(RobustnessTest, EveryTruncationOfAGoodFile) {
    std::string text = kFullScene;
    // The bound is inclusive: length 0 loads an empty file and the last round loads the whole
    // text.
    for (std::size_t length = 0; length <= text.size(); ++length)
        ExpectDefinedEnd(text.substr(0, length));
}

TEST_F(RobustnessTest, BinaryGarbage) {
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int i = 0; i < 300; ++i) {
        std::string text(1 + random() % 3000, '\0');
        for (char& c : text) c = static_cast<char>(random() & 0xFF);
        ExpectDefinedEnd(text);
    }
    // NUL bytes and bytes above 127 where a word, a number or a string goes.
    for (std::string text : {"camera\0{"s, std::string("sphere { center <0 0 0\x80> }"),
                             std::string("settings { output_name \"\xe9t\xe9\" }"),
                             "[ comment with \0 and \xff inside ]"s, std::string(5000, '\0')})
        ExpectDefinedEnd(text);
}

// Random sequences of the language's own tokens reach deep into every block.
TEST_F(RobustnessTest, TokenSoup) {
    std::vector<std::string> pieces;
    for (int i = 0; i < kKeywordCount; ++i) pieces.push_back(kKeywords[i].text);
    for (const char* p :
         {"{",       "}",       "<",       ">",          "#",  "\"",        "0",          "1",
          "-2.5",    "1e3",     "0.5",     "9999999999", "x",  "\"sharp\"", "\"smooth\"", "\"tga\"",
          "\"out\"", "<1 2 3>", "<0 0 0>", "4",          "\n", "[",         "]",          ";"})
        pieces.push_back(p);
    std::mt19937 random(777);
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Between 1 and 60 pieces, each followed by a space so that neighbours do not merge into
        // one word.
        int count = 1 + random() % 60;
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()] + " ";
        ExpectDefinedEnd(text);
    }
}

TEST_F(RobustnessTest, LongInputs) {
    // A word as long as the buffer, a comment that never ends, deep braces.
    ExpectDefinedEnd(std::string(100000, 'a'));
    ExpectDefinedEnd("[" + std::string(200000, '\n'));
    ExpectDefinedEnd("surface " + std::string(100000, '{'));
    ExpectDefinedEnd(std::string(100000, '-'));
    ExpectDefinedEnd("declare \"" + std::string(255, 'n') + "\" color 1 1 1");
}

TEST_F(RobustnessTest, ProgramEndsWithStatus255OnGarbage) {
    std::string garbage;
    // 73 is odd, so the low byte takes all 256 values before repeating: 11, 84, 157 and so on, 16
    // full rounds in 4096 bytes.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 73 + 11) & 0xFF);
    WriteFile("garbage.lms", garbage);
    RunResult run = RunCommand("'" + ProgramPath("lumra") + "' -i garbage.lms", dir_);
    // The -1 that Load reports shows up here as 255, because an exit status keeps only its low
    // eight bits.
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("\n Parser Error - line: "), std::string::npos);
    // The file includes itself, so only the nesting limit ends the load.
    WriteFile("self.lms", "include \"self.lms\"\n");
    run = RunCommand("'" + ProgramPath("lumra") + "' -i self.lms", dir_);
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                         Report(1, " includes nested too deep (more than 64 files)")));
}

}  // namespace
