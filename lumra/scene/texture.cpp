/*
 * Creates a scene's textures, fills them with pictures and looks up their colours. NewTexture
 * leaves a texture without texels, which TextureColor reads as a checker; once SetPicture has
 * stored pixels, the same lookup blends texels instead.
 */
#include "lumra/scene/texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "lumra/scene/scene.h"

namespace {

// The texel index of position x (in texels), repeated into 0..size-1.
int Wrap(double x, int size) {
    double r = std::fmod(x, double(size));
    // fmod keeps the sign of x, so position -1 in 4 texels leaves -1 and becomes 3.
    if (r < 0) r += size;
    int i = int(r);
    return i >= size ? 0 : i;
}

// a + (b - a) f: exactly a where a and b agree.
double Mix(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

Texture* NewTexture(Scene& scene) {
    auto& textures = scene.storage.textures;
    try {
        // Each texture has its own allocation, so pointers held by surfaces survive growth of the
        // vector.
        textures.push_back(std::make_unique<Texture>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return textures.back().get();
}

bool SetPicture(Texture& texture, int width, int height, const unsigned char* pixels) {
    const std::size_t rowBytes = std::size_t(width) * 3;
    try {
        // Resizing comes before the size is set, so running out of memory leaves the old picture
        // intact.
        texture.texels.resize(rowBytes * std::size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    texture.width = width;
    texture.height = height;
    // The texture keeps the bottom row first, as v runs up.
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels + std::size_t(height - 1 - row) * rowBytes, rowBytes,
                    texture.texels.data() + std::size_t(row) * rowBytes);
    return true;
}

Color TextureColor(const Texture& texture, double u, double v) {
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    if (texture.texels.empty()) {
        const double size = texture.squareSize;
        // With squares of 0.5, (0.75, -0.25) gives 1 + -1 = 0, even, hence `first`; a negative odd
        // sum leaves -1, hence `second`.
        const double i = std::floor(u / size) + std::floor(v / size);
        return std::fmod(i, 2.0) == 0 ? texture.first : texture.second;
    }
    const int w = texture.width;
    const int h = texture.height;
    // Positions in texels, measured so that texel centres fall on whole numbers.
    const double x = (u - std::floor(u)) * w - 0.5;
    const double y = (v - std::floor(v)) * h - 0.5;
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const double fx = x - x0;
    const double fy = y - y0;
    // At u = 0 and w = 4, x is -0.5: columns 3 and 0 mix equally, which joins neighbouring copies
    // without a seam.
    const int i0 = Wrap(x0, w), i1 = Wrap(x0 + 1, w);
    const int j0 = Wrap(y0, h), j1 = Wrap(y0 + 1, h);
    const unsigned char* t = texture.texels.data();
    auto at = [&](int i, int j, int c) {
        return double(t[3 * (std::size_t(j) * std::size_t(w) + std::size_t(i)) + std::size_t(c)]);
    };
    double rgb[3];
    for (int c = 0; c < 3; c++) {
        const double below = Mix(at(i0, j0, c), at(i1, j0, c), fx);
        const double above = Mix(at(i0, j1, c), at(i1, j1, c), fx);
        rgb[c] = Mix(below, above, fy) / 255.0;
    }
    return {rgb[0], rgb[1], rgb[2]};
}
