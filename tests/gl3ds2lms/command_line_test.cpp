// Options, usage, start-up statuses and clipping distances of gl3ds2lms.

#include "gl3ds2lms/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/platform.h"
#include "support/test_support.h"

namespace {

// Checks the previewer's command line at three levels: the parser called directly, the built
// program run through a shell, and the function that picks the clipping planes. Parse puts a
// program name in front of the given arguments, because the parser expects the layout main
// receives, and returns the parser's verdict while the options land in the caller's PreviewState.
// The parser tests start each command line from a fresh state, so a value left by one case cannot
// hide a failure in the next. The program tests compare exit statuses and printed text, and take
// the display away first.
PreviewParse Parse(std::vector<const char*> args, PreviewState& state) {
    args.insert(args.begin(), "gl3ds2lms");
    return ParsePreviewerArguments(int(args.size()), args.data(), state);
}

// The platform macro has to be a string literal, since it is joined to its neighbours at compile
// time.
const char kBanner[] = "\n GL3DS2LMS v0.1 beta 3 (" LUMRA_BUILD_PLATFORM ")";

TEST(PreviewerOptions, ReadIntoTheState) {
    PreviewState state;
    // Mixes short and long spellings. The last word belongs to no option and must neither stop the
    // parse nor count as an input file.
    ASSERT_EQ(Parse({"-i", "car.3ds", "-w", "320", "--height", "200", "-o", "out", "-c", "0", "-l",
                     "-t", "-x", "-crease", "35", "ignored"},
                    state),
              PreviewParse::Run);
    EXPECT_EQ(state.inputFile, "car.3ds");
    EXPECT_EQ(state.inputCount, 1);
    EXPECT_EQ(state.windowWidth, 320);
    EXPECT_EQ(state.windowHeight, 200);
    // One -o value yields both export names: "out" becomes "out.lms" and "out.inc".
    EXPECT_EQ(state.parametersFile, "out.lms");
    EXPECT_EQ(state.objectsFile, "out.inc");
    EXPECT_EQ(state.outputName, "out");
    EXPECT_EQ(state.cameraIndex, 1);  // -c 0 is the model's second camera
    EXPECT_EQ(state.fileLights, 1);
    EXPECT_EQ(state.flatTriangles, 1);
    EXPECT_EQ(state.loadTextures, 1);
    EXPECT_EQ(state.creaseDegrees, 35);

    // An untouched state shows the values that hold when an option is not given.
    PreviewState defaults;
    EXPECT_EQ(defaults.creaseDegrees, 60);
    EXPECT_EQ(defaults.displayMode, 3);
    EXPECT_EQ(defaults.parametersFile, "model.lms");
    EXPECT_EQ(defaults.windowWidth, 800);
    EXPECT_EQ(defaults.windowHeight, 600);
}

TEST(PreviewerOptions, DisplayModesAndOverrides) {
    // Words are matched with their case: "Lines" is not "lines" and ends as 4. That also differs
    // from the default of 3, so an unknown word does not leave the mode alone.
    struct Case {
        const char* text;
        int mode;
    } cases[] = {{"points", 0}, {"lines", 3}, {"triangles", 4}, {"polygons", 4}, {"Lines", 4}};
    for (const Case& c : cases) {
        PreviewState state;
        ASSERT_EQ(Parse({"-d", c.text}, state), PreviewParse::Run);
        EXPECT_EQ(state.displayMode, c.mode) << c.text;
    }
    PreviewState state;
    // When an option is repeated, in either spelling, the last value wins, while inputCount still
    // counts both inputs.
    ASSERT_EQ(
        Parse({"--input", "a.3ds", "-i", "b.3ds", "-c", "x", "--display", "points", "-d", "lines"},
              state),
        PreviewParse::Run);
    EXPECT_EQ(state.inputFile, "b.3ds");
    EXPECT_EQ(state.inputCount, 2);
    EXPECT_EQ(state.cameraIndex, 1);  // atoi("x") + 1
    EXPECT_EQ(state.displayMode, 3);
}

// Rows to read with care: -h is the height when a value follows and help when it comes last, so
// "-h -5" is a bad height. A bare "car.3ds" parses as Run, because a missing input is reported
// later by the program. The fault text is filled for faulty options only; no arguments at all
// gives Usage with an empty text.
TEST(PreviewerOptions, ErrorsAndHelp) {
    struct Case {
        std::vector<const char*> args;
        PreviewParse result;
        const char* fault;
    } cases[] = {
        {{}, PreviewParse::Usage, ""},
        {{"-?"}, PreviewParse::Help, ""},
        {{"--help"}, PreviewParse::Help, ""},
        {{"/?"}, PreviewParse::Help, ""},
        {{"-h"}, PreviewParse::Help, ""},
        {{"-i", "a.3ds", "-h"}, PreviewParse::Help, ""},
        {{"--version"}, PreviewParse::Version, ""},
        {{"-i"}, PreviewParse::Usage, "Missing value after -i"},
        {{"-i", "a.3ds", "-w"}, PreviewParse::Usage, "Missing value after -w"},
        {{"-i", "a.3ds", "--output", ""}, PreviewParse::Usage, "Empty output name after --output"},
        {{"-I", "a.3ds"}, PreviewParse::Usage, "Unknown option: -I"},
        {{"--bogus"}, PreviewParse::Usage, "Unknown option: --bogus"},
        {{"-w", "0"}, PreviewParse::BadWidth, ""},
        {{"-w", "abc"}, PreviewParse::BadWidth, ""},
        {{"-h", "-5"}, PreviewParse::BadHeight, ""},
        {{"car.3ds"}, PreviewParse::Run, ""},
        {{"-crease", "200"}, PreviewParse::Usage, "Invalid crease angle (0 to 180 degrees): 200"},
        {{"-crease"}, PreviewParse::Usage, "Missing value after -crease"},
    };
    for (const Case& c : cases) {
        // The row is const, so a copy takes the program name. Parse is not used here because it
        // does not pass a fault string on.
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "gl3ds2lms");
        PreviewState state;
        std::string fault;
        // Taking the first element of an empty list would be undefined, so the row without
        // arguments gets its own label.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ParsePreviewerArguments(int(args.size()), args.data(), state, &fault), c.result)
            << shown;
        EXPECT_EQ(fault, c.fault) << shown;
    }
}

