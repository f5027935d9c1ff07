/*
 * Loads the input as a scene file, where a load that ends in ProgramExit is an ordinary outcome.
 */
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"

int FuzzSceneFile(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    input.Write(data, size);
    try {
        LoadScene("scene.lms", InitialSettings(), FuzzMessages(), FuzzInputFiles(input));
    } catch (const ProgramExit&) {
    }
    return 0;
}
