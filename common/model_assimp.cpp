// The assimp route into the model records: a file system of ours for the
// importer, and the walk from its scene to meshes, materials, cameras and
// lights.

#include "common/model_assimp.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/initial_view.h"
#include "common/input_file.h"
#include "maths/vector.h"

namespace {

// A tree deeper than this is not a model; a file that nests nodes without
// end must not exhaust the walk.
constexpr int kMaxNodeDepth = 256;
// Triangles after every instance is expanded: past this a file that places
// one big mesh many times would take all memory.
constexpr std::size_t kMaxTriangles = std::size_t(1) << 26;

using FileBytes = std::shared_ptr<const std::vector<unsigned char>>;

// A file read whole through OpenInputFile, served from memory.
class MemoryStream : public Assimp::IOStream {
  public:
    explicit MemoryStream(FileBytes bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || pos_ >= bytes_->size()) return 0;
        size_t whole = std::min(count, (bytes_->size() - pos_) / size);
        std::memcpy(buffer, bytes_->data() + pos_, whole * size);
        pos_ += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        // As assimp's own memory stream: from the end, the offset counts back.
        size_t size = bytes_->size(), target;
        if (origin == aiOrigin_SET) {
            target = offset;
        } else if (origin == aiOrigin_CUR) {
            if (offset > size - pos_) return aiReturn_FAILURE;
            target = pos_ + offset;
        } else {
            if (offset > size) return aiReturn_FAILURE;
            target = size - offset;
        }
        if (target > size) return aiReturn_FAILURE;
        pos_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return pos_; }
    size_t FileSize() const override { return bytes_->size(); }
    void Flush() override {}

  private:
    FileBytes bytes_;
    size_t pos_ = 0;
};

