// What a scene-language report adds after its unchanged line: the file and
// the line inside it, the word at fault and what would have been right.
#include <filesystem>

#include "parser_fixture.h"

namespace {

class ReportsTest : public SceneLanguageTest {};

// Two line numbers are kept: the report's runs on through included files, while the added lines
// count inside each file, innermost first.
TEST_F(ReportsTest, WhereNamesTheFileAndTheLineInsideIt) {
    // The folder has to exist before a file is written into it.
    std::filesystem::create_directory("parts");
    WriteFile("balls.inc", "surface { }\n\n\n\nsphere { radus 1 }\n");  // 5 lines
    // balls.inc lies in the working folder, not in parts, so this include is found from there.
    WriteFile("parts/nested.inc", "include \"balls.inc\"\n");
    const struct {
        const char* scene;
        int line;           // the report's line, running on across files
        const char* added;  // what follows the report's detail line
    } cases[] = {
        // The typo on line 5 of balls.inc, included from line 3.
        {"\n\ninclude \"balls.inc\"\n", 7,
         " in balls.inc, line 5\n included from scene.lms, line 3\n"},
        // An error on line 8 of the main file, after a 5-line include.
        {"\n\ninclude \"parts/empty.inc\"\n\n\n\n\nsphere { radus 1 }\n", 12,
         " in scene.lms, line 8\n"},
        // Two levels of include.
        {"include \"parts/nested.inc\"\n", 5,
         " in balls.inc, line 5\n included from parts/nested.inc, line 1\n included from "
         "scene.lms, line 1\n"},
    };
    WriteFile("parts/empty.inc", "\n\n\n\n");  // 4 newlines: 5 lines
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Fresh();
        RunResult run = Load(c.scene);
        EXPECT_EQ(run.status, -1);
        // Only the end is compared, because a "Parsing" line for each file opened comes before the
        // report.
        EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                             Report(c.line, " Unkown parameter in sphere structure")))
            << run.output;
        // The detail line is the same for the three cases; what varies is the chain of files, so
        // the table holds just that.
        EXPECT_EQ(AfterReport(run.output),
                  " unknown word 'radus': did you mean 'radius'?\n" + std::string(c.added));
    }
}

