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
    long value = 0;
    if (*text == '\0') return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > kMaxTurntableFrames) return 0;
    }
    return int(value);
}

}  // namespace

void PrintConverterBanner() {
    std::printf("\n 3DS2LMS v0.1 beta 3 (" LUMRA_BUILD_PLATFORM
                ") - 3DS to lumra scene converter, by the lumra developers\n");
}

void PrintConverterUsage() {
    std::printf("\n Usage: 3ds2lms [options]\n\n");
    std::printf(" Example: 3ds2lms -i car.3ds -o cartest\n\n");
    std::printf(" Reads the model formats: %s\n\n", kModelFormats);
    std::printf(" Options:\n");
    std::printf("  -i/--input    string   specify the file to open\n");
    std::printf("  -o/--output   string   specify the output file (no extension)\n");
    std::printf("  -c/--camera   int      specify the initial camera to use\n");
    std::printf("  -t/--triangle          triangles as output (default is patches)\n");
    std::printf("  -crease       degrees  faces meeting at more are not smoothed (default 60)\n");
    std::printf("  -turntable    int      write int parameters files circling the model\n");
    std::printf("  -up           x|y|z    the model's up axis (default: the file's or format's)\n");
    std::printf("  -?/-h/--help           this help message\n");
    std::printf("  --version              print the version\n\n");
    std::fputs(LUMRA_CONTACT_LINES, stdout);
}

ParseResult ParseConverterArguments(int argc, const char* const* argv, ConverterSettings& settings,
                                    std::string* fault) {
    auto wrong = [fault](const char* what, const char* arg) {
        if (fault != nullptr) *fault = std::string(what) + arg;
        return ParseResult::Usage;
    };
    if (argc <= 1) return ParseResult::Usage;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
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
        bool input = is("-i", "--input"), output = is("-o", "--output"),
             camera = is("-c", "--camera");
        bool turntable = is("-turntable", "--turntable"), crease = is("-crease", "--crease");
        bool up = is("-up", "--up");
        if (!input && !output && !camera && !turntable && !crease && !up)
            return wrong("Unknown option: ", arg);
        if (i + 1 >= argc) return wrong("Missing value after ", arg);
        const char* value = argv[++i];
        if (input) {
            settings.inputFile = value;
            settings.inputCount++;
        } else if (turntable) {
            settings.turntableFrames = FrameCount(value);
            if (settings.turntableFrames == 0) {
                std::printf("\n Invalid number of turntable frames: %s (1 to %d)\n", value,
                            kMaxTurntableFrames);
                return ParseResult::Usage;
            }
        } else if (crease) {
            if (!ParseCreaseDegrees(value, &settings.creaseDegrees))
                return wrong("Invalid crease angle (0 to 180 degrees): ", value);
        } else if (up) {
            settings.upAxis = ParseUpAxis(value);
            if (settings.upAxis == 0) return wrong("The up axis must be x, y or z: ", value);
        } else if (output) {
            // An empty name would write the hidden files ".lms" and ".inc".
            if (value[0] == '\0') return wrong("Empty output name after ", arg);
            settings.parametersFile = std::string(value) + ".lms";
            settings.objectsFile = std::string(value) + ".inc";
            settings.outputName = value;
            settings.outputGiven = true;
        } else {
            settings.cameraIndex = ParseCameraOption(value);
        }
    }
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

int RunConverter(int argc, const char* const* argv) {
    ConverterSettings settings;
    PrintConverterBanner();
    std::string fault;
    switch (ParseConverterArguments(argc, argv, settings, &fault)) {
        case ParseResult::Usage:
            if (!fault.empty()) std::printf("\n %s\n", fault.c_str());
            PrintConverterUsage();
            std::fflush(stdout);
            return -1;
        case ParseResult::Help:
            PrintConverterUsage();
            std::fflush(stdout);
            return 0;
        case ParseResult::Version:
            std::printf(" 3ds2lms version 0.1 beta 3, built for " LUMRA_BUILD_PLATFORM "\n");
            std::fflush(stdout);
            return 0;
        case ParseResult::Run:
            break;
    }
    if (settings.inputCount == 0) {
        std::printf("\n No input file specified.\n");
        std::fflush(stdout);
        return 1;
    }

    WarnIfUnreadableName(settings.outputName.c_str());

    Model3ds model;
    if (!LoadModelFile(&model, settings.inputFile.c_str(), settings.flatTriangles == 0 ? 1 : 0,
                       settings.upAxis, settings.creaseDegrees)) {
        std::fflush(stdout);
        return 1;
    }
    if (!CheckModelSize(model)) {
        std::fflush(stdout);
        return 1;
    }
    ExportView view = InitialView(model, settings.cameraIndex, kConverterLensFactor);
    PrintModelFraming(model, view, settings.cameraIndex, true);
    bool parametersWritten;
    if (settings.turntableFrames > 0) {
        parametersWritten =
            WriteTurntable(model, view, settings.turntableFrames, settings.outputName,
                           settings.objectsFile.c_str(), ExportLayout::Converter);
        std::printf(" Turntable of %d frames: %s to %s\n", settings.turntableFrames,
                    (TurntableFrameName(settings.outputName, 0) + ".lms").c_str(),
                    (TurntableFrameName(settings.outputName, settings.turntableFrames - 1) + ".lms")
                        .c_str());
    } else {
        parametersWritten = WriteParametersFile(
            model, settings.parametersFile.c_str(), view, settings.objectsFile.c_str(),
            settings.outputName.c_str(), ExportLayout::Converter);
    }
    int facesWritten = WriteObjectsFile(model, settings.objectsFile.c_str(), settings.flatTriangles,
                                        ExportLayout::Converter);
    const bool objectsWritten = facesWritten >= 0;
    if (!objectsWritten) facesWritten = 0;

    std::printf("\n Scene statistics for %s\n", settings.inputFile.c_str());
    std::printf("    Number of cameras:\t\t%d\n", model.cameraCount);
    std::printf("    Number of lights:\t\t%d\n", model.lightCount);
    std::printf("    Number of materials:\t%d\n", model.materialCount);
    std::printf("    Number of objects:\t\t%d\n", model.meshCount);
    std::printf("    Number of faces:\t\t%d\n", facesWritten);
    std::fflush(stdout);
    return parametersWritten && objectsWritten ? 0 : 1;
}
