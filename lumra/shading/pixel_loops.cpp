#include "lumra/shading/pixel_loops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/shading/camera.h"
#include "lumra/shading/trace.h"
#include "lumra/shading/tracer.h"

void CameraSampler::Sample(double x, double y, Ray& ray, Color& color, int& depth) const {
    PrimaryRay(tracer_, x, y, ray);
    SampleCamera(tracer_, ray, color, depth);
}

RowIo CameraRowIo(const Tracer& tracer, const CameraSampler& sampler, RowSink& sink,
                  std::FILE* messages) {
    const Settings& settings = tracer.scene.settings;
    return {settings.width > 0 ? settings.width : 0,
            settings.jitter == 1,
            settings.aa_distance,
            tracer.camera.templateRay,
            &sampler,
            &sink,
            messages,
            &sampler.Through()};
}

namespace {

// Uniform in 0..1 from the calling thread's generator.
double Random01() { return NextRandom() / 32767.0; }

// A thread that cannot get its buffers renders nothing; the other bands go on.
void ReportNoMemory(const RowIo& io) { std::fputs("Memory alloction failed.\n", io.messages); }

inline void StoreBytes(unsigned char* to, const Color& c) {
    to[0] = ColorByte(c.red);
    to[1] = ColorByte(c.green);
    to[2] = ColorByte(c.blue);
}

// The pixel centres of a pinhole camera's row, whose primary rays `aims`
// holds: the accelerator traces them in groups (NearestBatch), which it may
// walk together, and each is shaded as TraceRay shades it.
void TraceRowAimed(unsigned char* bytes, int count, int y, const Tracer& tracer,
                   const Vector3* aims, Ray& ray, Color& color, int& depth) {
    constexpr int kGroup = Accelerator::kBatchRays;
    Ray rays[kGroup];
    FaceHit hits[kGroup];
    int found[kGroup];
    HitBatch batch;
    // The hits' shadow rays are gathered where the accelerator traces them
    // together.
    const bool shadows = tracer.accelerator.BatchesAny();
    for (int first = 0; first < count && !StopRequested(); first += kGroup) {
        const int n = count - first < kGroup ? count - first : kGroup;
        for (int k = 0; k < n; ++k) rays[k] = {ray.origin, aims[first + k]};
        tracer.accelerator.NearestBatch(rays, n, kMissDistance, hits, found, nullptr);
        if (shadows) PrepareBatch(tracer, rays, n, found, hits, batch);
        for (int k = 0; k < n && !StopRequested(); ++k) {
            KeyRandom(first + k, y, 1);
            ray.direction = aims[first + k];
            if (shadows) {
                ShadeBatched(tracer, ray, found[k], hits[k], batch, k, color, depth);
            } else {
                ShadeTraced(tracer, ray, found[k], hits[k], color, depth);
            }
            StoreBytes(bytes + 3 * (first + k), color);
        }
    }
}

// One sample per pixel centre (or a jittered point of the pixel) for the
// pixels 0..count-1 of row y, stored as bytes. Each sample is keyed by its
// point, so a point sampled again (the row above a band or run) draws the
// same numbers in the fast engine. `aims` (room for count directions, or
// nullptr) takes the row's primary rays aimed ahead (RowIo::camera).
void SampleRow(unsigned char* bytes, int count, int y, const RowIo& io, Ray& ray, Color& color,
               int& depth, Vector3* aims) {
    const bool jitter = io.jitter;
    if (aims != nullptr && !jitter && io.camera != nullptr) {
        const Tracer& tracer = *io.camera;
        PrimaryRow(tracer, y + 0.5, count, aims);
        if (PinholeCamera(tracer) && depth <= kMaxTraceDepth) {
            TraceRowAimed(bytes, count, y, tracer, aims, ray, color, depth);
            return;
        }
        for (int j = 0; j < count && !StopRequested(); ++j) {
            KeyRandom(j, y, 1);
            ray.direction = aims[j];
            SampleCamera(tracer, ray, color, depth);
            StoreBytes(bytes + 3 * j, color);
        }
        return;
    }
    for (int j = 0; j < count && !StopRequested(); ++j) {
        KeyRandom(j, y, 1);
        double sx = j + 0.5, sy = y + 0.5;
        if (jitter) {
            double r1 = Random01();  // vertical
            double r2 = Random01();  // horizontal
            sx = j + r2;
            sy = y + r1;
        }
        io.sampler->Sample(sx, sy, ray, color, depth);
        StoreBytes(bytes + 3 * j, color);
    }
}

}  // namespace

