#include "lumra/scene/scene.h"

#include <cstring>
#include <utility>

// Code, not state: every entry is only ever written with its kind's own functions.
KindFunctions kindFunctions[kKindSlots];

namespace {

// What a shape made without CopySurface reads: all zero.
const Surface noSurface{};

}  // namespace

Scene::Scene(Scene&& other) noexcept { *this = std::move(other); }

Scene& Scene::operator=(Scene&& other) noexcept {
    if (this == &other) return *this;
    primitives = std::exchange(other.primitives, nullptr);
    lights = std::exchange(other.lights, nullptr);
    primitiveCount = std::exchange(other.primitiveCount, 0);
    faces = std::move(other.faces);
    for (int i = 0; i < 3; ++i) SlabNormals[i] = other.SlabNormals[i];
    leafSize = other.leafSize;
    camera = other.camera;
    settings = other.settings;
    storage.records = std::move(other.storage.records);
    storage.aligned = std::move(other.storage.aligned);
    storage.lastSurface = std::exchange(other.storage.lastSurface, nullptr);
    storage.normals = std::move(other.storage.normals);
    storage.textures = std::exchange(other.storage.textures, {});
    Scene fresh;
    for (int i = 0; i < 3; ++i) other.SlabNormals[i] = fresh.SlabNormals[i];
    other.leafSize = fresh.leafSize;
    other.camera = fresh.camera;
    other.settings = fresh.settings;
    return *this;
}

const Surface* BlankSurface() { return &noSurface; }

void RegisterKind(int type, IntersectFn intersect, NormalFn normal, PrintFn print,
                  CoordinatesFn coordinates) {
    kindFunctions[type] = {intersect, normal, print, coordinates};
}

void* AllocRecordBytes(Scene& scene, std::size_t size, std::size_t align) {
    SceneStorage& storage = scene.storage;
    return align > 16 ? storage.aligned.Alloc(size, align) : storage.records.Alloc(size, align);
}

bool NewLight(Scene& scene, const Vector3& position, const Color& color, LightType light_type,
              AttenuationType attenuation_type, ShadowType shadow_type, double radius,
              int light_samples, double cos_min, double cos_max, const Vector3& direction) {
    Light* light = AllocRecord<Light>(scene);
    if (light == nullptr) return false;
    light->type = kLight;
    light->lightColor = color;
    light->position = position;
    light->direction = direction;
    // A light written without a target keeps a zero direction instead of
    // non-numbers; only spot lights read it.
    if (direction.x != 0 || direction.y != 0 || direction.z != 0) Normalize(light->direction);
    light->light_type = light_type;
    light->shadow_type = shadow_type;
    light->attenuation_type = attenuation_type;
    light->light_samples = light_samples;
    light->radius = radius;
    light->cos_min = cos_min;
    light->cos_max = cos_max;
    Primitive* record = light;
    ListPush(scene.lights, record);
    return true;
}

// Records read in a row with the same surface share one copy: a mesh of
// many triangles keeps a single surface instead of one per triangle.
const Surface* ShareSurface(Scene& scene, const Surface& surface) {
    const Surface*& last = scene.storage.lastSurface;
    if (last == nullptr || std::memcmp(last, &surface, sizeof surface) != 0) {
        auto* copy = static_cast<Surface*>(AllocRecordBytes(scene, sizeof(Surface)));
        if (copy == nullptr) return nullptr;
        *copy = surface;
        last = copy;
    }
    return last;
}

bool CopySurface(Scene& scene, Primitive* primitive, const Surface& surface) {
    const Surface* shared = ShareSurface(scene, surface);
    if (shared == nullptr) return false;
    primitive->surface = shared;
    return true;
}
