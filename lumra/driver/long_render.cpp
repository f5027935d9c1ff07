#include "lumra/driver/long_render.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "lumra/accel/ray_count.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/trace.h"

namespace {

double announcedRays = 0;  // 0 unless AnnounceLongRender warned

// Never destroyed: a process ended by exit() while the watch runs (the
// window system does so when the display is lost) must not meet a joinable
// thread among its static destructors.
std::mutex& watchLock = *new std::mutex;
std::condition_variable& watchWake = *new std::condition_variable;
bool watchStop = false;
std::thread& watchThread = *new std::thread;

void Watch() {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const seconds marks[] = {seconds(2), seconds(10), seconds(30), seconds(60)};
    std::unique_lock<std::mutex> hold(watchLock);
    for (int n = 0;; ++n) {
        const auto due = start + (n < 4 ? marks[n] : seconds(60) * (n - 2));
        if (watchWake.wait_until(hold, due, [] { return watchStop; })) return;
        PrintWatchLine(RaysCounted(), announcedRays,
                       duration_cast<seconds>(steady_clock::now() - start).count());
    }
}

}  // namespace

double EstimateRays() {
    const Settings& settings = scene.settings;
    const Camera& camera = scene.camera;
    double samples = double(std::max(settings.width, 0)) * double(std::max(settings.height, 0));
    if (camera.aperture > 0 && camera.camera_samples > 1) samples *= camera.camera_samples;
    double branching = 0;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) {
        const Surface& s = *p->surface;
        double rays = 0;
        if (s.reflection > 0)
            rays += s.reflection_type == 1 ? std::max(s.reflection_samples, 0) : 1;
        if (s.refraction > 0 && s.refraction_index > 1) rays += 1;
        branching = std::max(branching, rays);
    }
    double shadowRays = 0;
    for (const Primitive* p = scene.lights; p != nullptr; p = p->next) {
        const Light* light = static_cast<const Light*>(p);
        shadowRays += light->shadow_type == 1 ? std::max(light->light_samples, 0) : 1;
    }
    double tree = 0, level = 1;
    for (int depth = 0; depth <= kMaxTraceDepth; ++depth, level *= branching) tree += level;
    return samples * tree * (1 + shadowRays);
}

void AnnounceLongRender() {
    const double rays = EstimateRays();
    announcedRays = 0;
    if (!(rays > kLongRenderRays)) return;
    announcedRays = rays;
    std::printf(
        "\n Warning: this render may trace about %.3g rays and take a long time;"
        "\n lower the samples, the resolution or the reflections to shorten it.\n",
        rays);
    std::fflush(stdout);
}

void StartRenderWatch() {
    ResetRayCounters();
    if (announcedRays == 0) return;
    watchStop = false;
    watchThread = std::thread(Watch);
}

void StopRenderWatch() {
    if (!watchThread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(watchLock);
        watchStop = true;
    }
    watchWake.notify_all();
    watchThread.join();
}

void PrintWatchLine(std::uint64_t traced, double estimate, long long seconds) {
    std::printf("\n Still rendering after %lld s: %.3g of about %.3g rays traced\n ", seconds,
                double(traced), estimate);
    std::fflush(stdout);
}
