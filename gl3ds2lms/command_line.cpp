// Options, banner, usage text, clipping distances and statistics.

#include "gl3ds2lms/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/contacts.h"
#include "common/crease_option.h"
#include "common/model_file.h"
#include "common/option_integer.h"
#include "common/platform.h"

void PrintPreviewerBanner(std::FILE* out) {
    std::fprintf(out, "\n GL3DS2LMS v0.1 beta 3 (" LUMRA_BUILD_PLATFORM
                      ") - OpenGL 3DS previewer, by the lumra developers\n");
}

// The option list is written by hand, so a change to ParsePreviewerArguments needs a matching
// change here; the model formats come from kModelFormats.
void PrintPreviewerUsage(std::FILE* out) {
    std::fprintf(out, "\n Usage: gl3ds2lms [options]\n\n");
    std::fprintf(out, " Example: gl3ds2lms -i car.3ds -o cartest\n\n");
    std::fprintf(out, " Reads the model formats: %s\n\n", kModelFormats);
    std::fprintf(out, " Options:\n");
    std::fprintf(out, "  -w/--width     integer    width of the output image\n");
    std::fprintf(out, "  -h/--height    integer    height of the output image\n");
    std::fprintf(out, "  -d/--display   string     type of display (points, lines, triangles)\n");
    std::fprintf(out, "  -o/--output    string     LUMRA file to export to (no extension)\n");
    std::fprintf(out, "  -c/--camera    int        the initial camera to use\n");
    std::fprintf(out, "  -i/--input     string     file to open\n");
    std::fprintf(out, "  -l/--light                load lights in OpenGL (experimental)\n");
    std::fprintf(out, "  -t/--triangle             triangles as input (default is patches)\n");
    std::fprintf(
        out, "  -up           x|y|z       the model's up axis (default: the file's or format's)\n");
    std::fprintf(out, "  -x/--texture              load textures in OpenGL (experimental)\n");
    std::fprintf(
        out, "  -crease     degrees       faces meeting at more are not smoothed (default 60)\n");
    std::fprintf(out, "  -?/--help                 this help message (so does -h given last)\n");
    std::fprintf(out, "  --version                 print the version\n\n");
    std::fputs(LUMRA_CONTACT_LINES, out);
}

