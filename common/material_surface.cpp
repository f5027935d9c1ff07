// The mapping of a model material to surface values.

#include "common/material_surface.h"

#include <algorithm>

MaterialSurfaceValues MaterialSurface(const Model3ds& model, int material, bool textured) {
    MaterialSurfaceValues surface;
    const unsigned char* diffuse = MaterialDiffuse(model, material);
    surface.color =
        textured ? Color{1, 1, 1}
                 : Color{double(diffuse[0]), double(diffuse[1]), double(diffuse[2])} * (1.0 / 255);
    if (material < 0 || size_t(material) >= model.materials.size()) return surface;
    const Material3ds& m = model.materials[size_t(material)];
    if (!m.hasSpecular) return surface;
    // Damaged or odd files can hold any float: NaN fails every comparison
    // below and so gives no highlight.
    double brightest =
        std::max({double(m.specular[0]), double(m.specular[1]), double(m.specular[2])});
    double strength = double(m.specularStrength) * brightest;
    if (!(strength > 0)) return surface;
    surface.specular = std::min(strength, 1.0);
    double exponent = double(m.shininess);
    surface.roughness =
        exponent >= kMinRoughness ? std::min(exponent, kMaxRoughness) : kMinRoughness;
    return surface;
}
