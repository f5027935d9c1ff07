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

// One run, every message of it on `out`.
int Run(std::FILE* out, int argc, const char* const* argv) {
    PrintBanner(out);
    if (argc < 2) ExitProgram(-1, UsageText());
    // The first pass learns the input and reports corrected values; the
    // loader starts from what it set (-inc, -engine, -up are seen while
    // loading). The second, after loading, lets every option override what
    // the scene file set, without repeating those reports.
    Settings settings = InitialSettings();
    ParseCommandLine(argc, argv, settings, out);
    const char* input = settings.input_name;
    ModelViewFit fit;
    // A model named after -3ds is what the user wants rendered; read as a
    // settings file it would only give a parse error.
    const bool model = IsModelFile(input);
    if (model && settings.mode_3ds == 1)
        std::fprintf(out, " %s is a model, not a settings file: rendering the model itself\n",
                     input);
    // A model that cannot be read ends the run with 1, any other failure
    // with -1.
    Scene scene = model                    ? LoadModelScene(input, settings, out, &fit)
                  : settings.mode_3ds == 1 ? Load3dsScene(input, settings, out, &fit)
                                           : LoadScene(input, settings, out);
    ParseCommandLine(argc, argv, scene.settings, out, true);
    CheckRowRange(scene.settings);
    FitCameraToPicture(scene, out);
    FrameFittedView(scene, fit, out);
    std::fprintf(out, "\n Number of primitives:\t\t%ld\n\n",
                 static_cast<long>(scene.primitiveCount));
    // Either engine's structure is built beside the scene's list.
    HierarchyAccelerator hierarchy;
    std::unique_ptr<Accelerator> fast;
    Accelerator* accelerator = &hierarchy;
    if (scene.settings.engine == Engine::Fast) {
        fast = MakeEmbreeAccelerator();
        accelerator = fast.get();
    }
    accelerator->Build(scene);
    RenderScene(scene, *accelerator, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status;
    try {
        status = Run(stdout, argc, argv);
    } catch (const ProgramExit& exit) {
        // Written whole: a report may hold the NUL byte that stopped the lexer.
        std::fwrite(exit.message.data(), 1, exit.message.size(), stdout);
        status = exit.status;
    } catch (const std::bad_alloc&) {
        QueueOutOfMemory();
    }
    std::fflush(stdout);
    return status;
}