// The place comes from the token at fault, whatever the lexer crossed before
// it: a comment longer than a read block, a file that ends without a
// newline, the files an include opened and closed, a word read ahead.
TEST_F(ReportsTest, ThePlaceIsThatOfTheTokenAtFault) {
    std::string comment = "[";
    for (int i = 0; i < 3000; ++i) comment += " a comment line longer than a few words\n";
    WriteFile("long.inc", comment + "]\n\nsphere { radus 1 }\n");  // the typo on line 3003
    // The block stops after `radius`, so the parser asks for a number and meets the end of the
    // file instead.
    WriteFile("cut.inc", "\n\nsphere { center <0 0 0> radius");    // 3 lines, no newline
    WriteFile("one.inc", "surface { }");                           // 1 line, no newline
    const struct {
        const char* scene;
        int line;
        const char* message;
        const char* after;  // the lines after the report's
    } cases[] = {
        {"\ninclude \"long.inc\"\n", 3004, " Unkown parameter in sphere structure",
         " unknown word 'radus': did you mean 'radius'?\n in long.inc, line 3003\n included "
         "from scene.lms, line 2\n"},
        // The includer goes on after the included lines.
        {"include \"long.inc\"\n", 3003, " Unkown parameter in sphere structure",
         " unknown word 'radus': did you mean 'radius'?\n in long.inc, line 3003\n included "
         "from scene.lms, line 1\n"},
        {"include \"one.inc\" include \"one.inc\"\n\nsphere { radus 1 }", 3,
         " Unkown parameter in sphere structure",
         " unknown word 'radus': did you mean 'radius'?\n in scene.lms, line 3\n"},
        // The end of a file is on its last line, newline or not.
        {"\n\n\ninclude \"cut.inc\"", 6, " Decimal value expected",
         " found the end of the file\n in cut.inc, line 3\n included from scene.lms, line 4\n"},
        {"sphere { center <0 0 0> radius", 1, " Decimal value expected",
         " found the end of the file\n in scene.lms, line 1\n"},
        // The word after '#' is read ahead; the report stays at the '#'.
        {"\n#\n\ninclude \"one.inc\"", 2, " Unkown term",
         " found '#include': write it without '#', as include \"file.inc\"\n in scene.lms, "
         "line 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Fresh();
        RunResult run = Load(c.scene);
        EXPECT_EQ(run.status, -1);
        EXPECT_TRUE(EndsWith(ThroughReport(run.output), Report(c.line, c.message))) << run.output;
        // The complete rest of the output is compared, so an extra or missing "included from" line
        // fails too.
        EXPECT_EQ(AfterReport(run.output), c.after);
    }
}

// Three loads in a fixed order: the include lies beside its includer only, then in the working
// folder as well, then nowhere. The second needs the files the first one wrote.
TEST_F(ReportsTest, IncludesAreFoundNextToTheIncludingFile) {
    std::filesystem::create_directories("other/dir");
    WriteFile("other/dir/scene.lms", std::string(kRequiredBlocks) + "include \"balls.inc\"\n");
    WriteFile("other/dir/balls.inc", "sphere { center <0 0 0> radius 1 }\n");
    RunResult run = LoadFile("other/dir/scene.lms");
    EXPECT_EQ(run.status, 0) << run.output;
    // The printed path shows which copy was opened, and rfind with position 0 demands it at the
    // very start of the output.
    EXPECT_EQ(run.output.rfind("\n Parsing other/dir/scene.lms\n Parsing other/dir/balls.inc", 0),
              0u)
        << run.output;
    // loader() belongs to the reader that LoadFile has just made, so it counts this load alone.
    EXPECT_EQ(loader().counts.spheres, 1);

    // The working folder wins over the including file's folder.
    Fresh();
    // Two spheres here against one in other/dir/balls.inc, so the count tells which of the two
    // files was read.
    WriteFile("balls.inc",
              "sphere { center <0 0 0> radius 1 }\nsphere { center <0 0 0> radius 1 }\n");
    run = LoadFile("other/dir/scene.lms");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n Parsing balls.inc\n"), std::string::npos) << run.output;
    EXPECT_EQ(loader().counts.spheres, 2);

    // Found in neither: the report says where it looked.
    Fresh();
    WriteFile("other/dir/lost.lms", "\ninclude \"gone.inc\"\n");
    run = LoadFile("other/dir/lost.lms");
    EXPECT_EQ(run.status, -1);
    EXPECT_TRUE(EndsWith(run.output,
                         "\n Scene file: gone.inc could no be opened\n"
                         " looked for in the working folder and in other/dir/\n"
                         " in other/dir/lost.lms, line 2\n"))
        << run.output;
}

// The detail depends on the kind of mistake: a word known elsewhere "does not belong here", an
// unknown one gets a suggestion if something similar exists ('radus' but not 'qqqq'), and missing
// parameters come before repeated ones, with "twice" for two and a number from three on.
TEST_F(ReportsTest, WhatNamesTheWordAtFault) {
    const struct {
        // Some rows work as pairs. `color #bleu` gets no suggestion alone but is offered 'blue'
        // once that name is declared; 'jpg' is close enough to 'jpeg' for a hint, while 'full'
        // only gets the list of valid words.
        const char* scene;
        const char* report;
        const char* detail;
    } cases[] = {
        {"sphere { center <0 0 0> radus 1 }", " Unkown parameter in sphere structure",
         " unknown word 'radus': did you mean 'radius'?"},
        {"sphere { center <0 0 0> qqqq 1 }", " Unkown parameter in sphere structure",
         " unknown word 'qqqq'"},
        {"sphere { center <0 0 0> normal <0 0 1> }", " Unkown parameter in sphere structure",
         " 'normal' does not belong here"},
        {"sphere { center <0 0 0> 5 }", " Unkown parameter in sphere structure", " found '5'"},
        {"sphere { center <0 0 0>", " Unkown parameter in sphere structure",
         " the end of the file came before the block's closing '}'"},
        {"sphere { center <0 0 0> }", " error in sphere structure declaration",
         " missing 'radius'"},
        {"sphere { center <0 0 0> center <1 0 0> radius 1 }",
         " error in sphere structure declaration", " 'center' given twice"},
        {"sphere { }", " error in sphere structure declaration", " missing 'center', 'radius'"},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 1 base_radius 2 base_radius 3 }",
         " Error in cone structure", " missing 'cap_radius'; 'base_radius' given 3 times"},
        {"ring { center <0 0 0> normal <0 0 1> external_radius 2 }",
         " missing parameter(s) in disc structure", " missing 'internal_radius'"},
        {"light { position <0 0 1> }", " Error in light structure - missing parameters",
         " missing 'color'"},
        {"camera { look_at <0 0 0> }", " error in camera structure declaration",
         " missing 'position'"},
        {"surface { color #bleu }", " Color declaration not found",
         " no color named 'bleu' is declared"},
        {"declare \"blue\" color 0 0 1\nsurface { color #bleu }", " Color declaration not found",
         " no color named 'bleu' is declared: did you mean 'blue'?"},
        {"}", " Unkown term", " a '}' that closes no block"},
        {"sphre { }", " Unkown term", " unknown word 'sphre': did you mean 'sphere'?"},
        {"radius 1", " Unkown term", " 'radius' does not belong here"},
        {"settings { output_type \"jpg\" }", " invalid output file type specified",
         " 'jpg' is none of: tga, bmp, ppm, png, jpeg, tiff, screen; did you mean 'jpeg'?"},
        {"settings { antialiasing \"full\" }", " invalid anti-aliasing type specified",
         " 'full' is none of: none, quick, adaptive"},
        {"sphere { center <0 0 0> radius x }", " Decimal value expected", " found 'x'"},
        {"sphere { center <0 0> radius 1 }", " z componente expected", " found '>'"},
        {"sphere center", " Opening bracket '{' expected", " found 'center'"},
        {"declare \"x\" colour 1 1 1", " Unkown element in declaration",
         " expected 'color', found 'colour'"},
        {"settings { output_name x }", " string expected", " found 'x'"},
        {"surface { color 1.5 0 0 }", " invalid color component(s)",
         " found 1.5 0 0: a surface color takes components from 0 to 1"},
        {"polygon { 3 vertex <0 0 0> }", " valid number of vertices expected",
         " found '3': a polygon has at least 4 vertices (3 make a triangle)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Fresh();
        RunResult run = Load(c.scene);
        EXPECT_EQ(run.status, -1);
        const std::string through = ThroughReport(run.output);
        // The " - " in front makes sure the message matches from its start, not just in its last
        // words. The line number is left to the place check below.
        EXPECT_TRUE(EndsWith(through, " - " + std::string(c.report) + "\n")) << run.output;
        // Takes only the first line after the report, up to the newline.
        EXPECT_EQ(AfterReport(run.output).substr(0, AfterReport(run.output).find('\n')), c.detail);
        EXPECT_TRUE(EndsWith(run.output, "\n in scene.lms, line 1\n") ||
                    EndsWith(run.output, "\n in scene.lms, line 2\n"))
            << run.output;
    }
}

