// The row renderers run by the render threads: one band each in the exact
// engine, runs of rows handed out in the fast engine.
#pragma once

#include <cstdio>

#include "lumra/scene/scene.h"

struct Tracer;

// A color component on the 0..1 scale as an 8-bit value: c * 255 truncated
// towards zero, saturated to 0..255; a non-number gives 0. Inside 0..1 this is
// exactly the truncated product.
inline unsigned char ColorByte(double c) {
    double v = c * 255.0;
    if (!(v > 0.0)) return 0;  // negatives, zero and non-numbers
    if (v >= 255.0) return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Where a row renderer gets its samples: the render traces through the
// camera (CameraSampler); tests put their own here to see the sample
// positions.
class RowSampler {
  public:
    // Fills `color` with the sample at image point (x, y). `ray` and `depth`
    // belong to the calling thread; several threads sample at once.
    virtual void Sample(double x, double y, Ray& ray, Color& color, int& depth) const = 0;

  protected:
    ~RowSampler() = default;
};

// Where a row renderer sends its finished rows: the render hands them to the
// image output and the progress bar.
class RowSink {
  public:
    // Takes the finished row y (3 bytes per pixel, red, green, blue), which
    // it may reorder. Several threads deliver at once, each its own rows.
    virtual void Deliver(unsigned char* row, int y) = 0;

  protected:
    ~RowSink() = default;
};

// The sample of the render: the primary ray through image point (x, y),
// traced through the camera's lens.
class CameraSampler final : public RowSampler {
  public:
    explicit CameraSampler(const Tracer& tracer) : tracer_(tracer) {}
    void Sample(double x, double y, Ray& ray, Color& color, int& depth) const override;
    const Tracer& Through() const { return tracer_; }

  private:
    const Tracer& tracer_;
};

// What a row renderer works with: the rows' shape and sampling from the
// render settings, the ray each thread starts from, and where samples come
// from and rows go.
struct RowIo {
    int width;       // pixels per row, never negative
    bool jitter;     // each sample at a random point of its cell
    int aaDistance;  // the adaptive renderer subdivides where corners differ this much
    Ray start;       // the thread's ray before its first sample
    const RowSampler* sampler;
    RowSink* sink;
    std::FILE* messages;  // where a thread without memory for its rows says so
    // The tracer when the sampler is its CameraSampler, else nullptr. A row
    // of pixel centres then aims all its primary rays before it traces the
    // first: the square roots and divisions of one ray no longer wait for
    // the trace of the one before (the samples stay as they were).
    const Tracer* camera;
};

// The io of a render through the tracer's camera: its scene's settings and
// the camera's template ray.
RowIo CameraRowIo(const Tracer& tracer, const CameraSampler& sampler, RowSink& sink,
                  std::FILE* messages);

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