// Walks the arguments from left to right and stores each value at once, so a later option
// overrides an earlier one and a failed parse keeps what was stored before it. The first fault,
// help or version request ends the walk. `fault` may be null; it is left untouched by BadWidth,
// BadHeight and an empty command line.
PreviewParse ParsePreviewerArguments(int argc, const char* const* argv, PreviewState& state,
                                     std::string* fault) {
    auto wrong = [fault](const char* what, const char* arg) {
        if (fault != nullptr) *fault = std::string(what) + arg;
        return PreviewParse::Usage;
    };
    if (argc <= 1) return PreviewParse::Usage;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // "/?" has no leading dash, so it needs its own flag to get past the plain-word test.
        bool help = std::strcmp(arg, "/?") == 0;
        if (arg[0] != '-' && !help) continue;  // plain words are ignored
        auto is = [arg](const char* a, const char* b) {
            return std::strcmp(arg, a) == 0 || std::strcmp(arg, b) == 0;
        };
        // "-h" is the height; given last, with no value to take, it asks for help.
        if (help || is("-?", "--help") || (std::strcmp(arg, "-h") == 0 && i + 1 == argc)) {
            return PreviewParse::Help;
        }
        if (std::strcmp(arg, "--version") == 0) return PreviewParse::Version;
        if (is("-l", "--light")) {
            state.fileLights = 1;
            continue;
        }
        if (is("-t", "--triangle")) {
            state.flatTriangles = 1;
            continue;
        }
        if (is("-x", "--texture")) {
            state.loadTextures = 1;
            continue;
        }
        bool width = is("-w", "--width"), height = is("-h", "--height");
        bool display = is("-d", "--display"), output = is("-o", "--output");
        bool camera = is("-c", "--camera"), input = is("-i", "--input");
        bool crease = is("-crease", "--crease"), up = is("-up", "--up");
        // Names are checked before the value is looked for, so an unknown option in last place is
        // reported as unknown, not as missing its value.
        if (!width && !height && !display && !output && !camera && !input && !crease && !up)
            return wrong("Unknown option: ", arg);
        if (i + 1 >= argc) return wrong("Missing value after ", arg);
        // The next argument is taken whatever it looks like: "-o -l" names the output "-l" and
        // does not turn the lights on.
        const char* value = argv[++i];
        if (width) {
            state.windowWidth = ParseInt(value);
            if (state.windowWidth <= 0) return PreviewParse::BadWidth;
        } else if (height) {
            state.windowHeight = ParseInt(value);
            if (state.windowHeight <= 0) return PreviewParse::BadHeight;
        } else if (display) {
            // A word other than "points" and "lines" selects mode 4 without a fault.
            if (std::strcmp(value, "points") == 0)
                state.displayMode = 0;
            else if (std::strcmp(value, "lines") == 0)
                state.displayMode = 3;
            else
                state.displayMode = 4;
        } else if (output) {
            // An empty name would write the hidden files ".lms" and ".inc".
            if (value[0] == '\0') return wrong("Empty output name after ", arg);
            // "-o cartest" gives cartest.lms, cartest.inc and the output name cartest.
            state.parametersFile = std::string(value) + ".lms";
            state.objectsFile = std::string(value) + ".inc";
            state.outputName = value;
        } else if (crease) {
            if (!ParseCreaseDegrees(value, &state.creaseDegrees))
                return wrong("Invalid crease angle (0 to 180 degrees): ", value);
        } else if (camera) {
            state.cameraIndex = ParseCameraOption(value);
        } else if (up) {
            // 0 marks a word that is no axis; it is already stored in `state` when the fault
            // returns.
            state.upAxis = ParseUpAxis(value);
            if (state.upAxis == 0) return wrong("The up axis must be x, y or z: ", value);
        } else {
            // The last input name wins, while inputCount grows with each one given.
            state.inputFile = value;
            state.inputCount++;
        }
    }
    return PreviewParse::Run;
}

// Places the planes one box diagonal before and behind the box's centre, measured from the eye. No
// corner is farther than half a diagonal from the centre, so an eye looking at the centre has the
// whole box between them. For a box from (0, 0, 0) to (2, 2, 1) and an eye at (1, 1, 8.5), the
// diagonal is 3 and the distance 8, giving 5 and 11; the far plane is then raised to 500.
ClippingPlanes ComputeClipping(const float boxMin[3], const float boxMax[3], const Vector3& eye) {
    const Vector3 low = VectorOf(boxMin), high = VectorOf(boxMax);
    // The eye is rounded to single precision, the precision of the box corners, before the
    // distance is taken.
    const Vector3 eyeAsFloats = {double(float(eye.x)), double(float(eye.y)), double(float(eye.z))};
    double diagonal = Length(Sub(high, low));
    double distance = Length(Sub(Scale(0.5, Add(low, high)), eyeAsFloats));
    ClippingPlanes planes;
    planes.nearPlane = distance - diagonal;
    // An eye in or near the box makes the difference zero or negative, as 0 - 3 = -3 at the centre
    // of that box, and a perspective view needs a near plane above zero. The upper limit of 10
    // moves the plane towards the eye, so it cuts nothing more away.
    if (planes.nearPlane < 0.01)
        planes.nearPlane = 0.01;
    else if (planes.nearPlane > 10)
        planes.nearPlane = 10;
    planes.farPlane = distance + diagonal;
    if (planes.farPlane < 500) planes.farPlane = 500;
    return planes;
}

// The counts are read from `state.model` as they stand, so they describe the input file only once
// it has been loaded.
void PrintPreviewStatistics(std::FILE* out, const PreviewState& state) {
    std::fprintf(out, "\n Scene statistics for %s\n", state.inputFile.c_str());
    std::fprintf(out, "    Number of cameras:\t\t%d\n", state.model.cameraCount);
    std::fprintf(out, "    Number of lights:\t\t%d\n", state.model.lightCount);
    std::fprintf(out, "    Number of materials:\t%d\n", state.model.materialCount);
    std::fprintf(out, "    Number of objects:\t\t%d\n", state.model.meshCount);
}
