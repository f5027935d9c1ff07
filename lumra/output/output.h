// Where the rendered rows go: an image file or the screen.
#pragma once

// Prepares the output of scene.settings.output_type for width x height
// pixels and prints where it renders.
int OpenOutput(const char* name, int width, int height);

// Stores row y (width pixels, 3 bytes each: red, green, blue). Safe to call
// from several render threads at once, each with its own rows. May reorder
// the bytes of `row`.
void WriteRow(unsigned char* row, int y);

// Writes out and closes what OpenOutput prepared.
void CloseOutput();

// Ends the output of a render stopped early, without the "Finished...." box
// of the screen: an image file stays as it was, and the rows delivered so far
// (the others black) go to NAME.partial.EXT beside it. Prints where they went.
void StopOutput();
