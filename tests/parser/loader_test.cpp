/*
 * Writes small scene files into a working folder, loads them and compares the status, the printed
 * text and the scene that results. A load prints a "Parsing" line for each file it opens and then
 * ends either in an error with status -1 or in the counts that Statistics() spells out. The lists
 * of primitives and lights run newest first, so the tests walk them backwards or reverse them. A
 * limit in scene.settings has to be set after Fresh() and before the load that should obey it. The
 * last test replaces the file system with files held in memory.
 */
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "parser_fixture.h"

namespace {

class LoaderTest : public SceneLanguageTest {};

// Builds the closing counts exactly as a load prints them, so tests can compare whole outputs. The
// arguments follow the order of the printed lines; they are all plain integers, so two swapped
// ones would go unnoticed by the compiler.
std::string Statistics(int spheres, int rings, int planes, int cones, int cylinders, int discs,
                       int polygons, int triangles, int patches, int surfaces, int lights) {
    // Ample room: the fixed text is about 300 characters, and an int takes at most 11 more for
    // each of the counts.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "\n\n Number of sphere(s):\t\t%d\n Number of ring(s):\t\t%d\n"
                  " Number of plane(s):\t\t%d\n Number of cone(s):\t\t%d\n"
                  " Number of cylinder(s):\t\t%d\n Number of disc(s):\t\t%d\n"
                  " Number of polygon(s):\t\t%d\n Number of triangle(s):\t\t%d\n"
                  " Number of patch(es):\t\t%d\n Number of surface(s):\t\t%d\n"
                  " Number of light(s):\t\t%d\n",
                  spheres, rings, planes, cones, cylinders, discs, polygons, triangles, patches,
                  surfaces, lights);
    return text;
}

