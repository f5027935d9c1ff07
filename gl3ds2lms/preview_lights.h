// The lights of the preview: the lights lumra renders the exported scene
// with, weighted as the model surfaces weigh them, so that the window shows
// the brightness of the render. Kept apart from OpenGL so that it can be
// checked without a window.
#pragma once

#include <vector>

#include "common/initial_view.h"
#include "common/model3ds.h"

// One OpenGL light: a point light without attenuation, in the model's
// coordinates, whose diffuse colour is the light's colour times the
// surfaces' diffuse weight. A face's colour c then comes out of OpenGL as
// lumra shades it: c x ambient weight (the light model's ambient) plus
// c x diffuse weight x the light's colour x cos(angle) for every light.
struct PreviewLight {
    float position[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};  // the highlight's: the light's colour
};

// The model's lights that give light (LightGivesLight), or, for a model
// without any, the key and fill lights added for the view `shown`
// (DefaultLights), as the exported parameters file and lumra's model mode
// have them.
std::vector<PreviewLight> SceneLights(const Model3ds& model, const ExportView& shown);

// The OpenGL shininess (0..128, Blinn's half-vector exponent) closest to a
// surface's roughness (the exponent of lumra's mirror-direction highlight):
// about four times as large, within OpenGL's range.
float PreviewShininess(double roughness);
