// Placeholder until the 3DS render mode lands.
#include <cstdio>

#include "load_3ds_scene.h"

int Load3dsScene(const char*) {
    std::printf("\n 3DS loading is not built yet.\n");
    return -1;
}
