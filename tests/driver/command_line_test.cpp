/*
 * Checks how a command line becomes Settings, and which status and text come back when it is
 * refused, corrected or asks for help. The fixture's Parse runs ParseCommandLine with a notes
 * stream; the tests compare the status and Shown() text of the StreamRun it returns, then read the
 * fields left in the fixture's settings. Those settings carry over from one Parse to the next
 * within a test, so loops whose cases must not affect each other assign InitialSettings() first.
 * The row range test skips parsing and hands a Settings of its own to CheckRowRange.
 */
#include "lumra/driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "lumra/scene/settings.h"
#include "support/test_support.h"

namespace {

bool PrintedUsage(const StreamRun& r) {
    return r.Shown().find(" Usage: lumra [options] scenefile [...]") != std::string::npos;
}

class CommandLine : public testing::Test {
  protected:
    // Takes the arguments by value so that the program name can go in front, where argv[0]
    // belongs; cases list only what a user would type after it. The count passed on includes that
    // name.
    StreamRun Parse(std::vector<const char*> args) {
        args.insert(args.begin(), "lumra");
        return RunWithStream([&](std::FILE* notes) {
            ParseCommandLine(static_cast<int>(args.size()), args.data(), settings, notes);
        });
    }

    // googletest builds a new fixture for each test, so these defaults hold at a test's first
    // Parse only; a second Parse writes over what the first one left.
    Settings settings = InitialSettings();
};

// Only labels failures, so the space left after the last argument does no harm.
std::string Joined(const std::vector<const char*>& args) {
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    return joined;
}

TEST_F(CommandLine, UsageErrorsNameTheFaultAndEndWithMinusOne) {
    // As many characters as the constant says, so the terminating null would need one more.
    const std::string longName(kInputNameSize, 'i');
    const struct {
        std::vector<const char*> args;
        const char* reason;  // the line before the usage text; "" for none
    } cases[] = {
        {{}, ""},  // no argument
        {{"-i", "a.lms", "-x"}, "\n Unknown option: -x\n"},
        {{"-i", "a.lms", "-r", "800"}, "\n Missing value after -r\n"},
        {{"-i", "a.lms", "-aaa", "0"}, "\n Invalid anti-aliasing distance: 0\n"},
        {{"-i", "a.lms", "-aaa", "x"}, "\n Invalid anti-aliasing distance: x\n"},  // no digits: 0
        {{"-i", "a.lms", "-inc", "0"}, "\n Invalid include limit: 0\n"},
        {{"-i", "a.lms", "-o", ""}, "\n Empty output name after -o\n"},
        {{"-i", "a.lms", "-engine", "Fast"}, "\n Unknown engine (valid: exact, fast): Fast\n"},
        {{"-i", "a.lms", "--engine"}, "\n Missing value after --engine\n"},
        {{"-i", "a.lms", "--output", ""}, "\n Empty output name after --output\n"},
        {{"-i"}, "\n Missing value after -i\n"},
        {{"-t", "4"}, "\n No scene file given\n"},
        {{"-i", "a.lms", "--ouput", "x"}, "\n Unknown option: --ouput\n"},
        {{"-i", "a.lms", "-I", "b"}, "\n Unknown option: -I\n"},  // options are case-sensitive
        {{"-i", "a.lms", "-"}, "\n Unknown option: -\n"},
        {{"-i", longName.c_str()}, "\n File name too long: "},
    };
    for (const auto& c : cases) {
        StreamRun r = Parse(c.args);
        EXPECT_EQ(r.status, -1) << Joined(c.args);
        EXPECT_TRUE(PrintedUsage(r)) << Joined(c.args);
        // rfind with position 0 tries the very start only, so 0 means the text begins with the
        // reason: nothing may be printed ahead of it.
        EXPECT_EQ(r.Shown().rfind(c.reason, 0), 0u) << Joined(c.args) << r.Shown().substr(0, 60);
        // An empty reason matches the start of any text, so the check above proves nothing for
        // this case. Here the usage itself must come first.
        if (c.reason[0] == '\0') {
            EXPECT_EQ(r.Shown().rfind("\n Usage:", 0), 0u);
        }
    }
}

TEST_F(CommandLine, HelpAndVersionEndWithZero) {
    // A bare -h asks for help only when nothing follows it. Help also wins over a scene file given
    // before or after it, and over the unknown -x behind --help.
    const std::vector<std::vector<const char*>> helps = {{"-?"},
                                                         {"--help"},
                                                         {"/?", "-i", "a.lms"},
                                                         {"-h"},
                                                         {"-i", "a.lms", "-h"},
                                                         {"-i", "a.lms", "--help", "-x"}};
    for (const auto& args : helps) {
        StreamRun r = Parse(args);
        EXPECT_EQ(r.status, 0) << Joined(args);
        // Requires the usage at the very start, so help shows no error line before it.
        EXPECT_EQ(r.Shown().rfind("\n Usage: lumra [options] scenefile [...]\n", 0), 0u)
            << Joined(args);
    }
    StreamRun version = Parse({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.Shown(),
              std::string(" lumra version 0.1 beta 14, built for ") + LUMRA_BUILD_PLATFORM + "\n");
    // With a value after it, -h stays the height.
    EXPECT_EQ(Parse({"-h", "48", "a.lms"}).status, 0);
    // Status 0 cannot tell the two meanings of -h apart, since help ends with 0 too; only the
    // stored height can.
    EXPECT_EQ(settings.height, 48);
}

TEST_F(CommandLine, UsageListsEveryOption) {
    const std::string usage = Parse({"--help"}).Shown();
    // The values are samples the option accepts, as many as it takes: two for -r, none for -j. A
    // new option needs a row here to be covered.
    const struct {
        const char* shortName;
        const char* longName;
        std::vector<const char*> values;
    } options[] = {
        {"-3ds", "--3ds", {"s.txt"}},
        {"-c", "--camera", {"1"}},
        {"-i", "--input", {"a"}},
        {"-o", "--output", {"o"}},
        {"-w", "--width", {"9"}},
        {"-h", "--height", {"9"}},
        {"-r", "--resolution", {"9", "9"}},
        {"-t", "--thread", {"4"}},
        {"-pqs", "--pqsize", {"200"}},
        {"-inc", "--includes", {"20000"}},
        {"-engine", "--engine", {"fast"}},
        {"-j", "--jitter", {}},
        {"-aaa", "--aaadaptive", {"9"}},
        {"-aaq", "--aaquick", {}},
        {"-aan", "--aanone", {}},
        {"-tga", "--tga", {}},
        {"-bmp", "--bmp", {}},
        {"-ppm", "--ppm", {}},
        {"-tif", "--tiff", {}},
        {"-png", "--png", {}},
        {"-jpg", "--jpeg", {}},
        {"-screen", "--screen", {}},
        {"-?", "--help", {}},
    };
    for (const auto& o : options) {
        // Looks for a whole entry such as "  -c/--camera ": the space at the end keeps a longer
        // name from matching.
        EXPECT_NE(usage.find(std::string("  ") + o.shortName + "/" + o.longName + " "),
                  std::string::npos)
            << o.longName;
        // Parsing help would print the usage and end with 0 again, which the test before this one
        // covers.
        if (std::string(o.longName) == "--help") continue;
        for (const char* name : {o.shortName, o.longName}) {
            // "-i a" supplies the scene file, so a failure can only come from the option under
            // test. It also keeps -h a height, as "-h 9" has its value. The row for -i gives "-i a
            // -i a", which is allowed.
            std::vector<const char*> args = {"-i", "a", name};
            args.insert(args.end(), o.values.begin(), o.values.end());
            EXPECT_EQ(Parse(args).status, 0) << name;
        }
    }
    // --version has no short form, so it does not fit the table's pairs.
    EXPECT_NE(usage.find("  --version "), std::string::npos);
}

TEST_F(CommandLine, ALoneWordIsTheSceneFile) {
    EXPECT_EQ(Parse({"scene.lms"}).status, 0);
    EXPECT_STREQ(settings.input_name, "scene.lms");
    // The lone word may stand between options: 4 belongs to -t, and -png still follows the name.
    EXPECT_EQ(Parse({"-t", "4", "other.lms", "-png"}).status, 0);
    EXPECT_STREQ(settings.input_name, "other.lms");
    EXPECT_EQ(settings.threadCount, 4);
    // An option's value is never taken for the scene file.
    EXPECT_EQ(Parse({"-i", "a.lms", "-o", "b.lms"}).status, 0);
    EXPECT_STREQ(settings.input_name, "a.lms");
}

TEST_F(CommandLine, ThreadCounts) {
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when the count is unknown; 2 threads are expected then.
    // Larger machines are capped: 96 processors give 64.
    int perProcessor = processors < 1 ? 2 : std::min(processors, 64);
    const struct {
        const char* value;
        int threads;
        bool corrected;
    } cases[] = {
        {"1", 1, false},
        {"3", 3, false},
        {"16", 16, false},
        {"64", 64, false},
        {"0", perProcessor, false},
        {"65", 2, true},
        {"-1", 2, true},
        {"1000", 2, true},
    };
    for (const auto& c : cases) {
        // Without this reset the 2 left by the case "65" could pass for the result of "-1".
        settings = InitialSettings();
        StreamRun r = Parse({"-i", "a.lms", "-t", c.value});
        EXPECT_EQ(r.status, 0) << c.value;
        EXPECT_EQ(settings.threadCount, c.threads) << c.value;
        // A count of 0 asks for one thread per processor and prints nothing; a count outside 0 to
        // 64 is replaced with a note, but the status stays 0.
        EXPECT_EQ(r.Shown(),
                  c.corrected ? " Invalid number of threads: defaulting to 2 threads\n" : "")
            << c.value;
    }
}

TEST_F(CommandLine, AppliesEveryOption) {
    StreamRun r = Parse({"-i", "a.lms", "-o", "out", "-w", "64", "-h", "48", "-t", "8", "-pqs",
                         "300", "-aaq", "-j", "-c", "2", "-tif"});
    EXPECT_EQ(r.status, 0);
    // All the values are within their limits, so no correction may be printed.
    EXPECT_EQ(r.Shown(), "");
    const Settings& s = settings;
    EXPECT_STREQ(s.input_name, "a.lms");
    EXPECT_STREQ(s.output_name, "out");
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(s.threadCount, 8);
    EXPECT_EQ(s.queueSize, 300);
    EXPECT_EQ(s.aa_type, AntialiasingType::Quick);
    EXPECT_EQ(s.jitter, 1);
    // The stored index is one above the number given: -c 2 becomes 3.
    EXPECT_EQ(s.camera_index, 3);
    EXPECT_EQ(s.output_type, kOutputTiff);
    EXPECT_EQ(s.mode_3ds, 0);
}

TEST_F(CommandLine, EngineIsExactUnlessFastIsAsked) {
    EXPECT_EQ(Parse({"-i", "a.lms"}).status, 0);
    EXPECT_EQ(settings.engine, Engine::Exact);
    EXPECT_EQ(Parse({"-i", "a.lms", "-engine", "fast"}).status, 0);
    EXPECT_EQ(settings.engine, Engine::Fast);
    // The Parse before left Fast in settings, so this shows that "exact" sets the field and does
    // not just rely on the default.
    EXPECT_EQ(Parse({"-i", "a.lms", "--engine", "exact"}).status, 0);
    EXPECT_EQ(settings.engine, Engine::Exact);
    EXPECT_NE(Parse({"--help"}).Shown().find("exact engine only"), std::string::npos);
}

TEST_F(CommandLine, OutputTypes) {
    // Plain numbers instead of the kOutput constants, so renumbering the output types fails here.
    const std::vector<std::pair<const char*, int>> cases = {
        {"-tga", 0},  {"--tga", 0},  {"-bmp", 1},    {"--bmp", 1},   {"-ppm", 2},
        {"--ppm", 2}, {"-png", 3},   {"--png", 3},   {"-jpg", 4},    {"--jpeg", 4},
        {"-tif", 5},  {"--tiff", 5}, {"-screen", 6}, {"--screen", 6}};
    for (const auto& [option, type] : cases) {
        settings = InitialSettings();
        // The leading -tga sets a type first, which the option after it has to replace.
        EXPECT_EQ(Parse({"-i", "a", "-tga", option}).status, 0);
        EXPECT_EQ(settings.output_type, type) << option;
    }
}

TEST_F(CommandLine, CorrectionsArePrintedUnlessQuiet) {
    StreamRun r = Parse({"-i", "a.lms", "-t", "65", "-pqs", "100"});
    EXPECT_EQ(r.status, 0);
    // A queue size of 100 gets the note although the default is also 100: the smallest size taken
    // as given lies above it.
    EXPECT_EQ(r.Shown(),
              " Invalid number of threads: defaulting to 2 threads\n"
              "\n Defaulting priority queue size to 100\n");
    EXPECT_EQ(settings.threadCount, 2);
    EXPECT_EQ(settings.queueSize, 100);
    // The pass after loading corrects the same values without a word.
    const char* again[] = {"lumra", "-i", "a.lms", "-t", "65", "-pqs", "100"};
    // Cleared so that the values checked below must come from the quiet pass, not from the Parse
    // above.
    settings.threadCount = settings.queueSize = 0;
    // 7 counts the entries of again, program name included; the last argument, true, silences the
    // notes.
    r = RunWithStream([&](std::FILE* notes) { ParseCommandLine(7, again, settings, notes, true); });
    EXPECT_EQ(r.Shown(), "");
    EXPECT_EQ(settings.threadCount, 2);
    EXPECT_EQ(settings.queueSize, 100);
    // 101 is taken silently.
    r = Parse({"-i", "a.lms", "-pqs", "101"});
    EXPECT_EQ(r.Shown(), "");
    EXPECT_EQ(settings.queueSize, 101);
}

TEST_F(CommandLine, LaterOptionsWinAndValuesAreTakenAsGiven) {
    EXPECT_EQ(Parse({"-i", "a.lms", "-i", "b.lms", "-bmp", "-png", "-o", "-i"}).status, 0);
    EXPECT_STREQ(settings.input_name, "b.lms");
    EXPECT_EQ(settings.output_type, kOutputPng);
    EXPECT_STREQ(settings.output_name, "-i");
    // "-o -i" took "-i" as the name; the lone word is the input.
    EXPECT_EQ(Parse({"-o", "-i", "a.lms"}).status, 0);
    EXPECT_STREQ(settings.output_name, "-i");
    EXPECT_STREQ(settings.input_name, "a.lms");
    // -o takes "-i" as its value, so no scene file is left. The a.lms still in settings from the
    // Parse before does not count as one.
    EXPECT_EQ(Parse({"-o", "-i"}).status, -1);
}

TEST_F(CommandLine, ThreeDsInputAndInput) {
    EXPECT_EQ(Parse({"-3ds", "s.txt", "-i", "b.lms"}).status, 0);
    // The later -i replaces only the name, so b.lms is kept with the 3DS mode still on.
    EXPECT_EQ(settings.mode_3ds, 1);  // -i does not clear it
    EXPECT_STREQ(settings.input_name, "b.lms");
}

TEST_F(CommandLine, AdaptiveTakesAnInteger) {
    // -5 is read as the value despite its dash, and negative distances are accepted, while 0 is
    // refused in the usage errors test.
    EXPECT_EQ(Parse({"-i", "a", "-aaa", "-5"}).status, 0);
    EXPECT_EQ(settings.aa_type, AntialiasingType::Adaptive);
    EXPECT_EQ(settings.aa_distance, -5);
    EXPECT_EQ(Parse({"-i", "a", "--aaadaptive", "2.9", "-aan"}).status, 0);
    // The fraction is cut off, not rounded: 2.9 gives 2. The -aan after it changes the type and
    // leaves the distance alone.
    EXPECT_EQ(settings.aa_distance, 2);
    EXPECT_EQ(settings.aa_type, AntialiasingType::None);
}

TEST_F(CommandLine, NamesLongerThanTheirFieldAreRefused) {
    std::string longOutput(kOutputNameSize, 'o');
    // The longest name that fits: with its terminating null it fills the field exactly.
    std::string fitting(kOutputNameSize - 1, 'o');
    EXPECT_EQ(Parse({"-i", "a", "-o", longOutput.c_str()}).status, -1);
    EXPECT_EQ(Parse({"-i", "a", "-o", fitting.c_str()}).status, 0);
    std::string longInput(kInputNameSize, 'i');
    EXPECT_EQ(Parse({"-i", longInput.c_str()}).status, -1);
}

// -rows must name rows of the picture; the refusal is the whole message.
TEST_F(CommandLine, RowRangesOutsideThePictureEndTheRun) {
    // The end row is exclusive: 5 to 6 is one row, 5 to 5 is empty and refused, and 0 to 20 is the
    // whole picture of 20 rows, so 21 is one too far.
    const struct {
        int first, end;
        bool accepted;
    } cases[] = {{0, 20, true}, {5, 6, true}, {-1, 5, false}, {5, 5, false}, {0, 21, false}};
    for (const auto& c : cases) {
        Settings s = InitialSettings();
        s.height = 20;
        s.strip = 1;
        s.strip_first = c.first;
        s.strip_end = c.end;
        // CheckRowRange gets no stream, so the refusal compared below does not pass through the
        // notes.
        StreamRun r = RunWithStream([&](std::FILE*) { CheckRowRange(s); });
        EXPECT_EQ(r.status, c.accepted ? 0 : -1) << c.first << " " << c.end;
        EXPECT_EQ(r.Shown(), c.accepted ? ""
                                        : " Rows " + std::to_string(c.first) + " to " +
                                              std::to_string(c.end) +
                                              " are not a strip of the picture's 20 rows.\n");
    }
}

}  // namespace
