// The records every subsystem shares: rays, hits, surfaces and the common
// head of every shape and light, with the plain lists that hold them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "maths/vector.h"

struct Primitive;
struct Scene;

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length for every ray the renderer builds
};

struct Hit {
    double distance;  // point = origin + distance * direction
    int entering;     // set by each kind's Intersect, read by shading
    const Primitive* primitive;
};

// Bytes enough for the record of any kind of face (the shapes check it).
inline constexpr std::size_t kFaceRecordBytes = 400;

// A nearest hit with room for the record of a face the scene keeps without
// one (its compact faces): `primitive` then points into `room`, so that the
// hit holds all that shading reads for as long as it lives. Never copied:
// the copy's primitive would still point into this one's room.
struct FaceHit : Hit {
    alignas(16) unsigned char room[kFaceRecordBytes];

    FaceHit() = default;
    FaceHit(const FaceHit&) = delete;
    FaceHit& operator=(const FaceHit&) = delete;
    // A hit on a primitive with a record of its own.
    FaceHit& operator=(const Hit& hit) {
        static_cast<Hit&>(*this) = hit;
        return *this;
    }
};

struct Texture;

enum class ReflectionType : int { Sharp = 0, Fuzzy = 1 };

struct Surface {
    Color color;
    double ambient;
    double diffuse;
    double brilliance;
    double specular;
    double roughness;
    double reflection;
    ReflectionType reflection_type;
    int reflection_samples;
    double reflection_radius;
    double refraction;
    double refraction_index;
    // What multiplies `color` in the ambient and diffuse terms: nullptr for
    // a plain colour. Texture coordinates are divided by texture_scale.
    const Texture* texture;
    double texture_scale;
};

// What shading reads of the nearest hit, filled once the hit is known.
struct SurfacePoint {
    Vector3 point;
    Vector3 normal;  // unit, turned against the ray
    double u, v;     // texture coordinates; set only when the surface has a texture
};

// Kind codes. 2 names no kind any more; the others keep their numbers.
enum PrimitiveKind : int {
    kLight = 1,
    kSphere = 3,
    kPlane = 4,
    kRing = 5,
    kTriangle = 6,
    kPolygon = 7,
    kCone = 8,
    kPatch = 9,
    // A triangle or smooth triangle that carries texture coordinates.
    kTexturedTriangle = 10,
    kTexturedPatch = 11,
    // Kinds above kTexturedPatch are free for kinds made by tests.
    kKindSlots = 16,
};

using IntersectFn = int (*)(const Primitive* primitive, const Ray& ray, Hit& hit);
// `scene` is the scene the primitive belongs to: a smooth triangle's vertex
// normals are kept in its tables.
using NormalFn = Vector3 (*)(const Primitive* primitive, const Vector3& point, const Scene& scene);
using PrintFn = void (*)(const Primitive* primitive, std::FILE* out);
// The texture coordinates (u, v) of a point on the primitive.
using CoordinatesFn = void (*)(const Primitive* primitive, const Vector3& point, double& u,
                               double& v);

// What every record of a kind does, kept once per kind instead of in each
// record.
struct KindFunctions {
    IntersectFn intersect;
    NormalFn normal;
    PrintFn print;
    CoordinatesFn coordinates;
};

// Indexed by `type`; an entry is written (RegisterKind) each time a record of
// its kind is made, always with the same functions, and read by the traversal
// and shading. Shared by every scene: it is code, not state.
extern KindFunctions kindFunctions[kKindSlots];

// Sets the functions of a kind; type is below kKindSlots.
void RegisterKind(int type, IntersectFn intersect, NormalFn normal, PrintFn print,
                  CoordinatesFn coordinates = nullptr);

// The common head of every record on the scene list and the light list.
// Each kind extends it with its own data (struct Sphere : Primitive { ... });
// records are allocated with AllocRecord<Kind>(scene) and released all at
// once with their scene.
struct Primitive {
    // What the hierarchy builder reads of each record, together within 64
    // bytes.
    Primitive* next;
    int type;
    double slabMin[3];
    double slabMax[3];
    // Shared by the records made with the same surface (a mesh holds one);
    // never null on a shape.
    const Surface* surface;
};

// Records are many (one per triangle of a mesh): the head stays this small.
static_assert(sizeof(Primitive) == 72);

inline int Intersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    return kindFunctions[primitive->type].intersect(primitive, ray, hit);
}

inline Vector3 NormalAt(const Primitive* primitive, const Vector3& point, const Scene& scene) {
    return kindFunctions[primitive->type].normal(primitive, point, scene);
}

// Fills `at` for the nearest hit of `ray`: the point, the normal turned
// against the ray and, when the surface has a texture, the kind's texture
// coordinates. `scene` holds the hit primitive.
inline void SurfaceAt(const Ray& ray, const Hit& hit, SurfacePoint& at, const Scene& scene) {
    const Primitive* primitive = hit.primitive;
    at.point = AddScaled(ray.origin, hit.distance, ray.direction);
    at.normal = NormalAt(primitive, at.point, scene);
    if (Dot(at.normal, ray.direction) > 0) at.normal = Negate(at.normal);
    if (primitive->surface->texture != nullptr) {
        CoordinatesFn coordinates = kindFunctions[primitive->type].coordinates;
        at.u = 0;
        at.v = 0;
        if (coordinates != nullptr) coordinates(primitive, at.point, at.u, at.v);
    }
}

// Prints one line describing the primitive on `out`.
inline void PrintRecord(const Primitive* primitive, std::FILE* out) {
    kindFunctions[primitive->type].print(primitive, out);
}

enum class LightType : int { Point = 0, Spot = 1 };
enum class ShadowType : int { Sharp = 0, Smooth = 1 };
// How a bright light weakens with the distance d: not at all, by d or by d².
enum class AttenuationType : int { None = 0, Distance = 1, DistanceSquared = 2 };

// A light: type kLight.
struct Light : Primitive {
    Color lightColor;
    Vector3 position;
    Vector3 direction;  // unit vector towards the target (spot lights)
    LightType light_type;
    ShadowType shadow_type;
    AttenuationType attenuation_type;
    int light_samples;
    double radius;
    double cos_min;
    double cos_max;

    const Color& color() const { return lightColor; }
};

// Puts `record` at the front of the list held by `head`. Works for every
// record type whose first field is its `next` link.
template <class Node>
void ListPush(Node*& head, Node* record) {
    record->next = head;
    head = record;
}

// Frees every record of a list whose records begin with their `next` link
// and were allocated one by one with malloc, empties the head and returns how
// many were freed. Scene records are released with their scene instead.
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
