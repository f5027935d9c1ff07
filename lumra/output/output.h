// Where the rendered rows go: an image file or the screen.
#pragma once

#include <cstddef>
#include <cstdio>

#include "lumra/output/image_writers.h"
#include "lumra/scene/settings.h"

// The output of one render. Opened on the main thread before the render
// threads start, fed rows by them, closed or stopped after they end.
class Output {
  public:
    // Where it says where it renders and what became of a stopped render.
    explicit Output(std::FILE* messages) : messages_(messages) {}

    // Prepares the output of settings.output_type for width x height pixels
    // and prints where it renders; the screen's window takes the settings'
    // whole picture. Ends the run with -1 (ExitProgram) when the output
    // cannot take the picture.
    void Open(const Settings& settings, const char* name, int width, int height);

    // Stores row y (width pixels, 3 bytes each: red, green, blue). Safe to
    // call from several render threads at once, each with its own rows. May
    // reorder the bytes of `row`.
    void WriteRow(unsigned char* row, int y);

    // Writes out and closes what Open prepared; a file that cannot be
    // written ends the run with -1.
    void Close();

    // Ends the output of a render stopped early, without the "Finished...."
    // box of the screen: an image file stays as it was, and the rows
    // delivered so far (the others black) go to NAME.partial.EXT beside it.
    // Prints where they went.
    void Stop();

  private:
    // The file name is formed in a buffer of this size: name and extension
    // together take at most kNameBufferSize - 1 characters.
    static constexpr std::size_t kNameBufferSize = 2048;

    std::FILE* messages_;
    // Fixed by Open before the render threads start; only read while rows
    // arrive.
    int type_ = -1;
    int width_ = 0;
    // Where the rows of a stopped render go: NAME.partial.EXT beside the output.
    char partialName_[kNameBufferSize + sizeof ".partial"] = {};
    ImageWriter writer_;
};
