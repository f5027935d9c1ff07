#include "common/input_file.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"

namespace {

FuzzFile& Input() {
    static FuzzFile file;
    return file;
}

const char* ToInput(const char*) { return Input().Path(); }

}  // namespace

int FuzzSceneFile(const std::uint8_t* data, std::size_t size) {
    Input().Write(data, size);
    SetInputRedirect(ToInput);
    try {
        LoadScene("scene.lms", InitialSettings(), stdout);
    } catch (const ProgramExit&) {
    }
    SetInputRedirect(nullptr);
    return 0;
}