TEST(PreviewerProgram, StatusesBeforeAnyWindow) {
    // None of these runs opens a window, so they need no display.
    std::string program = "env -u DISPLAY " + ProgramPath("gl3ds2lms");
    RunResult usage = RunCommand(program);
    EXPECT_EQ(usage.status, 255);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the banner.
    EXPECT_EQ(usage.output.rfind(kBanner, 0), 0u) << usage.output;
    EXPECT_NE(usage.output.find(
                  "\n Usage: gl3ds2lms [options]\n\n Example: gl3ds2lms -i car.3ds -o cartest\n\n"
                  " Reads the model formats: 3ds obj ply stl gltf glb dae fbx off\n\n"
                  " Options:\n  -w/--width     integer    width of the output image\n"),
              std::string::npos);
    EXPECT_NE(usage.output.find(
                  "  -?/--help                 this help message (so does -h given last)\n"
                  "  --version                 print the version\n\n Report bugs to:         "),
              std::string::npos);

    RunResult unknown = RunCommand(program + " -i car.3ds --bogus");
    EXPECT_EQ(unknown.status, 255);
    // The fault comes before the usage text, in one piece with it.
    EXPECT_NE(unknown.output.find("\n Unknown option: --bogus\n\n Usage: gl3ds2lms"),
              std::string::npos);

    RunResult width = RunCommand(program + " -i car.3ds -w 0");
    EXPECT_EQ(width.status, 255);
    EXPECT_NE(width.output.find(" Display width must be strictly positive.\n"), std::string::npos);
    // A bad size prints its own line without the usage text, unlike an unknown option.
    EXPECT_EQ(width.output.find("Usage"), std::string::npos);

    // Here -h has a value after it, so it is read as a height of 0 and not as help.
    RunResult height = RunCommand(program + " -h 0 -i car.3ds");
    EXPECT_EQ(height.status, 255);
    EXPECT_NE(height.output.find(" Display height must be strictly positive.\n"),
              std::string::npos);

    // The options are valid but name no model, which ends with 1 where faulty options end with
    // 255.
    RunResult noInput = RunCommand(program + " car.3ds -x");
    EXPECT_EQ(noInput.status, 1);
    EXPECT_NE(noInput.output.find("\n No input file specified.\n"), std::string::npos);

    // The quotes around /? keep the shell from expanding it as a file name pattern.
    for (const char* help : {" '/?'", " -h", " --help"}) {
        RunResult r = RunCommand(program + help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_NE(r.output.find("Usage"), std::string::npos) << help;
    }
    RunResult version = RunCommand(program + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(
        version.output.find(" gl3ds2lms version 0.1 beta 3, built for " LUMRA_BUILD_PLATFORM "\n"),
        std::string::npos);

    // Without any display the window cannot open: a message and status 1.
    RunResult noDisplay = RunCommand(program + " -i car.3ds");
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_NE(noDisplay.output.find(" Unable to open the OpenGL window"), std::string::npos);
}

// The box runs from -1 to 1, so its diagonal is sqrt(12), about 3.46. Near is the eye's distance
// less the diagonal, kept within 0.01 and 10; far is the distance plus the diagonal, but at least
// 500.
TEST(PreviewerClipping, NearAndFarLimits) {
    const float boxMin[3] = {-1, -1, -1}, boxMax[3] = {1, 1, 1};
    // Eye inside the box: near raised to 0.01.
    const Vector3 inside = {0.5, 0, 0};
    ClippingPlanes planes = ComputeClipping(boxMin, boxMax, inside);
    // 0.5 - 3.46 is negative, which no perspective can use as a near plane, so the lower limit
    // applies; 0.5 + 3.46 stays under 500.
    EXPECT_EQ(planes.nearPlane, 0.01);
    EXPECT_EQ(planes.farPlane, 500);

    // A small model far away: near lowered to 10, far at least 500.
    const Vector3 far = {1000, 0, 0};
    planes = ComputeClipping(boxMin, boxMax, far);
    // 1000 - 3.46 is far above the upper limit of 10, while the far sum of about 1003.46 exceeds
    // 500 and is kept.
    EXPECT_EQ(planes.nearPlane, 10);
    EXPECT_DOUBLE_EQ(planes.farPlane, 1000 + std::sqrt(12.0));

    // In between: distance - diagonal.
    const Vector3 mid = {8, 0, 0};
    planes = ComputeClipping(boxMin, boxMax, mid);
    // 8 - 3.46 is about 4.54, inside both limits, so it is passed through.
    EXPECT_DOUBLE_EQ(planes.nearPlane, 8 - std::sqrt(12.0));

    // The eye counts in single precision.
    const float unit[3] = {0, 0, 0};
    const Vector3 eye = {0.1, 0, 0};
    planes = ComputeClipping(unit, unit, eye);
    // A box without size has a diagonal of 0, which leaves the bare distance. The exact comparison
    // tells 0.1f, about 0.1000000015, from the double 0.1.
    EXPECT_EQ(planes.nearPlane, double(0.1f));
}

}  // namespace
