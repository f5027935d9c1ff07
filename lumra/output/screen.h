// Showing the picture in a window while it is rendered.
//
// A display thread owns the window "LUMRA Display" (SDL2): it creates it,
// handles its events and paints it. The render threads draw finished pixels
// into an off-screen image of the picture's size; every paint copies the
// whole image into the window, scaled to the window's current size.
// `displayLock` guards the window and the off-screen image between the
// display thread, the render threads and the main thread.
#pragma once

#include <cstdio>
#include <mutex>

extern std::recursive_mutex displayLock;

// Starts the display thread, which creates the window with a client area of
// width x height (the resolution settings) and a black off-screen image, and
// waits until the window exists. Bit 0 of `flag` asks ScreenClose to show the
// "Finished...." box. Returns `flag`. When no display can be reached or the
// window cannot be made, ends the run with status -1 and the reason
// (ExitProgram). A display lost later ends the run with a line saying so and
// status 1, and takes the box's process with it. Main thread only.
int ScreenOpen(int flag, int width, int height);

// Sets pixel (x, y) (x from the left, y from the top) of the off-screen
// image; at the last pixel of a row asks the window to repaint. Any
// render thread may call it; pixels outside the picture are ignored. Once the
// user has closed the window, pixels still go into the image, unseen.
void ScreenSetPixel(int x, int y, int red, int green, int blue);

// Repaints, shows the "Finished...." box (when asked for by ScreenOpen and
// the window is still open) and waits until the user dismisses it, then
// closes the window and ends the display thread. When the box cannot be
// shown, prints " Finished...." and SDL's reason on `messages` and waits
// until the user closes the window instead. Main thread only, after every
// render thread has ended.
void ScreenClose(std::FILE* messages);
