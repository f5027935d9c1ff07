// The row renderers run by the render threads, one band each.
#pragma once

void RenderRowsPlain(int band);
void RenderRowsQuick(int band);
void RenderRowsAdaptive(int band);
