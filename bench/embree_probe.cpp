// The bench's reference for ray casting alone: Embree 3 casts the rays lumra
// casts for a mesh scene without anti-aliasing (one primary ray through each
// pixel centre with lumra's flat camera, and one shadow ray from each hit
// towards the single light) and the probe reports how many per second. No
// shading, no image besides an optional coverage map.
//
// Input: the mesh.bin that bench/gen_mesh.py writes next to mesh.lms
// (little-endian): "LMSHBIN1", uint32 vertex and triangle counts, 17 doubles
// (camera position, look-at point, up vector, field of view in degrees,
// aspect ratio, light position, light colour), int32 width and height, then
// float positions, float normals (unused here) and uint32 vertex triples.
//
// Usage: embree_probe [-t threads] [-r repeats] [-o coverage.ppm] mesh.bin
#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Geometry is computed in double and narrowed to float when an Embree ray is filled in.
struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The order of the arguments matters: x cross y gives +z, and swapping them flips the sign. View
// relies on this for its right and up axes.
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The length must not be zero: a zero vector would give 0/0, which is NaN, in each component.
Vec Unit(Vec a) {
    double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / n, a.y / n, a.z / n};
}

// `positions` holds three floats per vertex and `triangles` three vertex indices per triangle, so
// element counts are the vector sizes divided by three.
struct MeshFile {
    Vec eye, lookAt, up, light;
    double fovDegrees = 0, ratio = 0;
    int width = 0, height = 0;
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
};

// Reads the parts in file order and uses the numbers as they lie in memory, so the host must be
// little-endian like the file. After a false return the mesh may be partly filled.
bool ReadMesh(const char* path, MeshFile& mesh) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    char magic[8];
    uint32_t counts[2];
    double header[17];
    int32_t size[2];
    // The && chain stops at the first short read or mismatch. The parts add up to 8 + 8 + 136 + 8
    // = 160 bytes, where the positions begin. Width and height must be positive because View
    // divides by them.
    bool ok = std::fread(magic, 1, 8, file) == 8 && std::memcmp(magic, "LMSHBIN1", 8) == 0 &&
              std::fread(counts, 4, 2, file) == 2 && std::fread(header, 8, 17, file) == 17 &&
              std::fread(size, 4, 2, file) == 2 && size[0] > 0 && size[1] > 0;
    if (ok) {
        // The 17 doubles are taken by position; the last three, the light's colour, are read but
        // not kept.
        mesh.eye = {header[0], header[1], header[2]};
        mesh.lookAt = {header[3], header[4], header[5]};
        mesh.up = {header[6], header[7], header[8]};
        mesh.fovDegrees = header[9];
        mesh.ratio = header[10];
        mesh.light = {header[11], header[12], header[13]};
        mesh.width = size[0];
        mesh.height = size[1];
        // Widening before the multiplication keeps a 64-bit build from wrapping: 1.5 billion
        // vertices need 4.5 billion floats, more than 32 bits can count.
        mesh.positions.resize(3 * size_t(counts[0]));
        mesh.triangles.resize(3 * size_t(counts[1]));
        // The normals are read just to move the file position on to the triangles, then dropped.
        std::vector<float> normals(mesh.positions.size());
        ok = std::fread(mesh.positions.data(), 4, mesh.positions.size(), file) ==
                 mesh.positions.size() &&
             std::fread(normals.data(), 4, normals.size(), file) == normals.size() &&
             std::fread(mesh.triangles.data(), 4, mesh.triangles.size(), file) ==
                 mesh.triangles.size();
        // Embree fetches vertices through these indices, so one at or past the vertex count would
        // read outside the vertex buffer. The `ok &&` keeps an earlier read failure from being
        // overwritten.
        for (uint32_t index : mesh.triangles) ok = ok && index < counts[0];
    }
    std::fclose(file);
    if (!ok) std::fprintf(stderr, "%s: not a mesh.bin of bench/gen_mesh.py\n", path);
    return ok;
}

// lumra's flat projection: the vertical half angle is the horizontal one
// divided by the aspect ratio, then the tangents are taken.
struct View {
    // The three axes are perpendicular and of unit length; tanH and tanV are half the window's
    // width and height at distance 1.
    Vec eye, forward, right, up;
    double tanH, tanV;
    int width, height;

