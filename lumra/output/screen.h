// Showing the picture in a window while it is rendered.
#pragma once

// Starts the display thread, which creates the window "LUMRA Display" with a
// client area of width x height (the resolution settings), and waits until
// the window exists. Bit 0 of `flag` asks ScreenClose to show the
// "Finished...." box. Returns `flag`.
int ScreenOpen(int flag);

// Sets pixel (x, y) (y = 0 at the top) of the window's picture; asks for a
// repaint at the first pixel of each row. Any render thread may call it.
void ScreenSetPixel(int x, int y, int red, int green, int blue);

// Repaints, shows the "Finished...." box when asked for, closes the window
// and ends the display thread. Called once, after all render threads ended.
void ScreenClose();
