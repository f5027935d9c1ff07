// The previewer's start: options, window, model, textures, first view.
#pragma once

// Runs gl3ds2lms. Returns the exit status when the program ends before the
// window's main loop (-1 after the usage text or a bad size, 0 without input
// or when the model or a texture cannot be loaded); otherwise the main loop
// never returns and the quit key ends the process with status 1.
int RunPreviewer(int argc, char** argv);

// Loads the model, its textures (with -x) and sets the first view and the
// clipping distances, then prints the statistics. Returns false after
// printing " An error occured" when the model does not load. Needs an
// OpenGL context when textures are loaded.
bool SetupModel();