// Every file the importer opens, the model and the files beside it, goes
// through OpenInputFile: regular files only, no larger than InputLimit().
// The importer opens a file once for each reader that looks at it: each is
// read once, and a refused one named once.
class BoundedFileSystem : public Assimp::IOSystem {
  public:
    explicit BoundedFileSystem(std::FILE* out) : out_(out) {}
    bool Exists(const char* path) const override {
        struct stat info;
        return stat(path, &info) == 0;
    }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        if (mode == nullptr || std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a'))
            return nullptr;
        auto known = files_.find(path);
        if (known != files_.end()) return known->second ? new MemoryStream(known->second) : nullptr;
        bool refused = false;
        std::FILE* file = OpenInputFile(out_, path, &refused);
        if (file == nullptr) {
            // A refused file is not opened again.
            if (refused) files_[path] = nullptr;
            return nullptr;
        }
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        bool read = ReadInputFile(out_, file, path, *bytes);
        std::fclose(file);
        files_[path] = read ? bytes : nullptr;
        return read ? new MemoryStream(bytes) : nullptr;
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    // True when `path` was refused, with its own printed line.
    bool Refused(const char* path) const {
        auto known = files_.find(path);
        return known != files_.end() && !known->second;
    }

  private:
    std::FILE* out_;  // where a refused file is named
    std::map<std::string, FileBytes> files_;
};

// Row-major 4x4 transform in double precision.
struct Transform {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Transform Multiply(const Transform& a, const Transform& b) {
    Transform r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double sum = 0;
            for (int k = 0; k < 4; k++) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Transform FromAssimp(const aiMatrix4x4& a) {
    Transform t;
    const float* rows[4] = {a[0], a[1], a[2], a[3]};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) t.m[i][j] = rows[i][j];
    return t;
}

void Point(const Transform& t, const aiVector3D& v, float out[3]) {
    for (int i = 0; i < 3; i++)
        out[i] = float(t.m[i][0] * v.x + t.m[i][1] * v.y + t.m[i][2] * v.z + t.m[i][3]);
}

Vector3 Direction(const Transform& t, const aiVector3D& v) {
    const auto& m = t.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

double Determinant3(const Transform& t) {
    const auto& m = t.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Normals go through the inverse transpose of the linear part; its scale
// does not matter, since they are made unit length, so the cofactor matrix
// serves.
Transform NormalTransform(const Transform& t) {
    const auto& m = t.m;
    Transform c;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c.m[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    c.m[0][3] = c.m[1][3] = c.m[2][3] = 0;
    return c;
}

void CopyName(char* field, std::size_t size, const aiString& name) {
    std::size_t length = std::min<std::size_t>(name.length, size - 1);
    length = std::min<std::size_t>(length, MAXLEN - 1);
    std::memcpy(field, name.data, length);
    field[length] = 0;
}

unsigned char ColorByte(float value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<unsigned char>(std::lround(value * 255.0f));
}

// The picture the file holds for a texture path: "*N" for its N-th, or one
// of the same file name (as assimp looks them up); nullptr when none.
const aiTexture* EmbeddedTexture(const aiScene& scene, const aiString& path) {
    if (scene.mTextures == nullptr || path.length == 0) return nullptr;
    const char* name = path.C_Str();
    if (name[0] == '*') {
        char* end = nullptr;
        unsigned long index = std::strtoul(name + 1, &end, 10);
        if (end == name + 1 || *end != 0 || index >= scene.mNumTextures) return nullptr;
        return scene.mTextures[index];
    }
    auto shortName = [](const char* file) {
        const char* start = file;
        for (const char* p = file; *p != 0; p++)
            if (*p == '/' || *p == '\\') start = p + 1;
        return start;
    };
    for (unsigned i = 0; i < scene.mNumTextures; i++) {
        const aiTexture* texture = scene.mTextures[i];
        if (texture != nullptr &&
            std::strcmp(shortName(texture->mFilename.C_Str()), shortName(name)) == 0)
            return texture;
    }
    return nullptr;
}

// An embedded picture as a file would hold it: compressed ones as they are,
// plain texels (blue, green, red, alpha) as a PPM picture. Empty when the
// picture has no data or is too large to be one.
std::vector<unsigned char> EmbeddedBytes(const aiTexture& texture) {
    std::vector<unsigned char> bytes;
    if (texture.pcData == nullptr || texture.mWidth == 0) return bytes;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(texture.pcData);
    if (texture.mHeight == 0) return std::vector<unsigned char>(data, data + texture.mWidth);
    const std::uint64_t texels = std::uint64_t(texture.mWidth) * texture.mHeight;
    if (texels > (std::uint64_t(1) << 26)) return bytes;
    const std::string header =
        "P6\n" + std::to_string(texture.mWidth) + " " + std::to_string(texture.mHeight) + "\n255\n";
    bytes.assign(header.begin(), header.end());
    bytes.reserve(header.size() + std::size_t(texels) * 3);
    for (std::uint64_t i = 0; i < texels; i++) {
        const aiTexel& texel = texture.pcData[i];
        bytes.insert(bytes.end(), {texel.r, texel.g, texel.b});
    }
    return bytes;
}

// The material's diffuse (or glTF base colour) texture: its name and, when
// the file holds the picture, the picture.
void ConvertTextureMap(const aiScene& scene, const aiMaterial& material, Material3ds& record) {
    aiString path;
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &path) != aiReturn_SUCCESS &&
        material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) != aiReturn_SUCCESS)
        return;
    if (path.length == 0) return;
    CopyName(record.mapName, sizeof record.mapName, path);
    if (const aiTexture* embedded = EmbeddedTexture(scene, path))
        record.mapBytes = EmbeddedBytes(*embedded);
}

Material3ds ConvertMaterial(const aiScene& scene, const aiMaterial* material) {
    Material3ds record;
    if (material == nullptr) {
        std::memcpy(record.diffuse, kDefaultMeshColor, 3);
        return record;
    }
    aiString name;
    if (material->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS)
        CopyName(record.name, sizeof record.name, name);
    ConvertTextureMap(scene, *material, record);
    aiColor4D color(0.8f, 0.8f, 0.8f, 1.0f);
    if (material->Get(AI_MATKEY_COLOR_DIFFUSE, color) != aiReturn_SUCCESS)
        material->Get(AI_MATKEY_BASE_COLOR, color);
    record.diffuse[0] = ColorByte(color.r);
    record.diffuse[1] = ColorByte(color.g);
    record.diffuse[2] = ColorByte(color.b);
    aiColor3D other;
    if (material->Get(AI_MATKEY_COLOR_AMBIENT, other) == aiReturn_SUCCESS) {
        record.hasAmbient = true;
        record.ambient[0] = other.r;
        record.ambient[1] = other.g;
        record.ambient[2] = other.b;
    }
    if (material->Get(AI_MATKEY_COLOR_SPECULAR, other) == aiReturn_SUCCESS) {
        record.hasSpecular = true;
        record.specular[0] = other.r;
        record.specular[1] = other.g;
        record.specular[2] = other.b;
    }
    float value = 0;
    if (material->Get(AI_MATKEY_SHININESS_STRENGTH, value) == aiReturn_SUCCESS)
        record.specularStrength = value;
    // Diffuse-only shading models have no highlight: their specular colour
    // is often only the importer's default (COLLADA's lambert has one), and
    // an OBJ material takes a highlight only with `illum 2` or above.
    int shading = aiShadingMode_Phong;
    material->Get(AI_MATKEY_SHADING_MODEL, shading);
    if (shading == aiShadingMode_Flat || shading == aiShadingMode_Gouraud ||
        shading == aiShadingMode_NoShading || shading == aiShadingMode_OrenNayar ||
        shading == aiShadingMode_Minnaert)
        record.specularStrength = 0;
    if (material->Get(AI_MATKEY_SHININESS, value) == aiReturn_SUCCESS) record.shininess = value;
    if (material->Get(AI_MATKEY_OPACITY, value) == aiReturn_SUCCESS) record.opacity = value;
    return record;
}

// One node and its transform from the root.
struct PlacedNode {
    const aiNode* node;
    Transform toWorld;
};

// Every node under the root with its world transform, parents first.
std::vector<PlacedNode> PlaceNodes(const aiNode* root) {
    std::vector<PlacedNode> placed;
    if (root == nullptr) return placed;
    struct Pending {
        const aiNode* node;
        Transform parent;
        int depth;
    };
    std::vector<Pending> stack{{root, Transform(), 0}};
    while (!stack.empty()) {
        Pending top = stack.back();
        stack.pop_back();
        Transform world = Multiply(top.parent, FromAssimp(top.node->mTransformation));
        placed.push_back({top.node, world});
        if (top.depth >= kMaxNodeDepth || top.node->mChildren == nullptr) continue;
        for (unsigned i = top.node->mNumChildren; i-- > 0;)
            if (top.node->mChildren[i] != nullptr)
                stack.push_back({top.node->mChildren[i], world, top.depth + 1});
    }
    return placed;
}

const PlacedNode* FindNode(const std::vector<PlacedNode>& nodes, const aiString& name) {
    for (const PlacedNode& placed : nodes)
        if (placed.node->mName == name) return &placed;
    return nullptr;
}

bool Finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// For each vertex the first vertex of the mesh at the same place (same bits)
// and, with `uv`, the same first texture coordinates. Importers give each
// face corner a vertex of its own (OBJ, STL); without the file's normals
// the faces must share their vertices to be smoothed together. A textured
// mesh keeps vertices apart where its texture coordinates differ (the seams
// of its picture), as a 3DS file does. An open-addressed table keeps this
// to one allocation.
std::vector<unsigned> SharedVertices(const aiMesh& mesh, bool uv) {
    const unsigned count = mesh.mNumVertices;
    std::vector<unsigned> first(count);
    std::size_t slots = 16;
    while (slots < std::size_t(count) * 2) slots *= 2;
    constexpr unsigned kEmpty = ~0u;
    std::vector<unsigned> table(slots, kEmpty);
    const int words = uv ? 5 : 3;
    auto bits = [&mesh](unsigned v, int k) {
        const float* value =
            k < 3 ? &(&mesh.mVertices[v].x)[k] : &(&mesh.mTextureCoords[0][v].x)[k - 3];
        std::uint32_t word;
        std::memcpy(&word, value, sizeof word);
        return word;
    };
    auto same = [&](unsigned a, unsigned b) {
        for (int k = 0; k < words; k++)
            if (bits(a, k) != bits(b, k)) return false;
        return true;
    };
    for (unsigned v = 0; v < count; v++) {
        std::uint64_t h = bits(v, 0) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29)) + bits(v, 1) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31)) + bits(v, 2) * 0x94D049BB133111EBull;
        for (int k = 3; k < words; k++) h = (h ^ (h >> 29)) + bits(v, k) * 0x9E3779B97F4A7C15ull;
        std::size_t slot = std::size_t(h ^ (h >> 32)) & (slots - 1);
        for (;; slot = (slot + 1) & (slots - 1)) {
            unsigned other = table[slot];
            if (other == kEmpty) {
                table[slot] = first[v] = v;
                break;
            }
            if (same(other, v)) {
                first[v] = other;
                break;
            }
        }
    }
    return first;
}

