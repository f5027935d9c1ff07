// Small 3DS files built byte by byte for the previewer's tests.
#pragma once

#include <initializer_list>
#include <string>

inline std::string Chunk(unsigned id, const std::string& payload) {
    std::string out;
    unsigned length = unsigned(payload.size()) + 6;
    out += char(id & 0xFF);
    out += char(id >> 8);
    for (int i = 0; i < 4; i++) out += char((length >> (8 * i)) & 0xFF);
    return out + payload;
}

inline std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

inline std::string U16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// A named camera object.
inline std::string CameraObject(const std::string& name, float x, float lens) {
    return Chunk(0x4000, name + '\0' + Chunk(0x4700, Floats({x, 0, 0, 0, 0, 0, 0, lens})));
}

// A named light object with a float colour; a spot when `spot` is set.
inline std::string LightObject(const std::string& name, float x, bool spot) {
    std::string light = Floats({x, 5, 5}) + Chunk(0x0010, Floats({0.5f, 0.25f, 1}));
    if (spot) light += Chunk(0x4610, Floats({0, 0, 0, 20, 30}));
    return Chunk(0x4000, name + '\0' + Chunk(0x4600, light));
}

// A mesh with one triangle across the box (-1, -1, -1)..(1, 1, 1).
inline std::string TriangleObject(const std::string& name) {
    std::string mesh =
        Chunk(0x4100, Chunk(0x4110, U16(3) + Floats({-1, -1, -1, 1, 1, 1, 1, -1, 0})) +
                          Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0)));
    return Chunk(0x4000, name + '\0' + mesh);
}

// A whole file: the primary chunk around the editor data (whose first child
// is always passed over by the reader, so a version chunk goes first).
inline std::string Model3dsFile(const std::string& objects) {
    return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x3D3E, Floats({3})) + objects));
}