TEST_F(LoaderTest, RequiredBlocksAloneLoadWithLightWarning) {
    RunResult run = Load(
        "camera { position <0 -10 0> look_at <0 0 0> }\n"
        "settings { output_type \"tga\" output_name \"out\" }\n"
        "surface { }\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.status, 0);
    // The warning continues the "Parsing" line without a line break; the two newlines that open
    // the statistics end it.
    EXPECT_EQ(run.output, "\n Parsing scene.lms Warning: scene doesn't contain any light." +
                              Statistics(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0));
    EXPECT_EQ(scene.lights, nullptr);
    EXPECT_EQ(lexer().colors, nullptr);
}

// The three required blocks are checked in a fixed order, camera, settings, surface, and the first
// one missing ends the load. A text that lacks all of them therefore names the camera alone.
TEST_F(LoaderTest, MissingBlocksAreReportedInOrder) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Comments count as nothing, so the second text is as empty as the first. Each of the others
    // leaves out one block or more, and those before the reported one in the order are present.
    const Case cases[] = {
        {"", " Missing camera!"},
        {"; nothing but a comment\n[ and another ]", " Missing camera!"},
        {"settings { background 1 1 1 output_type \"tga\" output_name \"x\" } surface { }",
         " Missing camera!"},
        {"camera { position <1 1 1> look_at <0 0 0> } surface { }", " Missing settings!"},
        {"camera { position <1 1 1> look_at <0 0 0> } settings { output_type \"tga\" output_name "
         "\"x\" }",
         " Missing surface!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult run = Load(c.text);
        EXPECT_EQ(run.status, -1);
        // An exact comparison: a missing block belongs to no particular place, so the message has
        // no line number after it.
        EXPECT_EQ(run.output, std::string("\n Parsing scene.lms") + c.message);
    }
}

// What may not stand at the top level, whether it is a stray sign, a number or a word that is
// valid only inside a block. The error line shows the token's number and its text.
TEST_F(LoaderTest, UnknownTopLevelTokens) {
    struct Case {
        const char* text;
        const char* error;  // the line before the report
        int line;
    };
    const Case cases[] = {
        {"position <1 2 3>", "101 'position'", 1},
        {"\nSphere { }", "0 'Sphere'", 2},
        {"surface { }\n}", "11 '}'", 2},
        {"12", "1 '12'", 1},
        {"direction", "119 'direction'", 1},
        {"modify", "1000 'modify'", 1},
        {"\"quoted\"", "15 '\"'", 1},
        {"# sphere", "14 '#'", 1},
        {"color 1 1 1", "304 'color'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        RunResult run = Load(c.text);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(ThroughReport(run.output),
                  std::string("\n Parsing scene.lms\n Scene parser returned error: ") + c.error +
                      "\n" + Report(c.line, " Unkown term"));
        // After what was found, what may stand there.
        EXPECT_NE(run.output.find("\n expected a statement: include, declare, camera, settings, "),
                  std::string::npos);
    }
}

// Statements written as in languages that begin them with '#'.
TEST_F(LoaderTest, HashIncludeSaysHowToWriteIt) {
    const struct {
        const char* text;
        const char* detail;
    } cases[] = {
        {"#include \"a.inc\"", " found '#include': write it without '#', as include \"file.inc\""},
        {"\n# declare \"red\" color 1 0 0",
         " found '#declare': write it without '#', as declare \"name\" color 1 0.5 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        RunResult run = Load(c.text);
        EXPECT_EQ(run.status, -1);
        const int line = c.text[0] == '\n' ? 2 : 1;
        EXPECT_EQ(ThroughReport(run.output),
                  "\n Parsing scene.lms\n Scene parser returned error: 14 '#'\n" +
                      Report(line, " Unkown term"));
        // Compares the first line after the report and leaves out those that follow it.
        EXPECT_EQ(AfterReport(run.output).substr(0, AfterReport(run.output).find('\n')), c.detail);
    }
}

TEST_F(LoaderTest, DeclareStatements) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    std::string longName(68, 'n');
    // A named string and not a temporary, because the table below keeps just the pointer from
    // c_str(), which must stay valid until the loop is done.
    const std::string longDeclare = "declare \"" + longName + "\" color 1 1 1";
    // A declaration needs a quoted name, the word `color` and three numbers. "#red" cannot stand
    // in for the third number, and a text that ends after two gives the same message. The long
    // name has 68 characters, one more than allowed.
    const Case cases[] = {
        {"declare \"warm\" vector 1 0 0", 1, " Unkown element in declaration"},
        {"declare \"warm\"\ncolor 1 0 #red", 2, " Decimal value expected"},
        {"declare warm color 1 0 0", 1, " string expected"},
        {"declare \"warm\" color 1 0", 1, " Decimal value expected"},
        {longDeclare.c_str(), 1, " color name longer than 67 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        RunResult run = Load(c.text);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(ThroughReport(run.output), "\n Parsing scene.lms" + Report(c.line, c.message));
    }
    // 67 characters fit; declared colors are not range-tested.
    Fresh();
    // The other side of the limit: exactly 67 characters. The values 7 and -1 lie outside 0 to 1
    // and are still accepted.
    RunResult run =
        Load("declare \"" + std::string(67, 'n') + "\" color 7 -1 0.5\n" + kRequiredBlocks);
    EXPECT_EQ(run.status, 0) << run.output;
}

// A color name is looked up when the light that uses it is read, so declaring "lamp" again changes
// the lights that follow and leaves the earlier one as it was. The space in "# lamp" makes no
// difference.
TEST_F(LoaderTest, LaterDeclarationHidesEarlierOne) {
    RunResult run = Load(std::string(kRequiredBlocks) +
                         "declare \"lamp\" color 1 0.5 0.5\n"
                         "light { position <1 0 0> color #lamp }\n"
                         "declare \"lamp\" color 0.5 0.5 1\n"
                         "light { position <2 0 0> color # lamp }\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // Newest first: the second lamp, then the first, then the required light.
    const Light* second = static_cast<const Light*>(scene.lights);
    const Light* first = static_cast<const Light*>(second->next);
    EXPECT_EQ(second->color().blue, 1);
    EXPECT_EQ(second->color().red, 0.5);
    EXPECT_EQ(first->color().red, 1);
    EXPECT_EQ(first->color().blue, 0.5);
    EXPECT_EQ(lexer().colors, nullptr);  // freed after the load
}

TEST_F(LoaderTest, LineNumbersRunOnAcrossIncludes) {
    // A 40-line include, then an error on the first line after it.
    std::string included;
    // Each line ends in a newline, so the file adds exactly 40 to the count.
    for (int i = 0; i < 40; ++i) included += "; line\n";
    WriteFile("forty.inc", included);
    RunResult run = Load("include \"forty.inc\" sphere { radius 0 }");
    EXPECT_EQ(run.status, -1);
    // The sphere is on the first line of scene.lms, yet the report says 41: the 40 lines of the
    // include plus one.
    EXPECT_EQ(ThroughReport(run.output), "\n Parsing scene.lms\n Parsing forty.inc" +
                                             Report(41, " sphere radius must be greater than 0"));

    // An error inside an included file counts the including file's lines
    // read before the include.
    Fresh();
    WriteFile("bad.inc", "\n[ two\nlines ]\nplane { normal <0 0 0> distance 1 }");
    run = Load("\n\ninclude\n\"bad.inc\"\n");
    EXPECT_EQ(run.status, -1);
    EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                         "\n Parsing bad.inc" + Report(7, " plane normal cannot be <0 0 0>")))
        << run.output;
}

// An included file names its own includes from the working folder too: parts/lights.inc has to
// write parts\more\deep.inc although it lies in parts itself. Backslashes are turned into '/', as
// the printed names show.
TEST_F(LoaderTest, IncludeNamesAreRelativeToTheWorkingFolder) {
    std::filesystem::create_directory("parts");
    std::filesystem::create_directory("parts/more");
    WriteFile("parts/lights.inc",
              "light { position <1 1 1> color 1 1 1 }\ninclude \"parts\\more\\deep.inc\"\n");
    WriteFile("parts/more/deep.inc", "light { position <2 2 2> color 1 1 1 }\n");
    RunResult run = Load(std::string(kRequiredBlocks) + "include \"parts\\lights.inc\"\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // The 65 characters compared end in the middle of the third path, just after "parts/more".
    EXPECT_EQ(run.output.substr(0, 65),
              "\n Parsing scene.lms\n Parsing parts/lights.inc\n Parsing parts/more")
        << run.output;
    // Three lights: the one in the required blocks and one from each included file.
    EXPECT_TRUE(EndsWith(run.output, Statistics(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3)));

    Fresh();
    run = Load("include \"parts/missing.inc\"");
    EXPECT_EQ(run.status, -1);
    // The file that could not be opened is named first, then the place of the include that asked
    // for it.
    EXPECT_EQ(run.output,
              "\n Parsing scene.lms\n Scene file: parts/missing.inc could no be opened\n"
              " in scene.lms, line 1\n");
    // A folder is no scene file: the file opener says so on the load's
    // stream, before the report.
    Fresh();
    run = Load("include \"parts\"");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output,
              "\n Parsing scene.lms\n parts is not a regular file\n\n Scene file: parts could no "
              "be opened\n in scene.lms, line 1\n");
}

TEST_F(LoaderTest, MissingSceneFileEndsTheRun) {
    // LoadFile takes a file as it is and, unlike Load, writes none first, so the name stays
    // missing. No statement asked for this file, and the message therefore gives no place.
    RunResult run = LoadFile("nowhere.lms");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "\n Scene file: nowhere.lms could no be opened\n");
}

