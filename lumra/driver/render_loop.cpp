// Placeholder until rendering lands.
#include "render_loop.h"

#include <cstdio>

int band_start[kMaxThreads];
int band_end[kMaxThreads];

void RenderScene() { std::printf(" Rendering is not built yet.\n"); }
void ComputeBands(int) {}
void ProgressHeader() {}
void ProgressTick(int) {}
