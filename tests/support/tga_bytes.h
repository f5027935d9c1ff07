// The bytes of an uncompressed true-colour TGA picture, for the tests of the
// image readers and of the previewer's textures.
#pragma once

#include <array>
#include <string>
#include <vector>

// Header for `width` x `height` at `depth` bits with the `descriptor` byte,
// then the pixels as given (red, green, blue; stored blue, green, red).
inline std::string TgaBytes(int width, int height, int depth, int descriptor,
                            const std::vector<std::array<unsigned char, 3>>& fileRows) {
    std::string data(18, '\0');
    data[2] = 2;
    data[12] = char(width & 0xFF);
    data[13] = char(width >> 8);
    data[14] = char(height & 0xFF);
    data[15] = char(height >> 8);
    data[16] = char(depth);
    data[17] = char(descriptor);
    for (const auto& p : fileRows) {
        data += char(p[2]);
        data += char(p[1]);
        data += char(p[0]);
    }
    return data;
}