TEST_F(LoaderTest, SelfIncludeStopsAtTheNestingLimit) {
    RunResult run = Load("\ninclude \"scene.lms\"");
    EXPECT_EQ(run.status, -1);
    // 64 files are open at the limit; every one of them had read one line.
    EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                         Report(65, " includes nested too deep (more than 64 files)")))
        << run.output.substr(run.output.size() - 200);
    // Every open level has been left again, even though the load ended in an error deep inside.
    EXPECT_EQ(loader().depth, 0);

    // Two files including each other stop the same way.
    Fresh();
    // Neither file has a newline, so the count stays at 1 however deep the includes go.
    WriteFile("b.inc", "include \"a.inc\"");
    WriteFile("a.inc", "include \"b.inc\"");
    run = LoadFile("a.inc");
    EXPECT_EQ(run.status, -1);
    EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                         Report(1, " includes nested too deep (more than 64 files)")));
}

// Files that each include the next twice double the work at every step, so
// the includes of a load are bounded in number as well as in depth.
TEST_F(LoaderTest, IncludesAreBoundedInNumber) {
    // scene.lms includes f0 once, f0 includes f1 twice, ... f4 includes f5
    // twice: 1 + 2 + 4 + 8 + 16 + 32 = 63 includes.
    for (int i = 0; i < 5; i++) {
        std::string next = "include \"f" + std::to_string(i + 1) + ".inc\"\n";
        WriteFile("f" + std::to_string(i) + ".inc", next + next);
    }
    WriteFile("f5.inc", "");
    WriteFile("scene.lms", std::string(kRequiredBlocks) + "include \"f0.inc\"\n");
    // Counts how often `part` occurs, searching again from one character after each find.
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    };

    EXPECT_EQ(scene.settings.maxIncludes, 10000);
    // Exactly the number of includes needed. scene.lms itself is opened directly and does not
    // count.
    scene.settings.maxIncludes = 63;
    RunResult run = LoadFile("scene.lms");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.status, 0);
    // f5.inc is at the end of five doublings and is therefore read 2 * 2 * 2 * 2 * 2 = 32 times.
    EXPECT_EQ(count(run.output, "\n Parsing f5.inc"), 32);

    // One fewer: the last include is refused, before its file is opened.
    Fresh();
    scene.settings.maxIncludes = 62;
    run = LoadFile("scene.lms");
    EXPECT_EQ(run.status, -1);
    // Files are read depth first, so the 63rd and last include is the 32nd of f5.inc. With a limit
    // of 62 it is refused before its "Parsing" line, and 31 remain.
    EXPECT_EQ(count(run.output, "\n Parsing f5.inc"), 31);
    std::string report = ThroughReport(run.output);
    EXPECT_TRUE(
        EndsWith(report, " -  more than 62 includes in one run (raise the limit with -inc)\n"))
        << report.substr(report.size() - 200);
    EXPECT_EQ(loader().depth, 0);
    EXPECT_EQ(AfterReport(run.output).rfind(" in f4.inc, line 2\n included from f3.inc", 0), 0u)
        << AfterReport(run.output);
}

