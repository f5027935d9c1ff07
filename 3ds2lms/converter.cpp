// The converter's command line and its run from loading to statistics.

#include "3ds2lms/converter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/contacts.h"
#include "common/crease_option.h"
#include "common/default_lights.h"
#include "common/file_names.h"
#include "common/model3ds.h"
#include "common/model_file.h"
#include "common/option_integer.h"
#include "common/platform.h"
#include "common/scene_export.h"
#include "common/turntable.h"

namespace {

// More frames than a turntable sensibly has is a typing error.
constexpr int kMaxTurntableFrames = 100000;

// The frame count of -turntable: whole digits from 1 to kMaxTurntableFrames,
// or 0 when the text is anything else.
int FrameCount(const char* text) {
    // A result of 0 means refusal, and the text "0" gives the same 0, so the caller needs only one
    // test. An empty text, a sign, a space or a decimal point is refused as well, while leading
    // zeros pass: "007" gives 7.
    long value = 0;
    if (*text == '\0') return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Testing after each digit keeps value at most ten times the limit plus 9, so a very long
        // row of digits cannot overflow. For "1000000", six digits give 100000, which passes, and
        // the seventh makes 1000000, which returns 0.
        if (value > kMaxTurntableFrames) return 0;
    }
    return int(value);
}

}  // namespace

void PrintConverterBanner(std::FILE* out) {
    std::fprintf(out, "\n 3DS2LMS v0.1 beta 3 (" LUMRA_BUILD_PLATFORM
                      ") - 3DS to lumra scene converter, by the lumra developers\n");
}

void PrintConverterUsage(std::FILE* out) {
    std::fprintf(out, "\n Usage: 3ds2lms [options]\n\n");
    std::fprintf(out, " Example: 3ds2lms -i car.3ds -o cartest\n\n");
    std::fprintf(out, " Reads the model formats: %s\n\n", kModelFormats);
    std::fprintf(out, " Options:\n");
    std::fprintf(out, "  -i/--input    string   specify the file to open\n");
    std::fprintf(out, "  -o/--output   string   specify the output file (no extension)\n");
    std::fprintf(out, "  -c/--camera   int      specify the initial camera to use\n");
    std::fprintf(out, "  -t/--triangle          triangles as output (default is patches)\n");
    std::fprintf(out,
                 "  -crease       degrees  faces meeting at more are not smoothed (default 60)\n");
    std::fprintf(out, "  -turntable    int      write int parameters files circling the model\n");
    std::fprintf(
        out, "  -up           x|y|z    the model's up axis (default: the file's or format's)\n");
    std::fprintf(out, "  -?/-h/--help           this help message\n");
    std::fprintf(out, "  --version              print the version\n\n");
    std::fputs(LUMRA_CONTACT_LINES, out);
}

// One pass from left to right: a repeated option overwrites the earlier value, and the first help,
// version or faulty argument ends the pass. Settings read before that point stay changed, so they
// are only complete when the result is Run.
ParseResult ParseConverterArguments(int argc, const char* const* argv, ConverterSettings& settings,
                                    std::string* fault) {
    auto wrong = [fault](const char* what, const char* arg) {
        if (fault != nullptr) *fault = std::string(what) + arg;
        return ParseResult::Usage;
    };
    // The fault text stays untouched here, so RunConverter prints the usage text without an error
    // line above it.
    if (argc <= 1) return ParseResult::Usage;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // This spelling has no leading dash, so it must be recognised before the next test skips
        // plain words.
        bool help = std::strcmp(arg, "/?") == 0;
        if (arg[0] != '-' && !help) continue;  // plain words are ignored
        auto is = [arg](const char* a, const char* b) {
            return std::strcmp(arg, a) == 0 || std::strcmp(arg, b) == 0;
        };
        if (help || is("-?", "--help") || std::strcmp(arg, "-h") == 0) return ParseResult::Help;
        if (std::strcmp(arg, "--version") == 0) return ParseResult::Version;
        if (is("-t", "--triangle")) {
            settings.flatTriangles = 1;
            continue;
        }
        // The option is identified before its value is looked for, so an unknown word at the end
        // of the line is reported as unknown and not as missing a value.
        bool input = is("-i", "--input"), output = is("-o", "--output"),
             camera = is("-c", "--camera");
        bool turntable = is("-turntable", "--turntable"), crease = is("-crease", "--crease");
        bool up = is("-up", "--up");
        if (!input && !output && !camera && !turntable && !crease && !up)
            return wrong("Unknown option: ", arg);
        if (i + 1 >= argc) return wrong("Missing value after ", arg);
        // The next argument is taken whatever it looks like: "-i -o" makes "-o" the input name.
        // Advancing i keeps the value from being read again as an option.
        const char* value = argv[++i];
        if (input) {
            settings.inputFile = value;
            settings.inputCount++;
        } else if (turntable) {
            settings.turntableFrames = FrameCount(value);
            if (settings.turntableFrames == 0) {
                // The range goes behind the rejected value, as in "Invalid number of turntable
                // frames: 0 (1 to 100000)".
                const std::string range = " (1 to " + std::to_string(kMaxTurntableFrames) + ")";
                return wrong("Invalid number of turntable frames: ", (value + range).c_str());
            }
        } else if (crease) {
            if (!ParseCreaseDegrees(value, &settings.creaseDegrees))
                return wrong("Invalid crease angle (0 to 180 degrees): ", value);
        } else if (up) {
            settings.upAxis = ParseUpAxis(value);
            // Zero is also the default that leaves the axis to the file or its format, so a bad
            // letter has to stop here or it would pass as if -up had not been given.
            if (settings.upAxis == 0) return wrong("The up axis must be x, y or z: ", value);
        } else if (output) {
            // An empty name would write the hidden files ".lms" and ".inc".
            if (value[0] == '\0') return wrong("Empty output name after ", arg);
            // The extensions are appended and nothing is stripped: "out/car" gives out/car.lms and
            // out/car.inc, and "car.lms" gives car.lms.lms.
            settings.parametersFile = std::string(value) + ".lms";
            settings.objectsFile = std::string(value) + ".inc";
            settings.outputName = value;
            settings.outputGiven = true;
        } else {
            settings.cameraIndex = ParseCameraOption(value);
        }
    }
    // Done after the loop so that -o wins whether it stands before or after -i. With several -i
    // options the last one names the files, and an empty base name leaves the default names in
    // place.
    if (settings.inputCount > 0 && !settings.outputGiven) {
        std::string name = BaseNameWithoutExtension(settings.inputFile);
        if (!name.empty()) {
            settings.parametersFile = name + ".lms";
            settings.objectsFile = name + ".inc";
            settings.outputName = name;
        }
    }
    return ParseResult::Run;
}

