// Rays per second through FindNearest on two scenes built from real shapes:
// a 100,000-triangle height-field mesh and 20,000 small spheres.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMRA_BUILD_BENCH=ON
//   cmake --build build --target bench_traversal && build/bin/bench_traversal
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/primitives/primitives.h"
#include "lumra/scene/scene.h"

namespace {

constexpr int kRayCount = 1 << 14;

// A rolling surface over [-10, 10] x [-10, 10] in x and z: 250 x 200 cells of
// two triangles each.
bool BuildMesh(Scene& scene) {
    const int columns = 250;
    const int rows = 200;
    auto height = [](double x, double z) { return 0.8 * std::sin(0.9 * x) * std::cos(0.7 * z); };
    auto point = [&](int i, int j) {
        double x = -10 + 20.0 * i / columns;
        double z = -10 + 20.0 * j / rows;
        return Vector3{x, height(x, z), z};
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            Vector3 corners[2][3] = {{point(i, j), point(i + 1, j), point(i + 1, j + 1)},
                                     {point(i, j), point(i + 1, j + 1), point(i, j + 1)}};
            for (auto& corner : corners) {
                auto* vertices = static_cast<Vector3*>(std::malloc(3 * sizeof(Vector3)));
                for (int k = 0; k < 3; ++k) vertices[k] = corner[k];
                if (NewTriangle(scene, vertices) == nullptr) return false;  // takes the array
            }
        }
    }
    return true;
}

// 20,000 spheres of radius 0.05 to 0.15 scattered in a 20-unit cube.
bool BuildSpheres(Scene& scene) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> place(-10, 10);
    std::uniform_real_distribution<double> size(0.05, 0.15);
    for (int i = 0; i < 20000; ++i) {
        Vector3 center{place(random), place(random), place(random)};
        if (NewSphere(scene, center, size(random)) == nullptr) return false;
    }
    return true;
}

// Camera-like rays from `eye` through a square window around `target`.
std::vector<Ray> MakeRays(Vector3 eye, Vector3 target, double spread) {
    std::vector<Ray> rays;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-spread, spread);
    for (int i = 0; i < kRayCount; ++i) {
        Vector3 aim{target.x + offset(random), target.y + offset(random),
                    target.z + offset(random)};
        Ray ray{eye, {aim.x - eye.x, aim.y - eye.y, aim.z - eye.z}};
        Normalize(ray.direction);
        rays.push_back(ray);
    }
    return rays;
}

// Builds the hierarchy over `scene` and sends the rays through it.
void RunRays(benchmark::State& state, const Scene& scene, const std::vector<Ray>& rays) {
    HierarchyAccelerator hierarchy;
    hierarchy.Build(scene);
    long hits = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        FaceHit hit;
        hits += hierarchy.Nearest(rays[next], 1e10, hit, nullptr);
        benchmark::DoNotOptimize(hit);
        next = (next + 1) & (kRayCount - 1);
    }
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}

void BM_FindNearestMesh100k(benchmark::State& state) {
    Scene scene;
    if (!BuildMesh(scene)) {
        state.SkipWithError("NewTriangle is not available in this build");
        return;
    }
    RunRays(state, scene, MakeRays({0, 12, -18}, {0, 0, 0}, 9));
}

void BM_FindNearestSpheres20k(benchmark::State& state) {
    Scene scene;
    if (!BuildSpheres(scene)) {
        state.SkipWithError("NewSphere is not available in this build");
        return;
    }
    RunRays(state, scene, MakeRays({0, 0, -30}, {0, 0, 0}, 10));
}

}  // namespace

BENCHMARK(BM_FindNearestMesh100k)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FindNearestSpheres20k)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
