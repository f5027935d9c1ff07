// The row renderers run by the render threads: one band each in the exact
// engine, runs of rows handed out in the fast engine.
#pragma once

#include "lumra/scene/scene.h"

// A color component on the 0..1 scale as an 8-bit value: c * 255 truncated
// towards zero, saturated to 0..255; a non-number gives 0. Inside 0..1 this is
// exactly the truncated product.
inline unsigned char ColorByte(double c) {
    double v = c * 255.0;
    if (!(v > 0.0)) return 0;  // negatives, zero and non-numbers
    if (v >= 255.0) return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Where a row renderer gets its samples and sends its rows. The render loop
// samples through the camera (CameraSample) and hands rows to the image
// output and the progress bar; tests put their own functions here to see the
// sample positions and the delivered rows.
struct RowIo {
    // Fills `color` with the sample at image point (x, y). `ray` and `depth`
    // belong to the calling thread.
    void (*sample)(double x, double y, Ray& ray, Color& color, int& depth);
    // Takes the finished row y (3 bytes per pixel, red, green, blue).
    void (*deliver)(unsigned char* row, int y);
    // Told after each delivered row (may be null).
    void (*progress)(int y);
};

// The sample of the render: the primary ray through image point (x, y),
// traced through the camera's lens.
void CameraSample(double x, double y, Ray& ray, Color& color, int& depth);

// The row renderers over the band of rows first <= y < end, with the given io.
void RenderRowsPlain(int first, int end, const RowIo& io);
void RenderRowsQuick(int first, int end, const RowIo& io);
void RenderRowsAdaptive(int first, int end, const RowIo& io);

// Corner samples of one pixel of the adaptive renderer at the quarter-pixel
// positions (col + i/4, row + j/4), i and j from 0 to 4, as bytes with a
// present flag; with the thread's ray, color and depth counter.
struct AdaptiveCell {
    unsigned char red[5][5];  // [j][i]
    unsigned char green[5][5];
    unsigned char blue[5][5];
    unsigned char present[5][5];
    const RowIo* io;
    Ray ray;
    Color color;
    int depth;
    int samplesTaken;  // new corner samples, for tests and statistics
};

// The recursive step of the adaptive renderer for the cell of corners (i, j)
// to (i + d, j + d) of the pixel whose top-left corner is (x0, y0). Samples
// the corners that are not present yet; the result is on the byte scale
// (whole numbers from 0 to 255).
Color SubdivideSample(AdaptiveCell& cell, int i, int j, double x0, double y0, int d);
