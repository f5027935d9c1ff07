#include <algorithm>
#include <memory>

#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "lumra/accel/accelerator.h"
#include "lumra/fast/embree_accelerator.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/camera.h"
#include "lumra/shading/pixel_loops.h"
#include "lumra/shading/tracer.h"

namespace {

// Sample counts are capped so that one input stays a few milliseconds of
// work; every shape, surface and light value is kept as the scene gave it.
void CapWork(Scene& scene) {
    scene.camera.camera_samples = std::min(scene.camera.camera_samples, 3);
    // Records share their surfaces, which stay writable in the record blocks.
    for (Primitive* p = scene.primitives; p != nullptr; p = p->next) {
        Surface* surface = const_cast<Surface*>(p->surface);
        surface->reflection_samples = std::min(surface->reflection_samples, 3);
    }
    for (Primitive* p = scene.lights; p != nullptr; p = p->next) {
        Light* light = static_cast<Light*>(p);
        light->light_samples = std::min(light->light_samples, 3);
    }
    scene.settings.queueSize = 4096;
}

// Four samples spread over the image, as the pixel loops take them.
void RenderSamples(const Tracer& tracer) {
    const Scene& scene = tracer.scene;
    ResetRandom();
    const int w = std::max(scene.settings.width, 1), h = std::max(scene.settings.height, 1);
    for (int k = 0; k < 4; ++k) {
        Ray ray;
        ray.origin = scene.camera.position;
        PrimaryRay(tracer, (k % 2 + 0.25) * w / 2, (k / 2 + 0.25) * h / 2, ray);
        Color color;
        int depth = 0;
        SampleCamera(tracer, ray, color, depth);
        ColorByte(color.red);
    }
}

}  // namespace

int FuzzSceneRender(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    input.Write(data, size);
    Scene scene;
    bool loaded = false;
    try {
        scene = LoadScene("scene.lms", InitialSettings(), FuzzMessages(), FuzzInputFiles(input));
        loaded = true;
    } catch (const ProgramExit&) {
    }
    if (loaded) {
        CapWork(scene);
        // Both engines are built beside the list and render the same scene.
        std::unique_ptr<Accelerator> fast = MakeEmbreeAccelerator();
        fast->Build(scene);
        HierarchyAccelerator hierarchy;
        hierarchy.Build(scene);
        for (const Accelerator* accelerator : {fast.get(), static_cast<Accelerator*>(&hierarchy)})
            RenderSamples(Tracer(scene, *accelerator));
    }
    return 0;
}