// The triangles of `mesh` placed by `toWorld`, or false when the mesh has
// none (points and lines only).
bool ConvertMesh(const aiMesh& mesh, const Transform& toWorld, const aiNode& node,
                 const std::vector<Material3ds>& materials, unsigned materialCount,
                 Mesh3ds& record) {
    if (mesh.mVertices == nullptr || mesh.mFaces == nullptr || mesh.mNumVertices == 0) return false;
    // Texture coordinates are kept for a mesh whose material has a texture.
    const bool textured = mesh.mTextureCoords[0] != nullptr &&
                          mesh.mMaterialIndex < materialCount &&
                          MaterialNamesMap(materials[mesh.mMaterialIndex]);
    const bool mirrored = Determinant3(toWorld) < 0;
    // Normals that are zero or not numbers say the file has none to keep.
    bool fileNormals = mesh.mNormals != nullptr;
    for (unsigned v = 0; v < mesh.mNumVertices && fileNormals; v++)
        fileNormals = Finite(mesh.mNormals[v]) && mesh.mNormals[v].SquareLength() > 0;
    // The vertices kept, in mesh order, and each one's place among them.
    std::vector<unsigned> place(mesh.mNumVertices), kept;
    if (fileNormals) {
        kept.resize(mesh.mNumVertices);
        for (unsigned v = 0; v < mesh.mNumVertices; v++) place[v] = kept[v] = v;
    } else {
        const std::vector<unsigned> first = SharedVertices(mesh, textured);
        for (unsigned v = 0; v < mesh.mNumVertices; v++) {
            if (first[v] == v) {
                place[v] = unsigned(kept.size());
                kept.push_back(v);
            } else {
                place[v] = place[first[v]];
            }
        }
    }
    record.faces.reserve(mesh.mNumFaces);
    for (unsigned f = 0; f < mesh.mNumFaces; f++) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || face.mIndices == nullptr) continue;
        Face3ds triangle;
        bool inside = true;
        for (int k = 0; k < 3; k++) {
            unsigned index = face.mIndices[mirrored ? 2 - k : k];
            inside = inside && index < mesh.mNumVertices;
            triangle.index[k] = inside ? place[index] : 0;
        }
        if (inside) record.faces.push_back(triangle);
    }
    if (record.faces.empty()) return false;

    CopyName(record.name, sizeof record.name, node.mName.length > 0 ? node.mName : mesh.mName);
    const std::size_t count = kept.size();
    record.vertices.resize(count * 3);
    for (std::size_t i = 0; i < count; i++)
        Point(toWorld, mesh.mVertices[kept[i]], &record.vertices[i * 3]);
    if (fileNormals) {
        const Transform normalTransform = NormalTransform(toWorld);
        record.normals.resize(record.vertices.size());
        bool usable = true;
        for (std::size_t i = 0; i < count && usable; i++) {
            Vector3 n = Direction(normalTransform, mesh.mNormals[kept[i]]);
            // A transform that flattens the model leaves no direction.
            usable = TryNormalizeByDivision(n);
            if (!usable) break;
            record.normals[i * 3] = float(n.x);
            record.normals[i * 3 + 1] = float(n.y);
            record.normals[i * 3 + 2] = float(n.z);
        }
        if (!usable) record.normals.clear();
    }
    record.vertexCount = int(count);
    record.faceCount = int(record.faces.size());
    // As the 3DS reader leaves them: a coordinate pair for every vertex.
    record.texCoords.assign(count * 2, 0.0f);
    if (textured) {
        for (std::size_t i = 0; i < count; i++) {
            record.texCoords[i * 2] = mesh.mTextureCoords[0][kept[i]].x;
            record.texCoords[i * 2 + 1] = mesh.mTextureCoords[0][kept[i]].y;
        }
        record.texCoordCount = int(count);
        record.textured = 1;
    }
    record.materialIndex = mesh.mMaterialIndex < materialCount ? int(mesh.mMaterialIndex) : -1;
    return true;
}