TEST_F(LoaderTest, SurfaceCountAndBlockCounts) {
    RunResult run = Load(std::string(kRequiredBlocks) +
                         "surface { color 1 0 0 }\nsurface { color 0 1 0 }\n"
                         "light { position <5 5 5> color 2 2 2 }\n"
                         "camera { position <0 -5 0> look_at <0 0 0> }\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // Three surfaces and two lights, as the blocks in kRequiredBlocks are counted along with those
    // written here.
    EXPECT_TRUE(EndsWith(run.output, Statistics(0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2)));
    EXPECT_EQ(loader().counts.cameras, 2);
    EXPECT_EQ(loader().counts.settings, 1);
    // A second camera block is no error: both are counted, and the later one is in force.
    EXPECT_EQ(scene.camera.position.y, -5);
}

// Objects take the surface current when they are read, across includes, and
// are counted by kind.
TEST_F(LoaderTest, ObjectsTakeTheCurrentSurfaceAndAreCounted) {
    WriteFile("objects.inc",
              "sphere { center <0 0 0> radius 1 }\nsmooth_triangle { vertex <0 0 0> "
              "vertex <1 0 0> vertex <0 1 0> normal <0 0 1> normal <0 0 1> normal <0 0 1> }\n");
    // Each object must keep the surface that was current when it was read. The first sphere comes
    // before any surface block, the include falls between the first block and the second, and all
    // objects from the fourth sphere on follow the second block. Camera and settings stand last,
    // which shows that the required blocks may come anywhere in the file.
    RunResult run = Load(
        "sphere { center <0 0 0> radius 1 }\n"  // before any surface block: the defaults
        "surface { color 1 0 0 ambient 0.25 }\n"
        "sphere { center <0 0 0> radius 1 }\n"
        "include \"objects.inc\"\n"
        "surface { color 0 0 1 reflection_type \"fuzzy\" }\n"
        "sphere { center <0 0 0> radius 1 }\n"
        "plane { normal <0 0 1> distance 0 }\n"
        "cone { base <0 0 0> cap <0 0 1> base_radius 1 cap_radius 0 }\n"
        "cylinder { base <0 0 0> cap <0 0 1> radius 1 }\n"
        "disc { center <0 0 0> normal <0 0 1> radius 1 }\n"
        "ring { center <0 0 0> normal <0 0 1> internal_radius 2 external_radius 1 }\n"
        "polygon { 4 vertex <0 0 0> vertex <1 0 0> vertex <1 1 0> vertex <0 1 0> }\n"
        "triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> }\n"
        "patch { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> normal <0 0 1> normal <0 0 1> normal "
        "<0 0 1> }\n"
        "camera { position <0 -10 0> look_at <0 0 0> }\n"
        "settings { output_type \"tga\" output_name \"out\" }\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(
        run.output,
        "\n Parsing scene.lms\n Parsing objects.inc Warning: scene doesn't contain any light." +
            Statistics(4, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0));
    EXPECT_EQ(scene.primitiveCount, 13);
    // The list is newest first: walk it back to reading order.
    std::vector<const Primitive*> order;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        order.insert(order.begin(), p);
    ASSERT_EQ(order.size(), 13u);
    // The stored kind is not the word that was written: a cylinder is kept as a cone, a disc as a
    // ring and a smooth_triangle as a patch. The statistics above still count cylinders and discs
    // by themselves, so they cannot be worked out from these kinds.
    const int kinds[] = {kSphere, kSphere, kSphere, kPatch,   kSphere,   kPlane, kCone,
                         kCone,   kRing,   kRing,   kPolygon, kTriangle, kPatch};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(order[i]->type, kinds[i]) << i;
    Surface defaults = DefaultSurface();
    // Compares the raw bytes of the whole surface, so a field added to it later is covered without
    // a change here.
    EXPECT_EQ(std::memcmp(order[0]->surface, &defaults, sizeof defaults), 0);
    EXPECT_EQ(order[1]->surface->color.red, 1);
    EXPECT_EQ(order[1]->surface->ambient, 0.25);
    EXPECT_EQ(order[3]->surface->color.red, 1);  // the include inherits the current surface
    for (int i = 4; i < 13; ++i) {
        EXPECT_EQ(order[i]->surface->color.blue, 1) << i;
        // The second surface block gives no ambient value and does not inherit the 0.25 of the
        // first: each block begins from the defaults.
        EXPECT_EQ(order[i]->surface->ambient, 0) << i;
        EXPECT_EQ(order[i]->surface->reflection_type, ReflectionType::Fuzzy) << i;
    }
}

TEST_F(LoaderTest, FailedAllocationEndsTheRun) {
    // A vertex array larger than the memory the process may have.
    WriteFile("big.lms", "surface { }\npolygon { 100000000\nvertex <0 0 0> }\n");
    // The limit is given in kilobytes, about 400 MB, and holds for this shell and the program it
    // starts, not for the test process. 100,000,000 vertices of three coordinates take 1.2 GB even
    // at four bytes a coordinate.
    RunResult run = RunCommand("ulimit -v 400000; '" + ProgramPath("lumra") + "' -i big.lms", dir_);
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                         "\n Parsing big.lms" + Report(2, " memory allocation failed")))
        << run.output;
}

