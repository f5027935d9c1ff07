// The six image file writers behind OpenOutput, WriteRow and CloseOutput.
//
// The writer keeps the whole picture in its frame buffer (width x height x 3
// bytes, row y at y x width x 3, cleared when allocated), because rows arrive
// from the render threads in any order; the file is written when the writer
// is closed, under a temporary name that replaces the output file only once
// complete (common/atomic_file.h). Exactly one writer is open at a time.
#pragma once

#include "common/image_formats.h"

// The picture format of output type `type` (kOutputTga ... kOutputTiff).
ImageFormat OutputImageFormat(int type);

// Checks that a file of output type `type` (kOutputTga ... kOutputTiff of
// scene.h) can hold width x height pixels, creates the temporary file and
// the frame buffer. Returns 0, or -1 after printing why nothing could be
// opened; a failed open leaves nothing behind, so later rows are ignored.
int OpenImage(int type, const char* fileName, int width, int height);

// Stores row y (red, green, blue per pixel). Called from several render
// threads at once, each with its own rows.
void StoreImageRow(const unsigned char* row, int y);

// Writes the picture, puts it in place of the output file and releases
// everything. Returns 0, or -1 after printing why the file could not be
// written completely (the output file then stays as it was).
int CloseImage();

// Gives up the picture, leaving the output file as it was, and writes the
// rows stored so far (the others black) to `fileName` in the same format.
// Returns 0, or -1 after printing why that file could not be written.
int SavePartialImage(const char* fileName);
