// Rendering the loaded scene with the render threads.
#pragma once

constexpr int kMaxThreads = 8;

// Rows band_start[i] <= y < band_end[i] belong to render thread i.
extern int band_start[kMaxThreads];
extern int band_end[kMaxThreads];

void RenderScene();
void ComputeBands(int n);
void ProgressHeader();
// Called by the row renderers after row y has been handed to the output.
void ProgressTick(int y);