// Files served from memory: a load reaches every file through its opener,
// where includes and pictures are looked for included.
class MemoryFiles final : public FileOpener {
  public:
    // Contents by path. The key has to be the path as the load finally asks for it, folder
    // included, with '/'.
    std::map<std::string, std::string> files;
    // Each path asked for, in order. It is mutable because Open and ReadPicture are const and
    // still have to record their calls. The path is noted before the lookup, so requests that fail
    // are listed too.
    mutable std::vector<std::string> opened;

    std::FILE* Open(std::FILE*, const char* path) const override {
        opened.push_back(path);
        auto found = files.find(path);
        if (found == files.end()) return nullptr;
        // The load reads from a C stream, so the text is copied into a temporary file, which
        // vanishes when the stream is closed.
        std::FILE* stream = std::tmpfile();
        std::fwrite(found->second.data(), 1, found->second.size(), stream);
        // After writing, the stream stands at its end; without going back to the start a reader
        // would find an empty file.
        std::rewind(stream);
        return stream;
    }
    // Does not record the path, so looking for a file leaves no trace in `opened`, and the list
    // shows real openings alone.
    bool Exists(const char* path) const override { return files.count(path) != 0; }
    bool ReadPicture(std::FILE*, const char* path, Image& picture,
                     std::string& reason) const override {
        opened.push_back(path);
        auto found = files.find(path);
        if (found == files.end()) {
            reason = "not found";
            return false;
        }
        // The same decoder input as a picture file would give: all its bytes, header included, as
        // unsigned values.
        const auto* bytes = reinterpret_cast<const unsigned char*>(found->second.data());
        return DecodeImage(bytes, found->second.size(), picture, reason);
    }
};

