// The lights of the preview.

#include "gl3ds2lms/preview_lights.h"

#include <algorithm>

#include "common/default_lights.h"
#include "common/material_surface.h"
#include "maths/vector.h"

namespace {

// The first three of OpenGL's four floats.
void Put(float out[4], double a, double b, double c) {
    out[0] = float(a);
    out[1] = float(b);
    out[2] = float(c);
}

// Position keeps its default fourth value 1, which makes a point light; 0 would make it
// directional. Only the diffuse colour is weighted, since the surface's own specular value scales
// the highlight.
PreviewLight MakeLight(const Vector3& position, const Color& color) {
    PreviewLight light;
    const Color diffuse = color * kModelDiffuse;
    Put(light.position, position.x, position.y, position.z);
    Put(light.diffuse, diffuse.red, diffuse.green, diffuse.blue);
    Put(light.specular, color.red, color.green, color.blue);
    return light;
}

}  // namespace

std::vector<PreviewLight> SceneLights(const Model3ds& model, const ExportView& shown) {
    std::vector<PreviewLight> lights;
    if (ModelHasLights(model)) {
        for (const Light3ds& light : model.lights) {
            // Skipped lights take up none of OpenGL's few light slots.
            if (!LightGivesLight(light)) continue;
            const Color color = {light.color[0], light.color[1], light.color[2]};
            lights.push_back(MakeLight(VectorOf(light.position), color));
        }
        return lights;
    }
    for (const AddedLight& light : DefaultLights(model, shown))
        lights.push_back(MakeLight(light.position, light.color));
    return lights;
}

// Roughness 10 gives 40; 50 would give 200 and is cut to 128, the largest exponent glMaterialf
// accepts. Negative values become 0.
float PreviewShininess(double roughness) { return float(std::clamp(4 * roughness, 0.0, 128.0)); }
