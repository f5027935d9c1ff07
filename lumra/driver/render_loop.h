// Rendering the loaded scene with the render threads.
#pragma once

#include "lumra/scene/constants.h"

// Rows band_start[i] <= y < band_end[i] belong to render thread i.
extern int band_start[kMaxThreads];
extern int band_end[kMaxThreads];

// Renders the loaded scene: bands, output, camera frame, one render thread
// per band, the rendering time, then closes the output and frees the scene
// lists. A render thread that cannot be started ends the process with
// status 1 after telling the user.
void RenderScene();
// Fills the band table for n threads (1..kMaxThreads) and announces the count.
void ComputeBands(int n);
// Prints the scale of the progress bar.
void ProgressHeader();
// Called by the row renderers after row y has been handed to the output:
// prints a mark on every tenth of the height (on every row of an image lower
// than ten rows).
void ProgressTick(int y);