TEST_F(LoaderTest, EveryFileIsOpenedThroughTheLoadsOpener) {
    MemoryFiles memory;
    memory.files["scene.lms"] = std::string(kRequiredBlocks) + "include \"parts/walls.inc\"\n";
    // The include and the texture are named without a folder, and the files exist only under
    // parts/. They are found because the load also looks beside the file that names them.
    memory.files["parts/walls.inc"] =
        "surface { texture \"brick.ppm\" }\nsphere { center <0 0 0> radius 1 }\n"
        "include \"more.inc\"\n";
    memory.files["parts/more.inc"] = "sphere { center <2 0 0> radius 1 }\n";
    // A binary picture of two pixels by one, with three bytes for each pixel after the header.
    memory.files["parts/brick.ppm"] = std::string("P6\n2 1\n255\n") + "\x10\x20\x30\x40\x50\x60";
    // Captures by reference, so the second run below sees scene.lms as changed by then.
    auto load = [&](std::FILE* out) {
        scene = LoadScene("scene.lms", InitialSettings(), out, memory);
    };
    StreamRun run = RunWithStream(load);
    ASSERT_EQ(run.status, 0) << run.Shown();
    EXPECT_EQ(run.output.rfind("\n Parsing scene.lms\n Parsing parts/walls.inc\n Parsing "
                               "parts/more.inc\n",
                               0),
              0u)
        << run.output;
    // The whole list in reading order: the texture is opened while its surface block is read,
    // before the include that follows it.
    EXPECT_EQ(memory.opened, (std::vector<std::string>{"scene.lms", "parts/walls.inc",
                                                       "parts/brick.ppm", "parts/more.inc"}));
    // The two spheres; the light from the required blocks is not counted among the primitives.
    EXPECT_EQ(scene.primitiveCount, 2);
    ASSERT_EQ(scene.storage.textures.size(), 1u);
    EXPECT_EQ(scene.storage.textures[0]->width, 2);
    // The fourth byte is the first one of the second pixel, which shows that the texels are stored
    // in the file's order.
    EXPECT_EQ(scene.storage.textures[0]->texels[3], 0x40);
    // A name the opener does not serve is reported as a missing file.
    memory.files["scene.lms"] = "include \"gone.inc\"\n";
    run = RunWithStream(load);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.Shown(),
              "\n Parsing scene.lms\n Scene file: gone.inc could no be opened\n in scene.lms, "
              "line 1\n");
}

}  // namespace
