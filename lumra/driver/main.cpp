// lumra: renders a scene file or a model into an image.
#include <cstdio>
#include <memory>
#include <new>

#include "common/model_file.h"
#include "lumra/accel/accelerator.h"
#include "lumra/accel/priority_queue.h"
#include "lumra/driver/command_line.h"
#include "lumra/driver/picture_shape.h"
#include "lumra/driver/render_loop.h"
#include "lumra/fast/embree_accelerator.h"
#include "lumra/parser/load_3ds_scene.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"

namespace {

int Run(int argc, const char* const* argv) {
    ResetScene();
    PrintBanner();
    if (argc < 2) {
        PrintUsage();
        return -1;
    }
    // The first pass learns the input and reports corrected values; the
    // second, after loading, lets every option override what the scene file
    // set, without repeating those reports.
    ParseCommandLine(argc, argv);
    const char* input = scene.settings.input_name;
    ModelViewFit fit;
    // A model named after -3ds is what the user wants rendered; read as a
    // settings file it would only give a parse error.
    const bool model = IsModelFile(input);
    if (model && scene.settings.mode_3ds == 1)
        std::printf(" %s is a model, not a settings file: rendering the model itself\n", input);
    int loaded = model                          ? LoadModelScene(input, &fit)
                 : scene.settings.mode_3ds == 1 ? Load3dsScene(input, &fit)
                                                : LoadScene(input);
    // A model that cannot be read ends with 1, any other failure with -1.
    if (loaded != 0) return loaded == 1 ? 1 : -1;
    ParseCommandLine(argc, argv, true);
    CheckRowRange();
    FitCameraToPicture();
    FrameFittedView(fit);
    std::printf("\n Number of primitives:\t\t%ld\n\n", static_cast<long>(scene.primitiveCount));
    // The fast engine's kernel is built beside the list; the exact engine
    // regroups the list into its hierarchy.
    HierarchyAccelerator hierarchy;
    std::unique_ptr<Accelerator> fast;
    Accelerator* accelerator = &hierarchy;
    if (scene.settings.engine == Engine::Fast) {
        fast = MakeEmbreeAccelerator();
        accelerator = fast.get();
    }
    accelerator->Build();
    RenderScene(scene, *accelerator, stdout);
    ReleaseRecords();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status;
    try {
        status = Run(argc, argv);
    } catch (const ProgramExit& exit) {
        std::fputs(exit.message.c_str(), stdout);
        status = exit.status;
    } catch (const std::bad_alloc&) {
        QueueOutOfMemory();
    }
    std::fflush(stdout);
    return status;
}