    // The order is fixed: forward, then right from forward and the file's up, then an up
    // perpendicular to both, since the file's up may be tilted. Looking along -z with up +y gives
    // right +x. An up parallel to the view has no cross product to normalise.
    explicit View(const MeshFile& m) : eye(m.eye), width(m.width), height(m.height) {
        forward = Unit(Sub(m.lookAt, m.eye));
        right = Unit(Cross(forward, Unit(m.up)));
        up = Unit(Cross(right, forward));
        double half = m.fovDegrees * 0.5 * M_PI / 180.0;
        tanH = std::tan(half);
        // The angle is divided, not the tangent: a 90 degree field with ratio 2 has half angles of
        // 45 and 22.5 degrees, so tanH is 1 and tanV about 0.414 instead of 0.5.
        tanV = std::tan(half / m.ratio);
    }
    // Maps pixel coordinates to -1..1 across the picture: in a picture 4 wide, x = 0.5 gives -0.75
    // before tanH is applied. v is negated because rows count downwards from the top.
    Vec Direction(double x, double y) const {
        double u = (2 * x / width - 1) * tanH;
        double v = -(2 * y / height - 1) * tanV;
        return Unit({forward.x + u * right.x + v * up.x, forward.y + u * right.y + v * up.y,
                     forward.z + u * right.z + v * up.z});
    }
};

// lumra's tolerance against a surface hitting itself.
constexpr float kNear = 0.001f;

// Each hit adds one shadow ray, so shadow is at most primary and lit at most shadow.
struct Counts {
    uint64_t primary = 0, shadow = 0, lit = 0;
};

// Claims the next run of rows as lumra's fast engine does: the rows left
// over twice the thread count, at least one. Rows handed out one at a time
// made each core fetch the parts of the scene its neighbour had just read,
// and the rate varied by a third from run to run on two threads.
bool NextRun(std::atomic<int>& next, int height, int threads, int& first, int& end) {
    int start = next.load(std::memory_order_relaxed);
    for (;;) {
        if (start >= height) return false;
        const int size = std::max(1, (height - start) / (2 * threads));
        if (next.compare_exchange_weak(start, start + size, std::memory_order_relaxed)) {
            first = start;
            end = start + size;
            return true;
        }
    }
}

// Casts every ray of the picture on `threads` threads, runs of rows handed
// out as they free up; `coverage` gets 0 (miss), 1 (in shadow) or 2 (lit)
// per pixel.
Counts CastAll(RTCScene scene, const View& view, Vec light, int threads,
               std::vector<unsigned char>& coverage) {
    std::atomic<int> nextRow{0};
    std::vector<Counts> perThread(threads);
    // Each thread counts on its own stack and hands its counts over at the
    // end: counters side by side in one cache line, written on every ray by
    // both threads, cost the probe up to a third of its rate.
    auto work = [&](Counts& total) {
        Counts counts;
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        int first = 0, end = 0;
        while (NextRun(nextRow, view.height, threads, first, end))
            for (int y = first; y < end; ++y) {
                for (int x = 0; x < view.width; ++x) {
                    Vec d = view.Direction(x + 0.5, y + 0.5);
                    RTCRayHit hit{};
                    hit.ray.org_x = float(view.eye.x);
                    hit.ray.org_y = float(view.eye.y);
                    hit.ray.org_z = float(view.eye.z);
                    hit.ray.dir_x = float(d.x);
                    hit.ray.dir_y = float(d.y);
                    hit.ray.dir_z = float(d.z);
                    hit.ray.tnear = kNear;
                    hit.ray.tfar = INFINITY;
                    hit.ray.mask = ~0u;
                    hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                    rtcIntersect1(scene, &context, &hit);
                    ++counts.primary;
                    unsigned char& cell = coverage[size_t(y) * view.width + x];
                    cell = 0;
                    if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID) continue;
                    double t = hit.ray.tfar;
                    Vec point = {view.eye.x + t * d.x, view.eye.y + t * d.y, view.eye.z + t * d.z};
                    Vec toLight = Sub(light, point);
                    double distance = std::sqrt(toLight.x * toLight.x + toLight.y * toLight.y +
                                                toLight.z * toLight.z);
                    RTCRay shadow{};
                    shadow.org_x = float(point.x);
                    shadow.org_y = float(point.y);
                    shadow.org_z = float(point.z);
                    shadow.dir_x = float(toLight.x / distance);
                    shadow.dir_y = float(toLight.y / distance);
                    shadow.dir_z = float(toLight.z / distance);
                    shadow.tnear = kNear;
                    shadow.tfar = float(distance);
                    shadow.mask = ~0u;
                    rtcOccluded1(scene, &context, &shadow);
                    ++counts.shadow;
                    // Embree marks an occluded ray by setting tfar to -inf.
                    bool lit = shadow.tfar >= 0;
                    counts.lit += lit;
                    cell = lit ? 2 : 1;
                }
            }
        total = counts;
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(work, std::ref(perThread[i]));
    for (std::thread& thread : pool) thread.join();
    Counts total;
    for (const Counts& c : perThread) {
        total.primary += c.primary;
        total.shadow += c.shadow;
        total.lit += c.lit;
    }
    return total;
}