// Horizontal field of view in degrees to the lens that gives it: the lens
// table is monotonic, so halving the interval finds it.
float FovToLens(double fov) {
    float low = 15, high = 1000;
    for (int i = 0; i < 40; i++) {
        float middle = (low + high) / 2;
        if (LensToFov(middle) > fov)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

struct Box {
    Vector3 center = {0, 0, 0};
    double size = 1;  // diagonal, at least 1
};

Box MeshBox(const Model3ds& model) {
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (const Mesh3ds& mesh : model.meshes)
        for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
            for (int k = 0; k < 3; k++) {
                double v = mesh.vertices[i + k];
                if (!std::isfinite(v)) continue;
                low[k] = std::min(low[k], v);
                high[k] = std::max(high[k], v);
            }
    Box box;
    if (!(low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2])) return box;
    const Vector3 lowest = {low[0], low[1], low[2]}, highest = {high[0], high[1], high[2]};
    box.center = Divide(Add(lowest, highest), 2);
    box.size = std::max(1.0, Length(Sub(highest, lowest)));
    return box;
}

void ConvertCameras(const aiScene& scene, const std::vector<PlacedNode>& nodes, const Box& box,
                    Model3ds* model) {
    if (scene.mCameras == nullptr) return;
    for (unsigned i = 0; i < scene.mNumCameras; i++) {
        const aiCamera* camera = scene.mCameras[i];
        if (camera == nullptr) continue;
        const PlacedNode* placed = FindNode(nodes, camera->mName);
        Transform toWorld = placed != nullptr ? placed->toWorld : Transform();
        Camera3ds record;
        Point(toWorld, camera->mPosition, record.position);
        Vector3 look = Direction(toWorld, camera->mLookAt);
        if (!TryNormalizeByDivision(look)) continue;
        // The target on the line of sight, level with the model's centre.
        const Vector3 position = VectorOf(record.position);
        double along = Dot(Sub(box.center, position), look);
        if (!(along > 0)) along = box.size;
        const Vector3 target = AddScaled(position, along, look);
        record.target[0] = float(target.x);
        record.target[1] = float(target.y);
        record.target[2] = float(target.z);
        // assimp documents the half angle, but its COLLADA, FBX and glTF
        // importers store the whole one: taken as the whole angle.
        double fov = double(camera->mHorizontalFOV) * 180 / M_PI;
        record.lens = FovToLens(fov > 0 && fov < 180 ? fov : 45);
        model->cameras.push_back(record);
    }
    model->cameraCount = int(model->cameras.size());
}

void ConvertLights(const aiScene& scene, const std::vector<PlacedNode>& nodes, const Box& box,
                   Model3ds* model) {
    if (scene.mLights == nullptr) return;
    for (unsigned i = 0; i < scene.mNumLights; i++) {
        const aiLight* light = scene.mLights[i];
        if (light == nullptr) continue;
        const aiLightSourceType type = light->mType;
        if (type != aiLightSource_POINT && type != aiLightSource_SPOT &&
            type != aiLightSource_DIRECTIONAL)
            continue;  // ambient and area lights have no place to stand
        const PlacedNode* placed = FindNode(nodes, light->mName);
        Transform toWorld = placed != nullptr ? placed->toWorld : Transform();
        Light3ds record;
        Vector3 direction = Direction(toWorld, light->mDirection);
        bool aimed = TryNormalizeByDivision(direction);
        if (type == aiLightSource_DIRECTIONAL) {
            // The sun: far off against its direction, so that only the
            // direction matters.
            if (!aimed) continue;
            const double far = 10 * box.size;
            record.position[0] = float(box.center.x - far * direction.x);
            record.position[1] = float(box.center.y - far * direction.y);
            record.position[2] = float(box.center.z - far * direction.z);
        } else {
            Point(toWorld, light->mPosition, record.position);
        }
        if (type == aiLightSource_SPOT && aimed) {
            record.spot = 1;
            const Vector3 target = Add(VectorOf(record.position), direction);
            record.target[0] = float(target.x);
            record.target[1] = float(target.y);
            record.target[2] = float(target.z);
            record.hotspot = float(2 * light->mAngleInnerCone * 180 / M_PI);
            record.falloff = float(2 * light->mAngleOuterCone * 180 / M_PI);
        }
        // Intensities in physical units scaled into colours: the brightest
        // channel at most 1.
        const aiColor3D& color = light->mColorDiffuse;
        float brightest = std::max({color.r, color.g, color.b});
        float scale = brightest > 1 && std::isfinite(brightest) ? 1 / brightest : 1;
        record.color[0] = color.r * scale;
        record.color[1] = color.g * scale;
        record.color[2] = color.b * scale;
        model->lights.push_back(record);
    }
    model->lightCount = int(model->lights.size());
}

}  // namespace

