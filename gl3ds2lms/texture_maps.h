// The texture maps the previewer draws (-x): the pictures the model's
// materials name, found next to the model and read by common/image_readers.h.
#pragma once

#include <string>

#include "common/image_readers.h"

// Reads the map `mapName` of a material of the model `modelPath`, looked
// for next to the model with its letters in any case (FindFileIgnoringCase).
// Returns true with `picture` filled, or false after printing one warning
// line that names the map and says why; the material is then drawn in its
// colour.
bool LoadTextureMap(const std::string& modelPath, const char* mapName, Image& picture);

// The warning of a map that is not drawn: " Warning: texture NAME not drawn
// (REASON); its material is drawn in its colour".
void WarnTextureNotDrawn(const char* mapName, const std::string& reason);
