#include "lumra/driver/ray_estimate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

#include "lumra/accel/priority_queue.h"
#include "lumra/accel/ray_count.h"
#include "lumra/driver/render_loop.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/camera.h"
#include "lumra/shading/pixel_loops.h"
#include "lumra/shading/trace.h"
#include "lumra/shading/tracer.h"

namespace {

// The pilot gives up on its remaining rows after this long and extrapolates.
constexpr auto kPilotBudget = std::chrono::milliseconds(1500);
constexpr int kMinPilotPixels = 64;
constexpr double kPilotPixelRays = 1e7;

// Rays traced so far by the calling thread.
std::uint64_t ThreadRays() { return threadRayCounter->rays.load(std::memory_order_relaxed); }

// Lens rays a primary sample costs instead of one.
double LensFactor(const Camera& camera) {
    return camera.aperture > 0 && camera.camera_samples > 1 ? camera.camera_samples : 1;
}

// The pilot's sample: the primary ray through the pinhole, whose rays stand
// for those of each lens sample.
void PilotSample(const Tracer& tracer, double x, double y, Ray& ray, Color& color, int& depth) {
    PrimaryRay(tracer, x, y, ray);
    TraceRay(tracer, ray, color, depth);
}

// The pilot's sampler of one adaptive pixel: counts the rays of each corner
// sample by its quarter-pixel position. One per pilot thread.
class CornerCounter final : public RowSampler {
  public:
    CornerCounter(const Tracer& tracer, int col, int row) : tracer_(tracer), x0_(col), y0_(row) {}

    void Sample(double x, double y, Ray& ray, Color& color, int& depth) const override {
        const std::uint64_t before = ThreadRays();
        PilotSample(tracer_, x, y, ray, color, depth);
        const int i = std::clamp(static_cast<int>(std::floor((x - x0_) * 4 + 0.5)), 0, 4);
        const int j = std::clamp(static_cast<int>(std::floor((y - y0_) * 4 + 0.5)), 0, 4);
        rays_[j][i] += double(ThreadRays() - before);
    }

    double Rays(int i, int j) const { return rays_[j][i]; }

  private:
    const Tracer& tracer_;
    double x0_, y0_;
    mutable double rays_[5][5] = {};
};

// Rays the render spends on pixel (col, row), lens samples excepted.
double PixelRays(const Tracer& tracer, int col, int row) {
    Ray ray = tracer.camera.templateRay;
    Color color{0, 0, 0};
    int depth = 0;
    const Settings& settings = tracer.scene.settings;
    if (settings.aa_type != AntialiasingType::Adaptive) {
        const std::uint64_t before = ThreadRays();
        PilotSample(tracer, col + 0.5, row + 0.5, ray, color, depth);
        return double(ThreadRays() - before);
    }
    // Adaptive: the pixel subdivided alone. In the render a corner on the
    // pixel's edge is shared with one neighbour and a corner of the pixel
    // with three, so each is counted for its share. Nothing is delivered.
    const CornerCounter counter(tracer, col, row);
    RowIo io{};
    io.jitter = settings.jitter == 1;
    io.aaDistance = settings.aa_distance;
    io.sampler = &counter;
    AdaptiveCell cell{};
    cell.io = &io;
    cell.ray = ray;
    SubdivideSample(cell, 0, 0, col, row, 4);
    double rays = 0;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
            const double share = (i == 0 || i == 4 ? 0.5 : 1) * (j == 0 || j == 4 ? 0.5 : 1);
            rays += share * counter.Rays(i, j);
        }
    return rays;
}

// Visits the pilot rows from coarse to fine (bit-reversed order), so that a
// pilot stopped early has still seen the whole picture.
std::vector<int> CoarseToFine(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    std::vector<int> order;
    for (int k = 0; k < (1 << bits); ++k) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            if (k & (1 << b)) reversed |= 1 << (bits - 1 - b);
        if (reversed < count) order.push_back(reversed);
    }
    return order;
}

}  // namespace

