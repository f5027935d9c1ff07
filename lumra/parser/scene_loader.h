// Reading scene description files.
#pragma once

#include "lumra/scene/scene.h"

// Reads the scene file `name` and everything it includes into `scene` and
// prints the statistics. Returns 0 on success and -1 when the scene has no
// camera, settings or surface block (after printing which). A file that
// cannot be opened and every scene-language error end the run with status
// -1.
int LoadScene(Scene& scene, const char* name);
