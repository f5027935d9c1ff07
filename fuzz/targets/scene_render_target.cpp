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

// The scene loaded with `settings`, its work capped; false when the load
// ends the run.
bool Load(const Settings& settings, const FuzzFile& input, Scene& scene) {
    try {
        scene = LoadScene("scene.lms", settings, FuzzMessages(), FuzzInputFiles(input));
    } catch (const ProgramExit&) {
        return false;
    }
    CapWork(scene);
    return true;
}

// Builds the engine's structure over `scene` and samples it.
void Render(const Scene& scene, Engine engine) {
    HierarchyAccelerator hierarchy;
    std::unique_ptr<Accelerator> fast;
    Accelerator* accelerator = &hierarchy;
    if (engine == Engine::Fast) {
        fast = MakeEmbreeAccelerator();
        accelerator = fast.get();
    }
    accelerator->Build(scene);
    RenderSamples(Tracer(scene, *accelerator));
}

}  // namespace

int FuzzSceneRender(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    input.Write(data, size);
    // As the program runs it: the engine the scene names renders the scene
    // as loaded (faces read before a settings block names the fast engine
    // stay records). Then the other engine renders the scene loaded for it
    // from the start, as its command-line option would have it.
    Engine named;
    {
        Scene scene;
        if (!Load(InitialSettings(), input, scene)) return 0;
        named = scene.settings.engine;
        Render(scene, named);
    }
    Settings other = InitialSettings();
    other.engine = named == Engine::Fast ? Engine::Exact : Engine::Fast;
    other.engine_named = 1;
    Scene scene;
    if (Load(other, input, scene)) Render(scene, other.engine);
    return 0;
}
