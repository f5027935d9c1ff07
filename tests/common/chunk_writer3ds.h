// A small writer of 3DS chunk trees for tests: builds files chunk by chunk,
// with the right lengths unless a test asks for a wrong one.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace test3ds {

inline std::string U16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string U32(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char((v >> 24) & 0xFF)};
}
inline std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
inline std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float f : values) out += F32(f);
    return out;
}
// A NUL-terminated string.
inline std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

struct Chunk {
    uint16_t id = 0;
    std::string data;
    std::vector<Chunk> children;
    std::optional<uint32_t> length;  // written instead of the true length

    Chunk(uint16_t id_, std::string data_ = "", std::vector<Chunk> children_ = {})
        : id(id_), data(std::move(data_)), children(std::move(children_)) {}

    Chunk& WithLength(uint32_t value) {
        length = value;
        return *this;
    }

    std::string Bytes() const {
        std::string body = data;
        for (const Chunk& child : children) body += child.Bytes();
        uint32_t size = length ? *length : uint32_t(6 + body.size());
        return U16(id) + U32(size) + body;
    }
};

// `levels` chunks of `id`, each holding `prefix` and then the next, the last
// holding `prefix` and `inner`. Written without recursion, so a tree far
// deeper than a stack allows is cheap to build.
inline std::string NestedBytes(uint16_t id, size_t levels, const std::string& prefix = "",
                               const std::string& inner = "") {
    const size_t level = 6 + prefix.size();
    std::string out;
    out.reserve(levels * level + inner.size());
    for (size_t i = 0; i < levels; i++) {
        out += U16(id) + U32(uint32_t((levels - i) * level + inner.size())) + prefix;
    }
    return out + inner;
}

// Common pieces.
inline Chunk Primary(std::vector<Chunk> children) { return Chunk(0x4D4D, "", std::move(children)); }
// An editor chunk with the usual mesh-version chunk as its first child.
inline Chunk Editor(std::vector<Chunk> children) {
    children.insert(children.begin(), Chunk(0x3D3E, U32(3)));
    return Chunk(0x3D3D, "", std::move(children));
}
inline Chunk Object(const std::string& name, std::vector<Chunk> children) {
    return Chunk(0x4000, Str(name), std::move(children));
}
inline Chunk TriMesh(std::vector<Chunk> children) { return Chunk(0x4100, "", std::move(children)); }
inline Chunk Vertices(std::vector<float> xyz) {
    std::string data = U16(unsigned(xyz.size() / 3));
    for (float f : xyz) data += F32(f);
    return Chunk(0x4110, data);
}
// Faces as index triples; `nested` are the chunks inside the face list.
inline Chunk Faces(std::vector<unsigned> indices, std::vector<Chunk> nested = {}) {
    std::string data = U16(unsigned(indices.size() / 3));
    for (size_t i = 0; i < indices.size(); i += 3) {
        data += U16(indices[i]) + U16(indices[i + 1]) + U16(indices[i + 2]) + U16(7);
    }
    return Chunk(0x4120, data, std::move(nested));
}
inline Chunk FaceGroup(const std::string& material, std::vector<unsigned> faces) {
    std::string data = Str(material) + U16(unsigned(faces.size()));
    for (unsigned f : faces) data += U16(f);
    return Chunk(0x4130, data);
}
inline Chunk TexCoords(std::vector<float> uv) {
    std::string data = U16(unsigned(uv.size() / 2));
    for (float f : uv) data += F32(f);
    return Chunk(0x4140, data);
}
inline Chunk Material(std::vector<Chunk> children) {
    return Chunk(0xAFFF, "", std::move(children));
}
inline Chunk MaterialName(const std::string& name) { return Chunk(0xA000, Str(name)); }
inline Chunk Color24(unsigned r, unsigned g, unsigned b) {
    return Chunk(0x0011, std::string{char(r), char(g), char(b)});
}
inline Chunk Diffuse(std::vector<Chunk> colors) { return Chunk(0xA020, "", std::move(colors)); }
inline Chunk ColorFloat(float r, float g, float b) { return Chunk(0x0010, Floats({r, g, b})); }
inline Chunk Percent(int value) { return Chunk(0x0030, U16(unsigned(value) & 0xFFFF)); }
inline Chunk PercentFloat(float value) { return Chunk(0x0031, F32(value)); }
// Material chunks holding a colour or a percentage sub-chunk.
inline Chunk Ambient(std::vector<Chunk> colors) { return Chunk(0xA010, "", std::move(colors)); }
inline Chunk Specular(std::vector<Chunk> colors) { return Chunk(0xA030, "", std::move(colors)); }
inline Chunk Shininess(Chunk percent) { return Chunk(0xA040, "", {std::move(percent)}); }
inline Chunk ShininessStrength(Chunk percent) { return Chunk(0xA041, "", {std::move(percent)}); }
inline Chunk Transparency(Chunk percent) { return Chunk(0xA050, "", {std::move(percent)}); }
inline Chunk TextureMap(const std::string& file) {
    return Chunk(0xA200, "", {Chunk(0xA353, F32(0)), Chunk(0xA300, Str(file))});
}
inline Chunk Camera(std::initializer_list<float> eight) { return Chunk(0x4700, Floats(eight)); }
inline Chunk Light(float x, float y, float z, std::vector<Chunk> children) {
    return Chunk(0x4600, Floats({x, y, z}), std::move(children));
}

// A whole file: a primary chunk with a version chunk and an editor chunk.
inline std::string File(std::vector<Chunk> editorChildren, std::vector<Chunk> after = {}) {
    std::vector<Chunk> top{Chunk(0x0002, U32(3)), Editor(std::move(editorChildren))};
    for (Chunk& c : after) top.push_back(std::move(c));
    return Primary(std::move(top)).Bytes();
}

}  // namespace test3ds
