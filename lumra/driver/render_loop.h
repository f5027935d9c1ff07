// Rendering the loaded scene with the render threads.
#pragma once

#include <string>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/scene.h"

// Rows band_start[i] <= y < band_end[i] belong to render thread i.
extern int band_start[kMaxThreads];
extern int band_end[kMaxThreads];

// The rows a run renders, first <= y < end: the whole picture, or the strip
// named with -rows.
int FirstRow(const Settings& settings);
int EndRow(const Settings& settings);

// The output name of the run: the settings' name, followed for a strip by
// ".rows" and its first and end rows with at least four digits each, as in
// "name.rows0000-0120" for rows 0 to 119.
std::string RunOutputName(const Settings& settings);

// Renders the scene through the built accelerator: camera frame, the warning
// for a long render, bands, output, one render thread per band (in the fast
// engine the threads take runs of rows as they free up instead), the
// rendering time, then closes the output. A render thread that cannot be
// started ends the process with status 1 after telling the user.
void RenderScene(const Scene& scene, const Accelerator& accelerator);
// Fills the band table for n threads (1..kMaxThreads) over the rows of the
// run and announces the count.
void ComputeBands(int n);
// Prints the scale of the progress bar.
void ProgressHeader();
// Called by the row renderers after row y has been handed to the output:
// prints a mark on every tenth of the rows of the run (on every row when
// there are fewer than ten), or counts the row for the line drawn in place.
void ProgressTick(int y);
