// Rendering a 3DS model through a 3DS settings file.
#pragma once

// Reads the 3DS settings file `name`, loads the model it names and builds the
// scene from it. Returns 0 on success, -1 on failure.
int Load3dsScene(const char* name);
