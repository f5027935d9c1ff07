// A scene: the lists of shapes and lights, the camera and the settings, with
// the storage its records live in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumra/scene/camera.h"
#include "lumra/scene/compact_faces.h"
#include "lumra/scene/record_arena.h"
#include "lumra/scene/records.h"
#include "lumra/scene/settings.h"
#include "lumra/scene/shared_normals.h"
#include "lumra/scene/texture.h"
#include "maths/vector.h"

// What a scene's records live in; all of it is released with the scene.
struct SceneStorage {
    RecordArena records;
    // What asks for more than 16-byte alignment (the chunks of shared
    // normals, 64) apart from the records, so that neither loses room to the
    // other's alignment.
    RecordArena aligned;
    // The copy CopySurface made last, which records of the same surface share.
    const Surface* lastSurface = nullptr;
    SharedNormals normals;
    // Every texture of the scene; surfaces point into it.
    std::vector<std::unique_ptr<Texture>> textures;
};

// Loading fills a scene; the accelerators are built beside its lists and the
// render threads only read it. A new scene has the values a run starts
// from: no records, the axes as slab normals, leaves of 4 and
// InitialSettings(). Moving hands every record over and leaves a new scene
// behind; a scene is never copied.
struct Scene {
    Primitive* primitives = nullptr;
    Primitive* lights = nullptr;
    // The records on `primitives` and the compact faces.
    int primitiveCount = 0;
    // The faces loaded for the fast engine without records (compact_faces.h).
    CompactFaces faces;
    Vector3 SlabNormals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int leafSize = 4;
    Camera camera{};
    Settings settings = InitialSettings();
    SceneStorage storage;

    Scene() = default;
    Scene(Scene&& other) noexcept;
    Scene& operator=(Scene&& other) noexcept;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() = default;
};

// Allocates one zero-filled record of a kind from the scene's blocks
// (aligned to `align`, at most 64; blocks aligned to more than 16 come from
// a separate arena); returns nullptr when memory is exhausted. Records are
// carved one after the other from large blocks: no per-record header or
// rounding, and the records of a mesh lie in file order. They are plain
// data, never freed one by one, and all released with the scene.
void* AllocRecordBytes(Scene& scene, std::size_t size, std::size_t align = 16);
template <class Kind>
Kind* AllocRecord(Scene& scene) {
    return static_cast<Kind*>(AllocRecordBytes(scene, sizeof(Kind), alignof(Kind)));
}

// Creates a light and pushes it on scene.lights; false when memory is
// exhausted. `direction` is target - position and is scaled to unit length
// here. When the direction is zero (a light without a target) it stays zero.
bool NewLight(Scene& scene, const Vector3& position, const Color& color, LightType light_type,
              AttenuationType attenuation_type, ShadowType shadow_type, double radius,
              int light_samples, double cos_min, double cos_max, const Vector3& direction);

// Gives a primitive of the scene its surface; returns false when memory is
// exhausted.
bool CopySurface(Scene& scene, Primitive* primitive, const Surface& surface);
// The scene's copy of `surface`, shared as CopySurface shares it; nullptr
// when memory is exhausted.
const Surface* ShareSurface(Scene& scene, const Surface& surface);

// The all-zero surface a shape has until CopySurface gives it one.
const Surface* BlankSurface();

// The scene's shared normals (shared_normals.h).
inline bool ShareNormals(Scene& scene, const Vector3* normals, int n, std::uint32_t* indices) {
    return scene.storage.normals.Share(scene.storage.aligned, normals, n, indices);
}
inline const Vector3& SharedNormal(const Scene& scene, std::uint32_t index) {
    return scene.storage.normals[index];
}
