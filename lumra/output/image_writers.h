// The six image file writers behind OpenOutput, WriteRow and CloseOutput.
//
// Each writer keeps the whole picture in its frame buffer (width x height x 3
// bytes, row y at y x width x 3, cleared when allocated), because rows arrive
// from the render threads in any order; the pixel data is written when the
// writer is closed. Exactly one writer is open at a time.
#pragma once

struct ImageWriter {
    // Creates the file (and the library's state) and the frame buffer.
    // Returns 0, or -1 after printing why nothing could be opened; a failed
    // open leaves nothing behind, so later rows are ignored.
    int (*open)(const char* fileName, int width, int height);
    // Stores row y (red, green, blue per pixel); may reorder the row's bytes.
    // Called from several render threads at once, each with its own rows.
    void (*row)(unsigned char* row, int y);
    // Writes the picture and releases everything. Returns 0, or -1 after
    // printing why the file could not be written completely.
    int (*close)();
};

// The writer of a file output type (kOutputTga ... kOutputTiff of scene.h).
const ImageWriter& FileWriterFor(int outputType);