std::string ConvertAssimpScene(const aiScene& scene, Model3ds* model) {
    // An incomplete scene holds no meshes of the file's own: assimp then adds
    // stand-ins drawn from the node tree, which are not the model.
    if (scene.mMeshes == nullptr || scene.mNumMeshes == 0 ||
        (scene.mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0)
        return "the file holds no meshes";
    const unsigned materialCount = scene.mMaterials != nullptr ? scene.mNumMaterials : 0;
    for (unsigned i = 0; i < materialCount; i++)
        model->materials.push_back(ConvertMaterial(scene, scene.mMaterials[i]));
    model->materialCount = int(model->materials.size());

    const std::vector<PlacedNode> nodes = PlaceNodes(scene.mRootNode);
    std::size_t triangles = 0;
    for (const PlacedNode& placed : nodes) {
        const aiNode& node = *placed.node;
        if (node.mMeshes == nullptr) continue;
        for (unsigned i = 0; i < node.mNumMeshes; i++) {
            unsigned index = node.mMeshes[i];
            if (index >= scene.mNumMeshes || scene.mMeshes[index] == nullptr) continue;
            const aiMesh& mesh = *scene.mMeshes[index];
            if (triangles + mesh.mNumFaces > kMaxTriangles)
                return "the file places more than 67108864 triangles";
            Mesh3ds record;
            if (!ConvertMesh(mesh, placed.toWorld, node, model->materials, materialCount, record))
                continue;
            triangles += record.faces.size();
            model->meshes.push_back(std::move(record));
        }
    }
    model->meshCount = int(model->meshes.size());
    if (model->meshes.empty()) return "the file holds no triangles";
    // A face list that names no material takes the default colour, which
    // MeshDiffuse gives only to models without materials: add it as one.
    for (Mesh3ds& mesh : model->meshes) {
        if (mesh.materialIndex >= 0) continue;
        if (model->materials.size() == materialCount)
            model->materials.push_back(ConvertMaterial(scene, nullptr));
        mesh.materialIndex = int(materialCount);
    }
    model->materialCount = int(model->materials.size());

    const Box box = MeshBox(*model);
    ConvertCameras(scene, nodes, box, model);
    ConvertLights(scene, nodes, box, model);
    return "";
}

char StatedUpAxis(const aiScene& scene, bool* negative) {
    *negative = false;
    const aiMetadata* data = scene.mMetaData;
    if (data == nullptr || data->mKeys == nullptr || data->mValues == nullptr) return 0;
    auto integer = [data](const char* key, int* value) {
        for (unsigned i = 0; i < data->mNumProperties; i++) {
            const aiMetadataEntry& entry = data->mValues[i];
            if (std::strcmp(data->mKeys[i].C_Str(), key) != 0 || entry.mData == nullptr) continue;
            if (entry.mType != AI_INT32) return false;
            std::memcpy(value, entry.mData, sizeof *value);
            return true;
        }
        return false;
    };
    int axis = 0, sign = 1;
    if (!integer("UpAxis", &axis) || axis < 0 || axis > 2) return 0;
    if (integer("UpAxisSign", &sign)) *negative = sign < 0;
    return char('x' + axis);
}

bool LoadAssimpFile(std::FILE* out, Model3ds* model, const char* path, char* upAxis,
                    bool* upNegative) {
    *upAxis = 0;
    *upNegative = false;
    struct stat info;
    if (stat(path, &info) != 0) {
        std::fprintf(out, " Unable to read the model %s: the file does not exist\n", path);
        return false;
    }
    Assimp::Importer importer;
    auto* files = new BoundedFileSystem(out);
    importer.SetIOHandler(files);  // the importer owns it
    // Polygons are cut into triangles; the walk skips points and lines and
    // checks every index and value itself, so neither the importer's sorting
    // by primitive nor its validation (whose messages name assimp's own
    // structures) is asked for. Vertices are shared by the walk where it
    // needs them: the importer's joining takes longer than the whole
    // conversion.
    const unsigned steps = aiProcess_Triangulate;
    std::fprintf(out, "\n Reading %s...\n", path);
    const aiScene* scene = importer.ReadFile(path, steps);
    if (scene == nullptr) {
        // A refused model file has had its own line.
        if (!files->Refused(path)) {
            std::string reason = importer.GetErrorString();
            // assimp's own words name the file again; said shortly here.
            if (reason.empty() || reason.rfind("No suitable reader found", 0) == 0)
                reason = "its contents are not of a model format read here";
            std::fprintf(out, " Unable to read the model %s: %s\n", path, reason.c_str());
        }
        return false;
    }
    std::string fault = ConvertAssimpScene(*scene, model);
    if (!fault.empty()) {
        std::fprintf(out, " Unable to read the model %s: %s\n", path, fault.c_str());
        return false;
    }
    *upAxis = StatedUpAxis(*scene, upNegative);
    return true;
}