// The steady clock does not jump when the system time is adjusted.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 2, repeats = 5;
    const char* coveragePath = nullptr;
    const char* meshPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option without its value fails this test and falls through to the last branch, which
        // leads to the usage text.
        if (arg == "-t" && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "-r" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, and max raises that to 1. The list of
            // times is therefore never empty when the median is taken.
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "-o" && i + 1 < argc) {
            coveragePath = argv[++i];
        } else if (arg[0] != '-' && meshPath == nullptr) {
            meshPath = argv[i];
        } else {
            // Forgetting the path makes the test below print the usage, even if a mesh was named
            // earlier. An unknown option and a second mesh name both end up here.
            meshPath = nullptr;
            break;
        }
    }
    if (meshPath == nullptr) {
        std::fprintf(stderr,
                     "usage: embree_probe [-t threads] [-r repeats] [-o coverage.ppm] mesh.bin\n");
        return 2;
    }
    MeshFile mesh;
    if (!ReadMesh(meshPath, mesh)) return 1;
    const size_t triangles = mesh.triangles.size() / 3;

    // This sets the threads Embree uses for its own work, such as building the scene; CastAll
    // starts its own threads with the same count.
    std::string config = "threads=" + std::to_string(threads);
    RTCDevice device = rtcNewDevice(config.c_str());
    if (device == nullptr) {
        std::fprintf(stderr, "embree_probe: Embree refused to start\n");
        return 1;
    }
    // The build time covers filling the buffers and the commits, but neither reading the file nor
    // starting the device.
    auto start = std::chrono::steady_clock::now();
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates and owns this buffer; the stride is 12 bytes, three packed floats, matching
    // the layout of mesh.positions so that one memcpy fills it.
    void* vertices = rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                             3 * sizeof(float), mesh.positions.size() / 3);
    void* indices = rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                            3 * sizeof(uint32_t), triangles);
    std::memcpy(vertices, mesh.positions.data(), mesh.positions.size() * sizeof(float));
    std::memcpy(indices, mesh.triangles.data(), mesh.triangles.size() * sizeof(uint32_t));
    // The buffers must be filled before the geometry is committed, and the geometry attached
    // before the scene is, because the scene commit builds the structure the rays traverse.
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference, so the geometry lives on until the scene is released.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    const double build = Seconds(start);

    const View view(mesh);
    std::vector<unsigned char> coverage(size_t(mesh.width) * mesh.height);
    Counts counts = CastAll(scene, view, mesh.light, threads, coverage);  // warms the caches
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        start = std::chrono::steady_clock::now();
        // The counts are replaced, not added up, so they describe one cast, as the times do. Each
        // time includes starting and joining the threads.
        counts = CastAll(scene, view, mesh.light, threads, coverage);
        times.push_back(Seconds(start));
    }
    std::sort(times.begin(), times.end());
    // The times are sorted ascending: five repeats take index 2, the true middle, and four also
    // take index 2, the slower of the two middle ones.
    const double median = times[times.size() / 2], best = times.front();
    const double rays = double(counts.primary + counts.shadow);

    std::printf("embree_probe: Embree %s, %zu triangles, %dx%d, %d thread(s), %d repeat(s)\n",
                RTC_VERSION_STRING, triangles, mesh.width, mesh.height, threads, repeats);
    std::printf("build: %.4f s\n", build);
    std::printf("rays: %llu primary, %llu shadow (%llu lit)\n",
                static_cast<unsigned long long>(counts.primary),
                static_cast<unsigned long long>(counts.shadow),
                static_cast<unsigned long long>(counts.lit));
    std::printf("cast: %.4f s median, %.4f s best: %.2f Mrays/s median, %.2f Mrays/s best\n",
                median, best, rays / median * 1e-6, rays / best * 1e-6);

    if (coveragePath != nullptr) {
        if (FILE* out = std::fopen(coveragePath, "wb")) {
            // P5 is the binary grey format with one byte per pixel, so the coverage buffer can be
            // written as it is.
            std::fprintf(out, "P5\n%d %d\n255\n", mesh.width, mesh.height);
            // Spreads the three values over the grey range: a miss stays 0, shadow becomes 127 and
            // lit 254.
            for (unsigned char& cell : coverage) cell = static_cast<unsigned char>(cell * 127);
            std::fwrite(coverage.data(), 1, coverage.size(), out);
            std::fclose(out);
        } else {
            // The measurements are already printed, so a map that cannot be opened is reported
            // without changing the exit status.
            std::perror(coveragePath);
        }
    }
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    return 0;
}
