// The surface values a model material is rendered with: one mapping, used
// by the converter's and the previewer's scene files and by lumra's model
// route alike, so that every route gives the same picture.
#pragma once

#include "common/model3ds.h"
#include "maths/vector.h"

// The weights of every model face's colour.
constexpr double kModelAmbient = 0.5;
constexpr double kModelDiffuse = 0.75;

// The highlight exponent is kept within these bounds: below 1 the highlight
// would light every face turned to a light alike.
constexpr double kMinRoughness = 1;
constexpr double kMaxRoughness = 1000;

// A material as the scene language's surface holds it. `specular` 0 means
// no highlight; `roughness` is then 0 too.
struct MaterialSurfaceValues {
    Color color = {0, 0, 0};  // 0..1
    double ambient = kModelAmbient;
    double diffuse = kModelDiffuse;
    double specular = 0;
    double roughness = 0;
};

// The surface of `material` (an index into model.materials; any other index
// gives kDefaultMeshColor): the diffuse colour (MaterialDiffuse) or, for a
// face drawn with the material's texture (`textured`), white, as the picture
// takes the place of the diffuse colour; with the fixed weights, and a
// white highlight of strength specularStrength times the brightest channel
// of the specular colour (at most 1), with the shininess as its exponent.
// The ambient colour and the opacity are not used: the scene language's
// ambient is a weight of the one colour, and its only see-through term
// bends and darkens rays by the model's size (see docs/model-formats.md).
MaterialSurfaceValues MaterialSurface(const Model3ds& model, int material, bool textured = false);