void RenderRowsPlain(int first, int end, const RowIo& io) {
    const int width = io.width;
    auto* row = static_cast<unsigned char*>(std::calloc(3 * (static_cast<size_t>(width) + 1), 1));
    if (row == nullptr) {
        ReportNoMemory(io);
        return;
    }
    // Without room to aim ahead the rows are sampled one point at a time.
    auto* aims =
        static_cast<Vector3*>(std::malloc(sizeof(Vector3) * (static_cast<size_t>(width) + 1)));
    Ray ray = io.start;
    Color color{0, 0, 0};
    int depth = 0;
    for (int y = first; y < end; ++y) {
        SampleRow(row, width, y, io, ray, color, depth, aims);
        if (StopRequested()) break;
        io.sink->Deliver(row, y);
    }
    std::free(aims);
    std::free(row);
}

// Each output pixel (col, y) is the mean of the four samples around its
// top-right corner point (col + 1, y): two from the sample row of y - 1 and
// two from that of y. The first row of a band takes its upper samples from one
// extra sample row half a pixel above the band, exactly where the band above
// samples its last row, so every row is delivered and (without jitter) the
// image does not depend on how the rows are split into bands.
void RenderRowsQuick(int first, int end, const RowIo& io) {
    const int width = io.width;
    const size_t size = 3 * (static_cast<size_t>(width) + 1);
    auto* previous = static_cast<unsigned char*>(std::calloc(size, 1));
    auto* current = static_cast<unsigned char*>(std::calloc(size, 1));
    auto* output = static_cast<unsigned char*>(std::calloc(size, 1));
    if (previous == nullptr || current == nullptr || output == nullptr) {
        ReportNoMemory(io);
        std::free(previous);
        std::free(current);
        std::free(output);
        return;
    }
    auto* aims =
        static_cast<Vector3*>(std::malloc(sizeof(Vector3) * (static_cast<size_t>(width) + 1)));
    Ray ray = io.start;
    Color color{0, 0, 0};
    int depth = 0;
    if (first < end) SampleRow(previous, width + 1, first - 1, io, ray, color, depth, aims);
    for (int y = first; y < end; ++y) {
        // width + 1 samples: the last lies half a pixel beyond the right edge.
        SampleRow(current, width + 1, y, io, ray, color, depth, aims);
        for (int k = 0; k < 3 * width; ++k) {
            int sum = previous[k] + previous[k + 3] + current[k] + current[k + 3];
            output[k] = static_cast<unsigned char>(sum / 4);
        }
        if (StopRequested()) break;
        io.sink->Deliver(output, y);
        std::swap(previous, current);
    }
    std::free(aims);
    std::free(previous);
    std::free(current);
    std::free(output);
}

Color SubdivideSample(AdaptiveCell& cell, int i, int j, double x0, double y0, int d) {
    const int corners[4][2] = {{i, j}, {i + d, j}, {i, j + d}, {i + d, j + d}};
    int sum[3] = {0, 0, 0};
    for (const auto& corner : corners) {
        const int ci = corner[0], cj = corner[1];
        if (!cell.present[cj][ci]) {
            // Keyed by the corner's point on the quarter-pixel grid: a corner
            // sampled again (top of a band or run) draws what it drew before.
            KeyRandom(4 * static_cast<int>(x0) + ci, 4 * static_cast<int>(y0) + cj, 4);
            double sx = x0 + ci / 4.0, sy = y0 + cj / 4.0;
            if (cell.io->jitter) {
                double r1 = Random01();  // vertical
                double r2 = Random01();  // horizontal
                sx = x0 + ci / 4.0 + r2 / 4 - 0.125;
                sy = y0 + cj / 4.0 + r1 / 4 - 0.125;
            }
            cell.io->sampler->Sample(sx, sy, cell.ray, cell.color, cell.depth);
            cell.red[cj][ci] = ColorByte(cell.color.red);
            cell.green[cj][ci] = ColorByte(cell.color.green);
            cell.blue[cj][ci] = ColorByte(cell.color.blue);
            cell.present[cj][ci] = 1;
            ++cell.samplesTaken;
        }
        sum[0] += cell.red[cj][ci];
        sum[1] += cell.green[cj][ci];
        sum[2] += cell.blue[cj][ci];
    }
    const int mean[3] = {sum[0] / 4, sum[1] / 4, sum[2] / 4};
    auto asColor = [](const int* v) {
        return Color{static_cast<double>(v[0]), static_cast<double>(v[1]),
                     static_cast<double>(v[2])};
    };
    if (d == 1) return asColor(mean);

    const int limit = cell.io->aaDistance;
    bool differs = false;
    for (const auto& corner : corners) {
        const int ci = corner[0], cj = corner[1];
        const int bytes[3] = {cell.red[cj][ci], cell.green[cj][ci], cell.blue[cj][ci]};
        for (int c = 0; c < 3; ++c) {
            int difference = mean[c] - bytes[c];
            if (difference < 0) difference = -difference;
            if (difference >= limit) differs = true;
        }
    }
    if (!differs) return asColor(mean);

    const int h = d / 2;
    const int cells[4][2] = {{i, j}, {i + h, j}, {i, j + h}, {i + h, j + h}};
    int total[3] = {0, 0, 0};
    for (const auto& sub : cells) {
        Color part = SubdivideSample(cell, sub[0], sub[1], x0, y0, h);
        total[0] += static_cast<int>(part.red);
        total[1] += static_cast<int>(part.green);
        total[2] += static_cast<int>(part.blue);
    }
    const int result[3] = {total[0] / 4, total[1] / 4, total[2] / 4};
    return asColor(result);
}

