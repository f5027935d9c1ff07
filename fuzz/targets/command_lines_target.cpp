/*
 * Cuts the input into arguments and runs the three command-line parsers over the same list, each
 * filling its own fresh settings.
 */
#include <string>
#include <vector>

#include "3ds2lms/converter.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "gl3ds2lms/command_line.h"
#include "lumra/driver/command_line.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/settings.h"

int FuzzCommandLines(const std::uint8_t* data, std::size_t size) {
    // argv[0], then one argument per NUL- or newline-separated piece.
    std::vector<std::string> pieces{"program"};
    std::string piece;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 || data[i] == '\n') {
            // Empty pieces between separators are kept as empty arguments: "-w", two newlines and
            // "5" give "-w", "" and "5".
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += char(data[i]);
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    std::vector<const char*> argv;
    // These pointers look into the strings of `pieces`, which must not change from here on.
    for (const std::string& p : pieces) argv.push_back(p.c_str());
    argv.push_back(nullptr);
    const int argc = int(pieces.size());

    Settings settings = InitialSettings();
    try {
        // Catching the exit here lets the other two parsers still run.
        ParseCommandLine(argc, argv.data(), settings, FuzzMessages());
    } catch (const ProgramExit&) {
    }
    ConverterSettings converter;
    ParseConverterArguments(argc, argv.data(), converter);
    PreviewState preview;
    ParsePreviewerArguments(argc, argv.data(), preview);
    return 0;
}
