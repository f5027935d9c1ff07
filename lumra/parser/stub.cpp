// Placeholder until the scene language lands.
#include <cstdio>

#include "load_3ds_scene.h"
#include "scene_loader.h"

int LoadScene(const char*) {
    std::printf("\n Scene loading is not built yet.\n");
    return -1;
}

int Load3dsScene(const char*) {
    std::printf("\n 3DS loading is not built yet.\n");
    return -1;
}
