// The lights added to a 3DS model that has none of its own, so that its
// faces are not left in ambient light alone. Shared by lumra's 3DS mode,
// 3ds2lms and gl3ds2lms's parameters file.
#pragma once

#include <array>
#include <cstdio>

#include "common/initial_view.h"
#include "common/model3ds.h"
#include "maths/vector.h"

struct AddedLight {
    const char* role;  // "key" or "fill"
    Vector3 position;
    Color color;
};

// True when the light can be written for lumra and gives light: finite
// position and colour, no component below 0, not all 0. Real files hold
// lights without a colour (0 0 0), which the scene language rejects.
bool LightGivesLight(const Light3ds& light);

// True when the model has a light of its own that gives light.
bool ModelHasLights(const Model3ds& model);

// A key light above the view and to its left, and a weaker fill light at
// the eye, which reaches every face that the camera sees. Point lights
// without attenuation, so only their directions matter.
std::array<AddedLight, 2> DefaultLights(const Model3ds& model, const ExportView& view);

// Prints on `out` the model's bounds, the view chosen (the model's camera
// `cameraIndex` or the fitted one) and the lights used: the model's, the
// added ones, or none when `addedLightsOn` is false.
void PrintModelFraming(std::FILE* out, const Model3ds& model, const ExportView& view,
                       int cameraIndex, bool addedLightsOn);
