// Sends the rendered rows to the output chosen by the settings' output_type:
// one of the image file writers or the screen window.
#include "lumra/output/output.h"

#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "lumra/output/message_text.h"
#include "lumra/output/screen.h"
#include "lumra/scene/fatal.h"

namespace {

// Relies on the file types being consecutive numbers with the screen's outside them; -1, which
// stands for no open output, is outside as well.
bool IsFileType(int type) { return type >= kOutputTga && type <= kOutputTiff; }

}  // namespace

void Output::Open(const Settings& settings, const char* name, int width, int height) {
    const int type = settings.output_type;
    // Stays -1 until everything below has succeeded, so that WriteRow and Close do nothing after
    // an Open that failed.
    type_ = -1;
    width_ = width;
    // A fatal end (a render thread out of memory, say) removes the
    // unfinished output file.
    SetFatalExitCleanup(RemovePendingAtomicFiles);
    // Must come before OutputImageFormat, which indexes its table with the type unchecked.
    if (type != kOutputScreen && !IsFileType(type))
        ExitProgram(-1, MessageText(" Unknown output type %d.\n", type));
    if (width <= 0 || height <= 0)
        ExitProgram(-1, MessageText(" Cannot make a picture of %d x %d pixels.\n", width, height));
    char shownName[kNameBufferSize];
    if (type == kOutputScreen) {
        std::snprintf(shownName, sizeof shownName, "screen");
        ScreenOpen(1, settings.width, settings.height);
    } else {
        // A name that already ends with the extension ("-o out.png") keeps it.
        const char* written = FormatInfo(OutputImageFormat(type)).extension;
        const char* extension = HasExtension(name, written) ? "" : written;
        const std::size_t length = std::strlen(name) + std::strlen(extension);
        // Equality is refused too, because the terminating null needs the last byte: 2047
        // characters fit, 2048 do not.
        if (length >= kNameBufferSize) {
            ExitProgram(
                -1, MessageText(" Output file name is longer than %zu characters (%zu): %.60s...\n",
                                kNameBufferSize - 1, length, name));
        }
        std::memcpy(shownName, name, std::strlen(name));
        std::strcpy(shownName + std::strlen(name), extension);
        // Splits the name before its extension, whether typed or added: "out.png" has 7
        // characters, less 4 for ".png" leaves a stem of 3, which gives "out.partial.png". The
        // suffix is copied from shownName rather than from the format's entry, so it stays as it
        // was written there.
        const std::size_t stem = std::strlen(shownName) - std::strlen(written);
        std::snprintf(partialName_, sizeof partialName_, "%.*s.partial%s", static_cast<int>(stem),
                      shownName, shownName + stem);
        // Nothing is rendered for an output that cannot take the picture.
        std::string why = writer_.Open(type, shownName, width, height, settings.jpeg_quality);
        if (!why.empty()) ExitProgram(-1, why);
    }
    type_ = type;
    std::fprintf(messages_, " Rendering to: %s\n", shownName);
    std::fprintf(messages_, " Resolution:   %d x %d\n", width, height);
}

void Output::WriteRow(unsigned char* row, int y) {
    // With type_ at -1 neither branch applies and the row is dropped.
    if (type_ == kOutputScreen) {
        for (int x = 0; x < width_; ++x) {
            const unsigned char* pixel = row + 3 * x;
            ScreenSetPixel(x, y, pixel[0], pixel[1], pixel[2]);
        }
    } else if (IsFileType(type_)) {
        writer_.StoreRow(row, y);
    }
}

void Output::Close() {
    const int type = type_;
    // Cleared before the work, so a repeated Close does nothing even if the first one ended in
    // ExitProgram.
    type_ = -1;
    if (type == kOutputScreen) {
        ScreenClose(messages_);
    } else if (IsFileType(type)) {
        std::string why = writer_.Close();
        if (!why.empty()) ExitProgram(-1, why);
    }
}

void Output::Stop() {
    const int type = type_;
    type_ = -1;
    // The screen falls to the other branch, which prints a line and does not call ScreenClose.
    if (IsFileType(type)) {
        // A partial file that cannot be written is only reported, unlike a failure in Close: the
        // run is not ended from here.
        const std::string why = writer_.SavePartial(partialName_);
        if (why.empty())
            std::fprintf(messages_, "\n Stopped: the rows rendered so far are in %s\n",
                         partialName_);
        else
            std::fputs(why.c_str(), messages_);
    } else {
        std::fputs("\n Stopped before the end of the render.\n", messages_);
    }
    std::fflush(messages_);
}
