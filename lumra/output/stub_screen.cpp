// Placeholder until the display window lands.
#include "screen.h"

int ScreenOpen(int flag) { return flag; }
void ScreenSetPixel(int, int, int, int, int) {}
void ScreenClose() {}