TEST_F(ReportsTest, SettingsWithoutOutputNameOrType) {
    // The shared kRequiredBlocks will not do here: its settings block already names an output and
    // a type, which are the very things these cases leave out.
    const std::string blocks =
        "camera { position <0 -10 0> look_at <0 0 0> }\nsurface { }\nlight { position <0 0 9> "
        "color 1 1 1 }\n";
    const struct {
        const char* settings;
        const char* commandLineName;  // set before the load, as the first pass does
        // A load keeps what was set in the scene beforehand unless the settings block names it,
        // which the "fromcli" row checks for both name and type.
        int commandLineType;          // -1: none given
        // "balls" is taken from scenes/balls.lms with folder and extension dropped, and is
        // expected only when neither the block nor the command line gives a name.
        const char* name;
        int type;
    } cases[] = {
        {"settings { }", "", -1, "balls", kOutputBmp},
        {"settings { output_type \"png\" }", "", -1, "balls", kOutputPng},
        {"settings { output_name \"given\" }", "", -1, "given", kOutputBmp},
        {"settings { }", "fromcli", kOutputTga, "fromcli", kOutputTga},
        {"settings { output_name \"given\" output_type \"ppm\" }", "", -1, "given", kOutputPpm},
    };
    std::filesystem::create_directory("scenes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Has to come before the command-line values are set, since it replaces the scene that
        // holds them. LoadFile then makes only a new reader, so they survive into the load.
        Fresh();
        std::snprintf(scene.settings.output_name, kOutputNameSize, "%s", c.commandLineName);
        // Skipped for -1, so the scene's own default stays and the bmp rows can check it.
        if (c.commandLineType >= 0) scene.settings.output_type = c.commandLineType;
        WriteFile("scenes/balls.lms", blocks + c.settings + "\n");
        RunResult run = LoadFile("scenes/balls.lms");
        EXPECT_EQ(run.status, 0) << run.output;
        // Compares the characters; EXPECT_EQ on the name would compare addresses.
        EXPECT_STREQ(scene.settings.output_name, c.name);
        EXPECT_EQ(scene.settings.output_type, c.type);
    }
    // Naming one twice stays an error, now saying which.
    Fresh();
    // No other blocks are needed, because the settings block fails before the load could ask for
    // them.
    RunResult run = Load("settings { output_type \"png\" output_type \"tga\" }");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(AfterReport(run.output), " 'output_type' given twice\n in scene.lms, line 1\n");
}

