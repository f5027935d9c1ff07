// Placeholder until the pixel loops land.
#include "pixel_loops.h"

void RenderRowsPlain(int) {}
void RenderRowsQuick(int) {}
void RenderRowsAdaptive(int) {}
