/*
 * Turns the program's arguments into a Settings record and holds the texts that go with them:
 * banner, usage and version. ParseCommandLine walks the words once, writing straight into the
 * caller's Settings; help, version requests and usage errors leave through ExitProgram, so a
 * normal return means that a scene was named. CheckRowRange is a separate, later step, because the
 * rows can only be judged against the final height.
 */
#include "lumra/driver/command_line.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/contacts.h"
#include "common/model_file.h"
#include "common/option_integer.h"
#include "common/platform.h"
#include "lumra/driver/render_loop.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/settings.h"

namespace {

constexpr char kVersion[] = "0.1 beta 14";

// A usage error: one line saying what is wrong (none when `reason` is null),
// then the usage text; the run ends with -1.
[[noreturn]] void UsageExit(const char* reason = nullptr, const char* word = "") {
    // ExitProgram receives reason and usage as one string; `word` is the offending argument,
    // appended directly, so each reason carries its own trailing separator.
    std::string text;
    if (reason != nullptr) text = std::string("\n ") + reason + word + "\n";
    ExitProgram(-1, text + UsageText());
}

// Help asked for: the usage text is the answer, not an error.
[[noreturn]] void HelpExit() { ExitProgram(0, UsageText()); }

// Copies a file name into a fixed field; a name that does not fit is a usage
// error rather than a silent truncation.
void SetName(char* field, std::size_t size, const char* value) {
    std::size_t length = std::strlen(value);
    // The terminator needs a byte too, so a length equal to the field size is already refused: a
    // 16-byte field takes at most 15 characters. The copy of length + 1 bytes below relies on
    // this.
    if (length >= size) UsageExit("File name too long: ", value);
    std::memcpy(field, value, length + 1);
}

// -t 0 asks for one thread per processor; when the processors cannot be
// counted the default of 2 stands.
int ThreadsPerProcessor() {
    // The standard library returns 0 when it cannot tell the number of processors, which the next
    // test catches.
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    if (processors < 1) return 2;
    // Per-thread tables such as the ray counter slots have kMaxThreads entries, so a larger count
    // would index past them.
    return processors > kMaxThreads ? kMaxThreads : processors;
}

// Whole words are compared, so "--width=640" matches nothing here and ends as an unknown option.
bool Is(const char* arg, const char* shortName, const char* longName) {
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

}  // namespace

void PrintBanner(std::FILE* out) {
    // The platform macro is pasted into the format string at compile time, so it must be a string
    // literal without percent signs; the version goes through %s instead.
    std::fprintf(out, "\n LUMRA v%s (" LUMRA_BUILD_PLATFORM "-multithreaded)", kVersion);
    std::fputs("\n Written by the LUMRA developers.", out);
    std::fputs("\n", out);
}

std::string UsageText() {
    static const char* const lines[] = {
        "\n Usage: lumra [options] scenefile [...]\n",
        "        lumra [options] modelfile   (renders the model to a 640x480 PNG)\n\n",
        " Example: lumra -i scene.lms\n\n",
        nullptr,  // the model formats
        " Options:\n",
        "  -3ds/--3ds         filename    read filename as 3ds input\n",
        "  -c/--camera        integer     specify which camera to use to render\n",
        "  -up/--up           x|y|z       the model's up axis (default: the file's or format's)\n",
        "  -i/--input         filename    read filename as input (a lone filename does the same)\n",
        "  -o/--output        filename    write output to 'filename' (no extension)\n",
        "  -w/--width         integer     specify with of the output image\n",
        "  -h/--height        integer     specify height of the output image\n",
        "  -r/--resolution    int int     specify width and height of the output image\n",
        "  -rows/--rows       int int     render only rows first to end-1 of the image\n",
        "  -t/--thread        int         threads to use, 1 to 64 (0: one per processor)\n",
        "  -pqs/--pqsize      integer     priority queue size of each thread (over 100;\n",
        "                                 exact engine only)\n",
        "  -engine/--engine   exact|fast  the renderer: exact (default) or fast\n",
        "  -inc/--includes    integer     most includes read in one run (default 10000)\n",
        "  -j/--jitter                    activate jittering\n",
        "  -aaa/--aaadaptive  integer     activate adaptive anti-aliasing (colour distance)\n",
        "  -aaq/--aaquick                 activate quick anti-aliasing\n",
        "  -aan/--aanone                  deactivate anti-aliasing\n",
        "  -tga/--tga                     TGA output image\n",
        "  -bmp/--bmp                     BMP output image\n",
        "  -ppm/--ppm                     PPM output image\n",
        "  -tif/--tiff                    TIFF output image\n",
        "  -png/--png                     PNG output image\n",
        "  -jpg/--jpeg                    JPEG output image\n",
        "  -screen/--screen               output to screen\n",
        "  -?/--help                      this help message (so does -h given last)\n",
        "  --version                      print the version\n\n",
        LUMRA_CONTACT_LINES,
    };
    std::string text;
    for (const char* line : lines) {
        // The null entry only marks the place of the formats line, which is joined at run time; a
        // null added anywhere else in the table would print that line again.
        if (line == nullptr)
            text += std::string(" Model files: ") + kModelFormats + "\n\n";
        else
            text += line;
    }
    return text;
}

// Words are handled from left to right and each option overwrites its setting, so the last one
// given wins and settings not mentioned keep the caller's values. `quiet` silences only the notes
// about replaced values; usage errors still end the run.
void ParseCommandLine(int argc, const char* const* argv, Settings& s, std::FILE* notes,
                      bool quiet) {
    if (argc < 2) UsageExit();
    bool inputGiven = false;
    // Options that take values consume the next arguments whatever they look
    // like: "-o -i" names the output "-i".
    int i = 1;
    // Captured by reference in `value`, so that its message names the option being handled at that
    // moment.
    const char* arg = nullptr;
    auto value = [&]() -> const char* {
        if (i + 1 >= argc) UsageExit("Missing value after ", arg);
        // Moves the loop's own index. With "-r 800 600" at positions 1 to 3, two calls return
        // positions 2 and 3, and the loop's increment then goes on at 4.
        return argv[++i];
    };
    for (; i < argc; ++i) {
        arg = argv[i];
        // "-h" is the height; given last, with no value to take, it asks for help.
        if (Is(arg, "-?", "--help") || std::strcmp(arg, "/?") == 0 ||
            (std::strcmp(arg, "-h") == 0 && i + 1 == argc)) {
            // This test must stay ahead of the height branch, which also matches "-h". An error in
            // an earlier word still wins, as that word was handled first.
            HelpExit();
        } else if (std::strcmp(arg, "--version") == 0) {
            ExitProgram(0, std::string(" lumra version ") + kVersion +
                               ", built for " LUMRA_BUILD_PLATFORM "\n");
        } else if (arg[0] != '-') {
            // A word that is no option nor an option's value is the scene file.
            SetName(s.input_name, sizeof s.input_name, arg);
            inputGiven = true;
        } else if (Is(arg, "-i", "--input")) {
            SetName(s.input_name, sizeof s.input_name, value());
            inputGiven = true;
        } else if (Is(arg, "-3ds", "--3ds")) {
            SetName(s.input_name, sizeof s.input_name, value());
            s.mode_3ds = 1;
            inputGiven = true;
        } else if (Is(arg, "-o", "--output")) {
            const char* name = value();
            // An empty name would write a hidden ".ppm" (or the like).
            if (name[0] == '\0') UsageExit("Empty output name after ", arg);
            SetName(s.output_name, sizeof s.output_name, name);
        } else if (Is(arg, "-up", "--up")) {
            const char* axis = value();
            s.up_axis = ParseUpAxis(axis);
            if (s.up_axis == 0) UsageExit("The up axis must be x, y or z: ", axis);
        } else if (Is(arg, "-c", "--camera")) {
            s.camera_index = ParseCameraOption(value());
        } else if (Is(arg, "-w", "--width")) {
            s.width = ParseInt(value());
        } else if (Is(arg, "-h", "--height")) {
            s.height = ParseInt(value());
        } else if (Is(arg, "-r", "--resolution")) {
            // Two statements fix the order, width before height; as arguments of a single call the
            // two reads could happen in either order.
            s.width = ParseInt(value());
            s.height = ParseInt(value());
        } else if (Is(arg, "-rows", "--rows")) {
            s.strip = 1;
            // Only stored here: in "-rows 0 240 -h 480" the height is not known yet.
            s.strip_first = ParseInt(value());
            s.strip_end = ParseInt(value());
        } else if (Is(arg, "-t", "--thread")) {
            s.threadCount = ParseInt(value());
            // Zero has to be replaced before the range test, which would otherwise turn it into 2
            // with a note.
            if (s.threadCount == 0) s.threadCount = ThreadsPerProcessor();
            if (s.threadCount < 1 || s.threadCount > kMaxThreads) {
                if (!quiet)
                    std::fputs(" Invalid number of threads: defaulting to 2 threads\n", notes);
                // A count out of range falls back to 2 and is not clamped, so asking for one
                // thread more than kMaxThreads also gives 2.
                s.threadCount = 2;
            }
        } else if (Is(arg, "-pqs", "--pqsize")) {
            s.queueSize = ParseInt(value());
            // A size of exactly 100 also prints the note, though it stays 100. QueuePush ends the
            // run when the count reaches the size, so such a queue holds at most 99 boxes.
            if (s.queueSize <= 100) {
                if (!quiet) std::fputs("\n Defaulting priority queue size to 100\n", notes);
                s.queueSize = 100;
            }
        } else if (Is(arg, "-engine", "--engine")) {
            const char* name = value();
            bool known = false;
            // The index of the name becomes the Engine value, so kEngineNames must follow the
            // order of the enumerators. The comma keeps both assignments under the if.
            for (int e = 0; e < 2; ++e)
                if (std::strcmp(name, kEngineNames[e]) == 0) s.engine = Engine(e), known = true;
            if (!known) UsageExit("Unknown engine (valid: exact, fast): ", name);
            // Set even when the name is the default engine's, which keeps an explicit choice apart
            // from an untouched setting.
            s.engine_named = 1;
        } else if (Is(arg, "-inc", "--includes")) {
            const char* limit = value();
            s.maxIncludes = ParseInt(limit);
            if (s.maxIncludes < 1) UsageExit("Invalid include limit: ", limit);
        } else if (Is(arg, "-aaa", "--aaadaptive")) {
            s.aa_type = AntialiasingType::Adaptive;
            // Kept in a variable for the message, since a second call of value() would consume
            // another argument.
            const char* distance = value();
            s.aa_distance = ParseInt(distance);
            if (s.aa_distance == 0) UsageExit("Invalid anti-aliasing distance: ", distance);
        } else if (Is(arg, "-aaq", "--aaquick")) {
            s.aa_type = AntialiasingType::Quick;
        } else if (Is(arg, "-aan", "--aanone")) {
            s.aa_type = AntialiasingType::None;
        } else if (Is(arg, "-j", "--jitter")) {
            s.jitter = 1;
        } else if (Is(arg, "-tga", "--tga")) {
            s.output_type = kOutputTga;
        } else if (Is(arg, "-bmp", "--bmp")) {
            s.output_type = kOutputBmp;
        } else if (Is(arg, "-ppm", "--ppm")) {
            s.output_type = kOutputPpm;
        } else if (Is(arg, "-png", "--png")) {
            s.output_type = kOutputPng;
        } else if (Is(arg, "-jpg", "--jpeg")) {
            s.output_type = kOutputJpeg;
        } else if (Is(arg, "-tif", "--tiff")) {
            s.output_type = kOutputTiff;
        } else if (Is(arg, "-screen", "--screen")) {
            s.output_type = kOutputScreen;
        } else {
            // Any unmatched word with a leading dash lands here, so a scene file named that way
            // has to be given through -i.
            UsageExit("Unknown option: ", arg);
        }
    }
    // Tested after the loop because the scene may stand anywhere among the options.
    if (!inputGiven) UsageExit("No scene file given");
}

// Call this once the height is final. Without -rows nothing is checked.
void CheckRowRange(const Settings& s) {
    if (s.strip == 0) return;
    // The end row is exclusive. For a height of 480, rows 0 to 480 are the whole picture, 240 to
    // 240 is refused as empty and 470 to 481 as too long.
    if (s.strip_first < 0 || s.strip_first >= s.strip_end || s.strip_end > s.height) {
        // The fixed text takes 51 characters and three 32-bit numbers at most 11 each, so 85 bytes
        // with the terminator fit.
        char text[96];
        std::snprintf(text, sizeof text,
                      " Rows %d to %d are not a strip of the picture's %d rows.\n", s.strip_first,
                      s.strip_end, s.height);
        ExitProgram(-1, text);
    }
}