double RayBound(const Scene& scene) {
    const Settings& settings = scene.settings;
    const double width = std::max(settings.width, 0);
    const double rows = std::max(EndRow(settings) - FirstRow(settings), 0);
    double samples = width * rows;
    if (settings.aa_type == AntialiasingType::Quick) {
        // One sample more per row, one row more per band.
        samples = (width + 1) * (rows + std::max(settings.threadCount, 1));
    } else if (settings.aa_type == AntialiasingType::Adaptive) {
        // Every quarter-pixel corner.
        samples = (4 * width + 1) * (4 * rows + 1);
    }
    samples *= LensFactor(scene.camera);
    double branching = 0;
    auto branch = [&branching](const Surface* surface) {
        if (surface == nullptr) return;
        const Surface& s = *surface;
        double rays = 0;
        if (s.reflection > 0)
            rays +=
                s.reflection_type == ReflectionType::Fuzzy ? std::max(s.reflection_samples, 0) : 1;
        if (s.refraction > 0 && s.refraction_index > 1) rays += 1;
        branching = std::max(branching, rays);
    };
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) branch(p->surface);
    for (const FaceList& list : scene.faces.lists)
        for (const SurfaceRun& run : list.runs) branch(run.surface);
    double shadowRays = 0;
    for (const Primitive* p = scene.lights; p != nullptr; p = p->next) {
        const Light* light = static_cast<const Light*>(p);
        shadowRays +=
            light->shadow_type == ShadowType::Smooth ? std::max(light->light_samples, 0) : 1;
    }
    double tree = 0, level = 1;
    for (int depth = 0; depth <= kMaxTraceDepth; ++depth, level *= branching) tree += level;
    return samples * tree * (1 + shadowRays);
}

RayEstimate PilotEstimate(const Tracer& tracer) {
    const Settings& settings = tracer.scene.settings;
    const int width = std::max(settings.width, 0);
    const int first = FirstRow(settings);
    const int rows = std::max(EndRow(settings) - first, 0);
    RayEstimate estimate;
    if (width == 0 || rows == 0) return estimate;
    // A pixel that may cost more rays than this could keep the pilot, which
    // cannot stop inside a pixel, from ever ending: the bound stands in.
    const double bound = RayBound(tracer.scene);
    const double lens = LensFactor(tracer.scene.camera);
    if (bound / (double(width) * rows * lens) > kPilotPixelRays) {
        estimate.rays = bound;
        estimate.rowShare.assign(rows, 1.0 / rows);
        return estimate;
    }

    // A grid of one pixel in `stride` each way, centred in its cells.
    const double pixels = double(width) * rows;
    const double wanted =
        std::max(pixels / (settings.aa_type == AntialiasingType::Adaptive ? 512 : 256),
                 double(kMinPilotPixels));
    const int stride = std::max(1, static_cast<int>(std::sqrt(pixels / wanted)));
    std::vector<int> pilotRows, pilotCols;
    for (int y = std::min(stride / 2, rows - 1); y < rows; y += stride) pilotRows.push_back(y);
    for (int x = std::min(stride / 2, width - 1); x < width; x += stride) pilotCols.push_back(x);

    // Each pilot row's mean rays per pixel; negative until measured.
    const int count = static_cast<int>(pilotRows.size());
    std::vector<double> rowRays(count, -1);
    const std::vector<int> order = CoarseToFine(count);
    std::atomic<int> next{0};
    std::atomic<bool> late{false};
    const auto start = std::chrono::steady_clock::now();
    auto work = [&](int slot) {
        UseRayCounter(slot);
        try {
            for (;;) {
                if (late.load()) return;
                const int k = next.fetch_add(1);
                if (k >= count) return;
                double sum = 0;
                for (int x : pilotCols) sum += PixelRays(tracer, x, first + pilotRows[order[k]]);
                rowRays[order[k]] = sum / double(pilotCols.size());
                if (std::chrono::steady_clock::now() - start > kPilotBudget) late = true;
            }
        } catch (const std::bad_alloc&) {
            QueueOutOfMemory();
        }
    };
    int threads = std::min({std::max(settings.threadCount, 1),
                            static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)),
                            count, kMaxThreads});
    // Threads of its own: their random generators and queues are not the
    // render's, and the caller's ray counter is left alone.
    std::vector<std::thread> pool;
    try {
        for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    } catch (const std::system_error&) {
        // Fewer pilot threads, or none: then the bound stands in.
    }
    for (std::thread& t : pool) t.join();
    ResetRayCounters();

    // Every row of the run takes the rays of the nearest measured pilot row.
    std::vector<int> measured;
    for (int r = 0; r < count; ++r)
        if (rowRays[r] >= 0) measured.push_back(r);
    estimate.rowShare.assign(rows, 1.0 / rows);
    if (measured.empty()) {
        estimate.rays = bound;
        return estimate;
    }
    double total = 0;
    std::size_t m = 0;
    for (int y = 0; y < rows; ++y) {
        while (m + 1 < measured.size() &&
               std::abs(pilotRows[measured[m + 1]] - y) <= std::abs(pilotRows[measured[m]] - y))
            ++m;
        estimate.rowShare[y] = rowRays[measured[m]];
        total += estimate.rowShare[y];
    }
    if (total > 0)
        for (double& share : estimate.rowShare) share /= total;
    // Quick anti-aliasing samples one column more, and one row more per band.
    double perPixel = total * width;
    if (settings.aa_type == AntialiasingType::Quick)
        perPixel *= (width + 1.0) / width * (rows + std::max(settings.threadCount, 1)) / rows;
    estimate.rays = perPixel * lens;
    return estimate;
}
