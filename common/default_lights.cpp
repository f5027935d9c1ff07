// Default lights for a model without its own, and the report of the
// framing chosen for a model.

#include "common/default_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The key light comes from this far round to the left of the eye and this
// far above it, as seen from the model's centre.
constexpr double kKeyTurnDegrees = 40;
constexpr double kKeyRaiseDegrees = 20;
// A white face lit full on by both, with the model surfaces' weights
// (ambient 0.5, diffuse 0.75), reaches 0.5 + 0.75 * (0.45 + 0.2) = 0.9875:
// light materials keep their shading instead of clipping to white.
constexpr double kKeyBrightness = 0.45;
constexpr double kFillBrightness = 0.2;

double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

bool LightGivesLight(const Light3ds& light) {
    double sum = 0;
    for (int k = 0; k < 3; k++) {
        if (!std::isfinite(light.position[k]) || !std::isfinite(light.color[k]) ||
            light.color[k] < 0)
            return false;
        sum += light.color[k];
    }
    return sum > 0;
}

bool ModelHasLights(const Model3ds& model) {
    if (model.lightCount <= 0) return false;
    return std::any_of(model.lights.begin(), model.lights.end(), LightGivesLight);
}

std::array<AddedLight, 2> DefaultLights(const Model3ds& model, const ExportView& view) {
    const Vector3 toEye = Sub(view.position, view.lookAt);
    double distance = Length(toEye);
    // Far enough to light the whole model from about one side.
    if (ModelHasBounds(model)) {
        const double diagonal = Length(Sub(VectorOf(model.boundsMax), VectorOf(model.boundsMin)));
        distance = std::max(distance, 2 * diagonal);
    }
    if (!(distance > 0) || !std::isfinite(distance)) distance = 1;

    double azimuth = std::atan2(toEye.y, toEye.x) + Radians(kKeyTurnDegrees);
    double across = std::hypot(toEye.x, toEye.y);
    double elevation = std::atan2(toEye.z, across) + Radians(kKeyRaiseDegrees);
    elevation = std::min(elevation, Radians(75));
    if (!std::isfinite(azimuth)) azimuth = 0;

    // Each coordinate as distance * cos * cos, in that order: AddScaled would
    // multiply the two angles' terms first and round otherwise.
    AddedLight key{"key",
                   {view.lookAt.x + distance * std::cos(elevation) * std::cos(azimuth),
                    view.lookAt.y + distance * std::cos(elevation) * std::sin(azimuth),
                    view.lookAt.z + distance * std::sin(elevation)},
                   {kKeyBrightness, kKeyBrightness, kKeyBrightness}};
    AddedLight fill{"fill", view.position, {kFillBrightness, kFillBrightness, kFillBrightness}};
    return {key, fill};
}

void PrintModelFraming(std::FILE* out, const Model3ds& model, const ExportView& view,
                       int cameraIndex, bool addedLightsOn) {
    if (ModelHasBounds(model)) {
        std::fprintf(out, " Model bounds: <%g %g %g> to <%g %g %g>\n", double(model.boundsMin[0]),
                     double(model.boundsMin[1]), double(model.boundsMin[2]),
                     double(model.boundsMax[0]), double(model.boundsMax[1]),
                     double(model.boundsMax[2]));
    } else {
        std::fprintf(out, " Model bounds: none (no face)\n");
    }
    if (ModelHasCamera(model)) {
        int count = std::min(model.cameraCount, int(model.cameras.size()));
        std::fprintf(out, " View: camera %d of the model", std::clamp(cameraIndex, 0, count - 1));
    } else {
        std::fprintf(out, " View: fitted to the bounds (no camera in the model)");
    }
    std::fprintf(out, ", position <%g %g %g> look_at <%g %g %g> fov %g\n", view.position.x,
                 view.position.y, view.position.z, view.lookAt.x, view.lookAt.y, view.lookAt.z,
                 view.fov);
    if (ModelHasLights(model)) {
        int used = int(std::count_if(model.lights.begin(), model.lights.end(), LightGivesLight));
        std::fprintf(out, " Lights: the model's %d\n", used);
    } else if (!addedLightsOn) {
        std::fprintf(out, " Lights: none (no light in the model, added lights switched off)\n");
    } else {
        std::array<AddedLight, 2> added = DefaultLights(model, view);
        std::fprintf(out, " Lights: added (no light in the model)");
        for (const AddedLight& light : added) {
            std::fprintf(out, ", %s light at <%g %g %g> color %g", light.role, light.position.x,
                         light.position.y, light.position.z, light.color.red);
        }
        std::fprintf(out, "\n");
    }
}
