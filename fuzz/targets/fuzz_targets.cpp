#include "fuzz_targets.h"

const FuzzTarget kFuzzTargets[5] = {
    {"scene_file", FuzzSceneFile},       {"settings3ds", FuzzSettings3ds},
    {"reader3ds", FuzzReader3ds},        {"tga_texture", FuzzTgaTexture},
    {"command_lines", FuzzCommandLines},
};
