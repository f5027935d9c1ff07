// The scene model of the ray tracer: the records every subsystem shares and
// the one scene of the run.
#pragma once

#include <cstddef>
#include <cstdlib>

struct Vector3 {
    double x, y, z;
};

struct Color {
    double red, green, blue;
};

struct Primitive;

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length for every ray the renderer builds
};

struct Hit {
    double distance;       // point = origin + distance * direction
    int entering;          // set by each kind's Intersect, read by shading
    const Primitive* primitive;
};

struct Surface {
    Color color;
    double ambient;
    double diffuse;
    double brilliance;
    double specular;
    double roughness;
    double reflection;
    int reflection_type;  // 0 sharp, 1 fuzzy
    int reflection_samples;
    double reflection_radius;
    double refraction;
    double refraction_index;
};

// Kind codes. The traversal tells a bounding node from a primitive by
// kBoundingNode alone.
enum PrimitiveKind : int {
    kLight = 1,
    kBoundingNode = 2,
    kSphere = 3,
    kPlane = 4,
    kRing = 5,
    kTriangle = 6,
    kPolygon = 7,
    kCone = 8,
    kPatch = 9,
};

struct NodeChildren;

using IntersectFn = int (*)(const Primitive* primitive, const Ray& ray, Hit& hit);
using NormalFn = Vector3 (*)(const Primitive* primitive, const Vector3& point);
using PrintFn = void (*)(const Primitive* primitive);

// The common head of every record on the scene list, the light list and the
// child lists of bounding nodes. Each kind extends it with its own data
// (struct Sphere : Primitive { ... }); records are allocated with
// AllocRecord<Kind>() and released with FreeList. `next` must stay the first
// field: the hierarchy builder treats the address of a `next` field as a list
// head.
struct Primitive {
    Primitive* next;
    int type;
    IntersectFn intersect;
    NormalFn normal;
    PrintFn print;
    NodeChildren* children;  // bounding nodes only
    Surface surface;          // a light keeps its color in surface.color
    double slabMin[3];
    double slabMax[3];
};

// A light: type kLight; its color is surface.color.
struct Light : Primitive {
    Vector3 position;
    Vector3 direction;  // unit vector towards the target (spot lights)
    int light_type;     // 0 point, 1 spot
    int shadow_type;    // 0 sharp, 1 smooth
    int attenuation_type;  // 0 none, 1 d, 2 d2
    int light_samples;
    double radius;
    double cos_min;
    double cos_max;

    const Color& color() const { return surface.color; }
};

struct Camera {
    Vector3 position;
    Vector3 look_at;
    Vector3 up;
    double half_fov;  // radians
    double ratio;
    double aperture;
    double focal_length;
    int camera_samples;
    int projection_type;  // 0 flat, 1 fisheye
};

enum OutputType : int {
    kOutputTga = 0,
    kOutputBmp = 1,
    kOutputPpm = 2,
    kOutputPng = 3,
    kOutputJpeg = 4,
    kOutputTiff = 5,
    kOutputScreen = 6,
};

constexpr std::size_t kOutputNameSize = 280;  // including the terminating zero
constexpr std::size_t kInputNameSize = 512;

struct Settings {
    int width;
    int height;
    int output_type;
    char output_name[kOutputNameSize];
    char input_name[kInputNameSize];
    int mode_3ds;
    int camera_index;
    int jitter;
    int aa_type;  // 0 none, 1 quick, 2 adaptive
    int aa_distance;
    Color background;
    Color haze_color;
    double haze_factor;
    int jpeg_quality;
    int threadCount;
    int queueSize;
};

// The one scene of a run. Loading fills it, the hierarchy builder regroups
// `primitives`, and the render threads only read it.
struct Scene {
    Primitive* primitives;
    Primitive* lights;
    int primitiveCount;
    Vector3 SlabNormals[3];
    int leafSize;
    Camera camera;
    Settings settings;
};

extern Scene scene;

// Puts the scene back to its program-start values (main, and tests between
// cases). Records still on the lists are freed.
void ResetScene();

// Allocates one zero-filled record of a kind; returns nullptr when memory is
// exhausted. Records are plain data and are released with std::free
// (FreeList).
void* AllocRecordBytes(std::size_t size);
template <class Kind>
Kind* AllocRecord() {
    return static_cast<Kind*>(AllocRecordBytes(sizeof(Kind)));
}

// Puts `record` at the front of the list held by `head`. Works for every
// record type whose first field is its `next` link.
template <class Node>
void ListPush(Node*& head, Node* record) {
    record->next = head;
    head = record;
}

// Frees every record of a list whose records begin with their `next` link
// and were allocated with malloc (AllocRecord), empties the head and returns
// how many were freed.
template <class Node>
int FreeList(Node*& head) {
    int count = 0;
    while (head != nullptr) {
        Node* first = head;
        head = first->next;
        std::free(first);
        ++count;
    }
    return count;
}

// Scales v to unit length in place. A zero vector comes back as non-numbers.
void Normalize(Vector3& v);

// The renderer's random generator: one state per thread, seeded with 1.
int NextRandom();
// Seeds the calling thread's generator with 1 again (tests).
void ResetRandom();

// Creates a light and pushes it on scene.lights. `direction` is
// target - position and is scaled to unit length here.
// When the direction is zero (a light without a target) it stays zero.
void NewLight(const Vector3& position, const Color& color, int light_type, int attenuation_type,
              int shadow_type, double radius, int light_samples, double cos_min, double cos_max,
              const Vector3& direction);

void CopySurface(Primitive* primitive, const Surface& surface);
