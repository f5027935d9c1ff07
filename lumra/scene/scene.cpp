#include "lumra/scene/scene.h"

#include <cstdio>
#include <cstring>

Scene scene;

void ResetScene() {
    FreeList(scene.primitives);
    FreeList(scene.lights);
    std::memset(&scene, 0, sizeof scene);
    scene.SlabNormals[0] = {1, 0, 0};
    scene.SlabNormals[1] = {0, 1, 0};
    scene.SlabNormals[2] = {0, 0, 1};
    scene.leafSize = 4;
    Settings& s = scene.settings;
    s.output_type = kOutputBmp;
    s.aa_type = 0;
    s.aa_distance = 20;
    s.threadCount = 2;
    s.queueSize = 128;
}

void* AllocRecordBytes(std::size_t size) { return std::calloc(1, size); }

void NewLight(const Vector3& position, const Color& color, int light_type, int attenuation_type,
              int shadow_type, double radius, int light_samples, double cos_min, double cos_max,
              const Vector3& direction) {
    Light* light = AllocRecord<Light>();
    if (light == nullptr) {
        std::printf(" Memory allocation for light failed. Light not added to scene.");
        return;
    }
    light->type = kLight;
    light->surface.color = color;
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
}

void CopySurface(Primitive* primitive, const Surface& surface) { primitive->surface = surface; }
