// The render settings of a run: the settings block, the 3DS settings file
// and the command line all write here.
#pragma once

#include <cstddef>

#include "maths/vector.h"

enum OutputType : int {
    kOutputTga = 0,
    kOutputBmp = 1,
    kOutputPpm = 2,
    kOutputPng = 3,
    kOutputJpeg = 4,
    kOutputTiff = 5,
    kOutputScreen = 6,
};

// Which renderer traces the rays: the exact engine (the bounding hierarchy,
// static bands of rows, per-thread random sequences) or the fast engine
// (a ray-tracing kernel, rows handed out as threads free up, random
// sequences keyed by the pixel). Zero is the exact engine, the default.
enum class Engine : int { Exact = 0, Fast = 1 };
// Their names in the settings block and on the command line, by value.
inline constexpr const char* kEngineNames[] = {"exact", "fast"};
enum class AntialiasingType : int { None = 0, Quick = 1, Adaptive = 2 };

constexpr std::size_t kOutputNameSize = 280;  // including the terminating zero
constexpr std::size_t kInputNameSize = 512;
constexpr int kDefaultMaxIncludes = 10000;

struct Settings {
    int width;
    int height;
    int output_type;
    char output_name[kOutputNameSize];
    char input_name[kInputNameSize];
    int mode_3ds;
    char up_axis;  // -up: 'x', 'y' or 'z' for a model; 0 for its own axis
    int camera_index;
    int jitter;
    AntialiasingType aa_type;
    int aa_distance;
    Color background;
    Color haze_color;
    double haze_factor;
    int jpeg_quality;
    int threadCount;
    int queueSize;
    // Most include statements one load may read: files that include each
    // other twice over would otherwise take exponential time.
    int maxIncludes;
    // -rows: only the rows strip_first <= y < strip_end of the picture are
    // rendered, into an image of their own; the whole picture when strip is 0.
    int strip;
    int strip_first;
    int strip_end;
    Engine engine;
    // 1 when the command line named the engine: it wins, and the scene's
    // settings then leave `engine` as it is, so that a load sees the engine
    // the render will use.
    int engine_named;
};

// The settings a run starts from, before the command line and the scene
// file: all zero but a BMP output, no anti-aliasing at a distance of 20, two
// threads, queues of 128 and the default include limit.
inline Settings InitialSettings() {
    Settings s{};
    s.output_type = kOutputBmp;
    s.aa_type = AntialiasingType::None;
    s.aa_distance = 20;
    s.threadCount = 2;
    s.queueSize = 128;
    s.maxIncludes = kDefaultMaxIncludes;
    return s;
}
