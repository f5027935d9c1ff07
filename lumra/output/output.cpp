// Sends the rendered rows to the output chosen by scene.settings.output_type:
// one of the image file writers or the screen window.
#include "lumra/output/output.h"

#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "lumra/output/image_writers.h"
#include "lumra/output/screen.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"

namespace {

// The file name is formed in a buffer of this size: name and extension
// together take at most kNameBufferSize - 1 characters.
constexpr std::size_t kNameBufferSize = 2048;

// Fixed by OpenOutput on the main thread before the render threads start;
// only read while rows arrive.
int activeType = -1;
int activeWidth = 0;
// Where the rows of a stopped render go: NAME.partial.EXT beside the output.
char partialName[kNameBufferSize + sizeof ".partial"];

bool IsFileType(int type) { return type >= kOutputTga && type <= kOutputTiff; }

}  // namespace

int OpenOutput(const char* name, int width, int height) {
    const int type = renderScene->settings.output_type;
    activeType = -1;
    activeWidth = width;
    // A fatal end (a render thread out of memory, say) removes the
    // unfinished output file.
    SetFatalExitCleanup(RemovePendingAtomicFiles);
    if (type != kOutputScreen && !IsFileType(type)) {
        std::printf(" Unknown output type %d.\n", type);
        ExitProgram(-1);
    }
    if (width <= 0 || height <= 0) {
        std::printf(" Cannot make a picture of %d x %d pixels.\n", width, height);
        ExitProgram(-1);
    }
    char shownName[kNameBufferSize];
    if (type == kOutputScreen) {
        std::snprintf(shownName, sizeof shownName, "screen");
        ScreenOpen(1);
    } else {
        // A name that already ends with the extension ("-o out.png") keeps it.
        const char* written = FormatInfo(OutputImageFormat(type)).extension;
        const char* extension = HasExtension(name, written) ? "" : written;
        const std::size_t length = std::strlen(name) + std::strlen(extension);
        if (length >= kNameBufferSize) {
            std::printf(" Output file name is longer than %zu characters (%zu): %.60s...\n",
                        kNameBufferSize - 1, length, name);
            ExitProgram(-1);
        }
        std::memcpy(shownName, name, std::strlen(name));
        std::strcpy(shownName + std::strlen(name), extension);
        const std::size_t stem = std::strlen(shownName) - std::strlen(written);
        std::snprintf(partialName, sizeof partialName, "%.*s.partial%s", static_cast<int>(stem),
                      shownName, shownName + stem);
        // Nothing is rendered for an output that cannot take the picture.
        if (OpenImage(type, shownName, width, height) != 0) ExitProgram(-1);
    }
    activeType = type;
    std::printf(" Rendering to: %s\n", shownName);
    std::printf(" Resolution:   %d x %d\n", width, height);
    return 0;
}

void WriteRow(unsigned char* row, int y) {
    if (activeType == kOutputScreen) {
        for (int x = 0; x < activeWidth; ++x) {
            const unsigned char* pixel = row + 3 * x;
            ScreenSetPixel(x, y, pixel[0], pixel[1], pixel[2]);
        }
    } else if (IsFileType(activeType)) {
        StoreImageRow(row, y);
    }
}

void CloseOutput() {
    const int type = activeType;
    activeType = -1;
    if (type == kOutputScreen) {
        ScreenClose();
    } else if (IsFileType(type)) {
        if (CloseImage() != 0) ExitProgram(-1);
    }
}

void StopOutput() {
    const int type = activeType;
    activeType = -1;
    if (IsFileType(type)) {
        if (SavePartialImage(partialName) == 0)
            std::printf("\n Stopped: the rows rendered so far are in %s\n", partialName);
    } else {
        std::printf("\n Stopped before the end of the render.\n");
    }
    std::fflush(stdout);
}
