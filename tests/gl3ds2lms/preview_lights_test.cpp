// The preview's lights are those lumra renders the export with.

#include "gl3ds2lms/preview_lights.h"

#include <gtest/gtest.h>

#include "common/default_lights.h"
#include "common/material_surface.h"

namespace {

Light3ds MakeLight(float x, float red) {
    Light3ds light;
    light.position[0] = x;
    light.color[0] = light.color[1] = light.color[2] = red;
    return light;
}

TEST(PreviewLights, TheModelsLightsThatGiveLightOrTheAddedOnes) {
    Model3ds model;
    model.boundsMin[0] = model.boundsMin[1] = model.boundsMin[2] = -1;
    model.boundsMax[0] = model.boundsMax[1] = model.boundsMax[2] = 1;
    ExportView view;
    view.position.x = 10;

    // No light: the key and fill lights of the export.
    std::vector<PreviewLight> lights = SceneLights(model, view);
    const auto added = DefaultLights(model, view);
    ASSERT_EQ(lights.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(lights[i].position[0], float(added[i].position.x));
        EXPECT_FLOAT_EQ(lights[i].position[3], 1);  // a point light
        EXPECT_FLOAT_EQ(lights[i].diffuse[0], float(added[i].color.red * kModelDiffuse));
        EXPECT_FLOAT_EQ(lights[i].specular[0], float(added[i].color.red));
    }

    // Only black lights: they are left out, and the added ones light it.
    model.lights = {MakeLight(3, 0)};
    model.lightCount = 1;
    EXPECT_EQ(SceneLights(model, view).size(), 2u);

    // A light that gives light: the model's lights alone, the black one left out.
    model.lights.push_back(MakeLight(5, 0.8f));
    model.lightCount = 2;
    lights = SceneLights(model, view);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_FLOAT_EQ(lights[0].position[0], 5);
    EXPECT_FLOAT_EQ(lights[0].diffuse[1], float(0.8f * kModelDiffuse));
}

TEST(PreviewLights, ShininessWithinOpenGLsRange) {
    EXPECT_FLOAT_EQ(PreviewShininess(0), 0);
    EXPECT_FLOAT_EQ(PreviewShininess(10), 40);
    EXPECT_FLOAT_EQ(PreviewShininess(1000), 128);
}

}  // namespace