TEST_F(ReportsTest, UnclosedCommentIsWarnedAbout) {
    WriteFile("tail.inc", "\n[ a comment\nthat never ends\n");
    // The comment must end with its own file. If it ran on into scene.lms, the ']' of "[ fine ]"
    // would close it and the warning would not appear.
    RunResult run = Load(std::string(kRequiredBlocks) + "include \"tail.inc\"\n[ fine ]\n");
    // An unclosed comment is only a warning, so the load still succeeds.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(
                  "\n Warning: the comment '[' opened in tail.inc, line 2, is never closed: the "
                  "rest of the file is skipped\n"),
              std::string::npos)
        << run.output;
    // A closed comment says nothing.
    Fresh();
    // The comment spans two lines, so a line break inside it must not count as unclosed.
    run = Load(std::string(kRequiredBlocks) + "[ closed\n]\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Warning: the comment"), std::string::npos);
}

// An up vector that points the opposite way, or has no length, counts as parallel too. The second
// row gives no up and looks along z, so it relies on the default up lying on that axis.
TEST_F(ReportsTest, CameraThatCannotSeeIsReported) {
    const struct {
        const char* camera;
        const char* report;
    } cases[] = {
        {"camera { position <1 2 3> look_at <1 2 3> }",
         " camera view direction is zero: look_at is the camera position"},
        {"camera { position <0 0 0> look_at <0 0 5> }",
         " camera view direction is parallel to the up vector"},
        {"camera { position <0 0 0> look_at <0 0 -5> up <0 0 2> }",
         " camera view direction is parallel to the up vector"},
        {"camera { position <0 0 0> look_at <1 0 0> up <0 0 0> }",
         " camera view direction is parallel to the up vector"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        Fresh();
        RunResult run = Load(std::string("\n") + c.camera + "\n");
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(ThroughReport(run.output), "\n Parsing scene.lms" + Report(2, c.report));
    }
    // Nearly along up still has an image plane.
    Fresh();
    // The view leans 0.001 sideways over a height of 5, about 0.0002 radians off the axis, and
    // must still pass: a tolerance wide enough to catch it would refuse usable cameras. It is the
    // second camera block in this scene, which is accepted.
    EXPECT_EQ(Load(std::string(kRequiredBlocks) + "camera { position <0 0 0> look_at <0.001 0 5> }")
                  .status,
              0);
}

}  // namespace
