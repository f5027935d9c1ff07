// The lights of the preview.

#include "gl3ds2lms/preview_lights.h"

#include <algorithm>

#include "common/default_lights.h"
#include "common/material_surface.h"

namespace {

// Builds the preview's light list. SceneLights picks one source, the model's own lights or the
// added ones, never a mix, and MakeLight narrows each to float. Only the diffuse colour is scaled
// by kModelDiffuse; position w keeps its default 1, which makes it a point light to OpenGL.
PreviewLight MakeLight(const double position[3], const double color[3]) {
    PreviewLight light;
    for (int k = 0; k < 3; k++) {
        light.position[k] = float(position[k]);
        light.diffuse[k] = float(color[k] * kModelDiffuse);
        light.specular[k] = float(color[k]);
    }
    return light;
}

}  // namespace

std::vector<PreviewLight> SceneLights(const Model3ds& model, const ExportView& shown) {
    std::vector<PreviewLight> lights;
    if (ModelHasLights(model)) {
        for (const Light3ds& light : model.lights) {
            if (!LightGivesLight(light)) continue;
            const double position[3] = {light.position[0], light.position[1], light.position[2]};
            const double color[3] = {light.color[0], light.color[1], light.color[2]};
            lights.push_back(MakeLight(position, color));
        }
        return lights;
    }
    for (const AddedLight& light : DefaultLights(model, shown))
        lights.push_back(MakeLight(light.position, light.color));
    return lights;
}

// Roughness 10 gives 40; from 32 upward the result stays at 128.
float PreviewShininess(double roughness) { return float(std::clamp(4 * roughness, 0.0, 128.0)); }
