#include <algorithm>
#include <memory>

#include "common/input_file.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "lumra/accel/accelerator.h"
#include "lumra/fast/embree_accelerator.h"
#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/random.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/camera.h"
#include "lumra/shading/pixel_loops.h"
#include "lumra/shading/tracer.h"

namespace {

FuzzFile& Input() {
    static FuzzFile file;
    return file;
}

const char* ToInput(const char*) { return Input().Path(); }

// Sample counts are capped so that one input stays a few milliseconds of
// work; every shape, surface and light value is kept as the scene gave it.
void CapWork() {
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
    ResetScene();
    ResetLexer();
    Input().Write(data, size);
    SetInputRedirect(ToInput);
    bool loaded = false;
    try {
        loaded = LoadScene("scene.lms") == 0;
    } catch (const ProgramExit&) {
    }
    SetInputRedirect(nullptr);
    if (loaded) {
        CapWork();
        // The fast engine is built beside the list, the hierarchy then
        // regroups it: both engines render the same scene.
        std::unique_ptr<Accelerator> fast = MakeEmbreeAccelerator();
        fast->Build();
        HierarchyAccelerator hierarchy;
        hierarchy.Build();
        for (const Accelerator* accelerator : {fast.get(), static_cast<Accelerator*>(&hierarchy)})
            RenderSamples(Tracer(scene, *accelerator));
    }
    ReleaseRecords();
    ResetLexer();
    return 0;
}
