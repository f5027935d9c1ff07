/*
 * Pairs each corpus folder name with its target function; the size must match the header's
 * declaration.
 */
#include "fuzz_targets.h"

const FuzzTarget kFuzzTargets[7] = {
    {"scene_file", FuzzSceneFile},    {"scene_render", FuzzSceneRender},
    {"settings3ds", FuzzSettings3ds}, {"reader3ds", FuzzReader3ds},
    {"tga_texture", FuzzTgaTexture},  {"command_lines", FuzzCommandLines},
    {"model_scene", FuzzModelScene},
};
