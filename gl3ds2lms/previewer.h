// The previewer's start: options, window, model, textures, first view.
#pragma once

#include <cstdio>

// Runs gl3ds2lms, its messages and those of the window's callbacks printed on
// `out`. Returns the exit status when the program ends before the
// window's main loop: -1 after the usage text for wrong arguments or a bad
// size, 0 after help or the version, 1 without input, without a window or
// when the model or a texture cannot be loaded. Otherwise the main loop never
// returns and the quit key ends the process: with 0, or with 1 when a
// capture or an export could not be written.
int RunPreviewer(std::FILE* out, int argc, char** argv);

// Loads the model, its textures (with -x) and sets the first view and the
// clipping distances, then prints the statistics. Returns false after the
// reader's one line naming the model and the reason when it does not load.
// Prints the reading, its warnings and the statistics on `out`. Needs an
// OpenGL context when textures are loaded.
bool SetupModel(std::FILE* out);
