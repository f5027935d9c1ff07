// The records every subsystem shares: rays, hits, surfaces and the common
// head of every shape and light, with the plain lists that hold them.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "lumra/scene/vector.h"

struct Primitive;

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length for every ray the renderer builds
};

struct Hit {
    double distance;  // point = origin + distance * direction
    int entering;     // set by each kind's Intersect, read by shading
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
    Surface surface;         // a light keeps its color in surface.color
    double slabMin[3];
    double slabMax[3];
};

// A light: type kLight; its color is surface.color.
struct Light : Primitive {
    Vector3 position;
    Vector3 direction;     // unit vector towards the target (spot lights)
    int light_type;        // 0 point, 1 spot
    int shadow_type;       // 0 sharp, 1 smooth
    int attenuation_type;  // 0 none, 1 d, 2 d2
    int light_samples;
    double radius;
    double cos_min;
    double cos_max;

    const Color& color() const { return surface.color; }
};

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
