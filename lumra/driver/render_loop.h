// Rendering the loaded scene with the render threads.
#pragma once

#include <cstdio>
#include <string>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/constants.h"
#include "lumra/scene/scene.h"

class RenderWatch;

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
// rendering time, then closes the output. The render's messages and progress
// go to `messages`. An output that cannot be made or written ends the run
// (ExitProgram); a render thread that cannot be started ends the process
// with status 1 after telling the user.
void RenderScene(const Scene& scene, const Accelerator& accelerator, std::FILE* messages);

// The exact engine's schedule: rows start[i] <= y < end[i] belong to render
// thread i.
struct BandTable {
    int start[kMaxThreads];
    int end[kMaxThreads];
};

// The bands of n threads (1..kMaxThreads) over the rows first <= y < end;
// announces the count on `messages`.
BandTable ComputeBands(int n, int first, int end, std::FILE* messages);

// The progress of the rows first <= y < end on `messages`: marks under a
// scale, or the watch's line drawn in place.
class ProgressBar {
  public:
    ProgressBar(std::FILE* messages, int first, int end, RenderWatch& watch)
        : messages_(messages), first_(first), end_(end), watch_(watch) {}

    // Prints the scale.
    void Header() const;

    // Called after row y has been handed to the output, by any render
    // thread: prints a mark on every tenth of the rows (on every row when
    // there are fewer than ten), whole in one call so that marks of several
    // threads never mix, or counts the row for the line drawn in place.
    void Tick(int y) const;

  private:
    std::FILE* messages_;
    int first_;
    int end_;
    RenderWatch& watch_;
};
