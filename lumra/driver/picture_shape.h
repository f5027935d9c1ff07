// The camera's ratio and the shape of the picture it renders.
#pragma once

#include <cstdio>

#include "lumra/scene/scene.h"

// Once the command line has set the final resolution: a ratio the scene did
// not give follows the picture's shape (FitRatio); a ratio it gave is kept,
// with one warning when it leaves the pixels more than 5 % out of square.
// With -rows the shape is the whole picture's, not the strip's. The warning
// goes to `out`.
void FitCameraToPicture(Scene& scene, std::FILE* out);
