// Finding and reading the previewer's texture maps.

#include "gl3ds2lms/texture_maps.h"

#include <cstdio>

#include "common/file_names.h"

bool LoadTextureMap(const std::string& modelPath, const char* mapName, Image& picture) {
    const std::string path = FindFileIgnoringCase(FolderOf(modelPath), mapName);
    std::string reason = "not found next to the model";
    if (!path.empty() && ReadImageFile(path.c_str(), picture, reason)) return true;
    WarnTextureNotDrawn(mapName, reason);
    return false;
}

void WarnTextureNotDrawn(const char* mapName, const std::string& reason) {
    // The map keeps the name the model gives it, '\\' included.
    std::printf(" Warning: texture %s not drawn (%s); its material is drawn in its colour\n",
                mapName, reason.c_str());
    std::fflush(stdout);
}
