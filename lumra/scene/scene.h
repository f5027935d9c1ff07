// The one scene of the run: the lists of shapes and lights, the camera and
// the settings.
#pragma once

#include "lumra/scene/camera.h"
#include "lumra/scene/records.h"
#include "lumra/scene/settings.h"
#include "maths/vector.h"

// The one scene of a run. Loading fills it, the hierarchy builder regroups
// `primitives`, and the render threads only read it.
struct Scene {
    Primitive* primitives;
    Primitive* lights;
    int primitiveCount;
    Vector3 SlabNormals[3];
    int leafSize;
    Camera camera;
    Settings settings;
};

extern Scene scene;

// Puts the scene back to its program-start values (main, and tests between
// cases). Every record is released (ReleaseRecords).
void ResetScene();

// Creates a light and pushes it on scene.lights. `direction` is
// target - position and is scaled to unit length here.
// When the direction is zero (a light without a target) it stays zero.
void NewLight(const Vector3& position, const Color& color, LightType light_type,
              AttenuationType attenuation_type, ShadowType shadow_type, double radius,
              int light_samples, double cos_min, double cos_max, const Vector3& direction);

// Gives a primitive its surface; returns false when memory is exhausted.
bool CopySurface(Primitive* primitive, const Surface& surface);

// The all-zero surface a shape has until CopySurface gives it one.
const Surface* BlankSurface();