int RunConverter(std::FILE* out, int argc, const char* const* argv) {
    ConverterSettings settings;
    PrintConverterBanner(out);
    std::string fault;
    // Only Run leaves the switch and goes on to the conversion; the other results print their
    // text, flush and return.
    switch (ParseConverterArguments(argc, argv, settings, &fault)) {
        case ParseResult::Usage:
            if (!fault.empty()) std::fprintf(out, "\n %s\n", fault.c_str());
            PrintConverterUsage(out);
            std::fflush(out);
            return -1;
        case ParseResult::Help:
            PrintConverterUsage(out);
            std::fflush(out);
            return 0;
        case ParseResult::Version:
            std::fprintf(out, " 3ds2lms version 0.1 beta 3, built for " LUMRA_BUILD_PLATFORM "\n");
            std::fflush(out);
            return 0;
        case ParseResult::Run:
            break;
    }
    // Reached when there were options or plain words but no -i: "3ds2lms car.3ds" ends here,
    // because the plain word was ignored.
    if (settings.inputCount == 0) {
        std::fprintf(out, "\n No input file specified.\n");
        std::fflush(out);
        return 1;
    }

    WarnIfUnreadableName(out, settings.outputName.c_str());

    Model3ds model;
    // The flag is inverted for the loader: without -t it is 0 and 1 is passed, with -t it is 1 and
    // 0 is passed.
    if (!LoadModelFile(out, &model, settings.inputFile.c_str(), settings.flatTriangles == 0 ? 1 : 0,
                       settings.upAxis, settings.creaseDegrees)) {
        std::fflush(out);
        return 1;
    }
    if (!CheckModelSize(out, model)) {
        std::fflush(out);
        return 1;
    }
    ExportView view = InitialView(model, settings.cameraIndex, kConverterLensFactor);
    PrintModelFraming(out, model, view, settings.cameraIndex, true);
    bool parametersWritten;
    // Zero frames means -turntable was not given, since the parser refuses a count of 0.
    if (settings.turntableFrames > 0) {
        // The turntable files are all given the name of the same objects file, which is written
        // just once, after this branch.
        parametersWritten =
            WriteTurntable(out, model, view, settings.turntableFrames, settings.outputName,
                           settings.objectsFile.c_str(), ExportLayout::Converter);
        // Frames count from 0, so 36 frames are reported as frame 0 to frame 35.
        std::fprintf(
            out, " Turntable of %d frames: %s to %s\n", settings.turntableFrames,
            (TurntableFrameName(settings.outputName, 0) + ".lms").c_str(),
            (TurntableFrameName(settings.outputName, settings.turntableFrames - 1) + ".lms")
                .c_str());
    } else {
        parametersWritten = WriteParametersFile(
            out, model, settings.parametersFile.c_str(), view, settings.objectsFile.c_str(),
            settings.outputName.c_str(), ExportLayout::Converter);
    }
    // This runs even when the parameters could not be written, so the statistics still appear and
    // the failure shows only in the exit status.
    int facesWritten = WriteObjectsFile(out, model, settings.objectsFile.c_str(),
                                        settings.flatTriangles, ExportLayout::Converter);
    // A negative count signals failure, while 0 is a successful write of a model without faces.
    // The flag must be taken before the count is reset to 0 for the statistics.
    const bool objectsWritten = facesWritten >= 0;
    if (!objectsWritten) facesWritten = 0;

    std::fprintf(out, "\n Scene statistics for %s\n", settings.inputFile.c_str());
    std::fprintf(out, "    Number of cameras:\t\t%d\n", model.cameraCount);
    std::fprintf(out, "    Number of lights:\t\t%d\n", model.lightCount);
    std::fprintf(out, "    Number of materials:\t%d\n", model.materialCount);
    std::fprintf(out, "    Number of objects:\t\t%d\n", model.meshCount);
    std::fprintf(out, "    Number of faces:\t\t%d\n", facesWritten);
    std::fflush(out);
    return parametersWritten && objectsWritten ? 0 : 1;
}
