// Textures: a picture or a checker pattern that multiplies a surface's
// colour. Texture coordinates (u, v) put (0, 0) at the picture's lower-left
// corner, u to the right and v up, one copy of the picture per unit; the
// picture repeats outside 0..1.
#pragma once

#include <vector>

#include "maths/vector.h"

struct Texture {
    // A picture: red, green, blue bytes per texel, rows tightly packed,
    // bottom row first. Empty for a checker.
    int width = 0;
    int height = 0;
    std::vector<unsigned char> texels;
    // A checker: squares of side `squareSize` in texture coordinates, the one
    // holding (0, 0) in `first`, its neighbours in `second`.
    Color first = {0, 0, 0};
    Color second = {0, 0, 0};
    double squareSize = 0;
};

// Makes `texture` the picture of width x height pixels at `pixels` (red,
// green, blue bytes, top row first, as pictures are read); false when
// memory is exhausted.
bool SetPicture(Texture& texture, int width, int height, const unsigned char* pixels);

struct Scene;

// A new texture kept with `scene` as long as it lives; nullptr when memory
// is exhausted.
Texture* NewTexture(Scene& scene);

// The texture's colour at (u, v): bilinear between the four nearest texel
// centres (texel i's centre is at (i + 1/2) / width), or the checker square's
// colour. Coordinates that are not numbers give the colour at (0, 0).
Color TextureColor(const Texture& texture, double u, double v);