// Samples the 5 x 5 quarter-pixel corners of each pixel only where they are
// needed and never twice: the right column of a pixel becomes the left
// column of the next, and the bottom row of corners of an image row is kept
// in the edge buffers for the row below.
void RenderRowsAdaptive(int first, int end, const RowIo& io) {
    const int width = io.width;
    const size_t edgeSize = 4 * static_cast<size_t>(width) + 1;
    auto* output =
        static_cast<unsigned char*>(std::calloc(3 * (static_cast<size_t>(width) + 1), 1));
    auto* edge = static_cast<unsigned char*>(std::calloc(4 * edgeSize, 1));
    auto* cell = static_cast<AdaptiveCell*>(std::calloc(1, sizeof(AdaptiveCell)));
    if (output == nullptr || edge == nullptr || cell == nullptr) {
        ReportNoMemory(io);
        std::free(output);
        std::free(edge);
        std::free(cell);
        return;
    }
    unsigned char* edgeRed = edge;
    unsigned char* edgeGreen = edge + edgeSize;
    unsigned char* edgeBlue = edge + 2 * edgeSize;
    unsigned char* edgePresent = edge + 3 * edgeSize;
    cell->io = &io;
    cell->ray = io.start;
    cell->depth = 0;

    for (int y = first; y < end; ++y) {
        for (int j = 0; j <= 4; ++j) cell->present[j][0] = 0;
        for (int col = 0; col < width && !StopRequested(); ++col) {
            const int base = 4 * col;
            for (int i = 1; i <= 4; ++i) {
                cell->present[0][i] = edgePresent[base + i];
                if (cell->present[0][i]) {
                    cell->red[0][i] = edgeRed[base + i];
                    cell->green[0][i] = edgeGreen[base + i];
                    cell->blue[0][i] = edgeBlue[base + i];
                }
            }
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 4; ++i) cell->present[j][i] = 0;

            Color c = SubdivideSample(*cell, 0, 0, col, y, 4);
            output[3 * col] = static_cast<unsigned char>(static_cast<int>(c.red));
            output[3 * col + 1] = static_cast<unsigned char>(static_cast<int>(c.green));
            output[3 * col + 2] = static_cast<unsigned char>(static_cast<int>(c.blue));

            for (int i = 0; i <= 4; ++i) {
                edgePresent[base + i] = cell->present[4][i];
                if (cell->present[4][i]) {
                    edgeRed[base + i] = cell->red[4][i];
                    edgeGreen[base + i] = cell->green[4][i];
                    edgeBlue[base + i] = cell->blue[4][i];
                }
            }
            for (int j = 0; j <= 4; ++j) {
                cell->present[j][0] = cell->present[j][4];
                if (cell->present[j][4]) {
                    cell->red[j][0] = cell->red[j][4];
                    cell->green[j][0] = cell->green[j][4];
                    cell->blue[j][0] = cell->blue[j][4];
                }
            }
        }
        if (StopRequested()) break;
        io.sink->Deliver(output, y);
    }
    std::free(output);
    std::free(edge);
    std::free(cell);
}
