// The 3DS chunk reader.
//
// A 3DS file is a tree of chunks, each a 16-bit id, a 32-bit length (header
// included) and data, often followed by nested chunks. The reader walks the
// tree as a stream: it reads each header, takes the data it understands and
// moves on by the bytes it actually consumed. A handler that reads fixed data
// (a face list, a spotlight, a diffuse colour) returns right after that data,
// so the chunks nested behind it are met by the enclosing walker as if they
// were its own children. Everything else is skipped by its length.
//
// The whole file is read into memory first. Every read is checked against
// the end of the chunk being walked and the end of the file: a file that
// ends early or whose lengths do not fit stops the walk with one warning,
// and the model keeps every record that was read completely. So does a tree
// nested deeper than any real file (`kMaxNesting`), which the recursive
// walkers could not follow without running out of stack.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/input_file.h"
#include "common/model3ds.h"

namespace {

// Chunk ids taken by the reader.
enum : uint16_t {
    kPrimary = 0x4D4D,
    kVersion = 0x0002,
    kEditor = 0x3D3D,
    kNamedObject = 0x4000,
    kMaterial = 0xAFFF,
    kTriangleMesh = 0x4100,
    kVertexList = 0x4110,
    kFaceList = 0x4120,
    kFaceMaterial = 0x4130,
    kTexCoords = 0x4140,
    kSmoothGroups = 0x4150,
    kLight = 0x4600,
    kCamera = 0x4700,
    kColorFloat = 0x0010,
    kColor24 = 0x0011,
    kLinearColor24 = 0x0012,
    kLinearColorFloat = 0x0013,
    kPercentInt = 0x0030,
    kPercentFloat = 0x0031,
    kSpotlight = 0x4610,
    kLightOff = 0x4620,
    kMaterialName = 0xA000,
    kAmbient = 0xA010,
    kDiffuse = 0xA020,
    kSpecular = 0xA030,
    kShininess = 0xA040,
    kShininessStrength = 0xA041,
    kTransparency = 0xA050,
    kTextureMap = 0xA200,
    kMapFileName = 0xA300,
};

// One open chunk: its id and where it starts and ends in the file. The bytes
// consumed so far are the read position minus `start`.
struct ChunkHeader {
    uint16_t id = 0;
    uint32_t length = 0;
    size_t start = 0;
    size_t End() const { return start + length; }
};

// A 3DS shininess percentage p is the highlight exponent 5.12 p: 100 % gives
// 512, the tightest highlight of the modellers that write the format.
constexpr float kShininessScale = 5.12f;

// Real files nest about six levels; the limit leaves ample room above that.
constexpr int kMaxNesting = 64;

struct Reader {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    const char* path = "";
    std::FILE* out = nullptr;  // where the warnings go
    Model3ds* model = nullptr;
    bool stopped = false;
    int nesting = 0;  // walkers open

    // Ends the walk: every walker returns as soon as it sees `stopped`.
    void Stop() {
        if (!stopped) {
            std::fprintf(out, " Warning: %s is truncated or damaged; the rest of it was ignored\n",
                         path);
        }
        stopped = true;
    }

    // Runs `walk` one level deeper, or ends the walk with its own warning
    // when that level would pass `kMaxNesting`.
    template <class Walk>
    void Nested(Walk walk) {
        if (stopped) return;
        if (nesting >= kMaxNesting) {
            std::fprintf(
                out,
                " Warning: %s nests its chunks more than %d deep; the rest of it was ignored\n",
                path, kMaxNesting);
            stopped = true;
            return;
        }
        nesting++;
        walk();
        nesting--;
    }

    // True when `n` more bytes lie inside `chunk` and inside the file;
    // otherwise stops the walk.
    bool Need(const ChunkHeader& chunk, size_t n) {
        if (stopped) return false;
        size_t end = std::min(chunk.End(), size);
        if (pos > end || end - pos < n) {
            Stop();
            return false;
        }
        return true;
    }

    uint16_t U16() {
        uint16_t v = uint16_t(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) |
                     (uint32_t(data[pos + 2]) << 16) | (uint32_t(data[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    float Float() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void Floats(float* out, int n) {
        for (int i = 0; i < n; i++) out[i] = Float();
    }

    // True when the whole of `chunk` is in the file; otherwise stops the walk.
    bool Complete(const ChunkHeader& chunk) {
        if (chunk.End() > size) Stop();
        return !stopped;
    }

    // Reads the header of a chunk that must lie inside its parent, which
    // ends at `parentEnd`. The chunk may run past the end of the file (a
    // file cut short): what it holds is then read up to the cut. Stops the
    // walk and returns false when there is no whole header or the length
    // does not fit.
    bool Header(size_t parentEnd, ChunkHeader& chunk) {
        if (stopped) return false;
        size_t end = std::min(parentEnd, size);
        if (pos > end || end - pos < 6) {
            Stop();
            return false;
        }
        chunk.start = pos;
        chunk.id = U16();
        chunk.length = U32();
        if (chunk.length < 6 || chunk.End() > parentEnd) {
            Stop();
            return false;
        }
        return true;
    }

    void SkipRest(const ChunkHeader& chunk) {
        if (!Complete(chunk)) return;
        if (pos < chunk.End()) pos = chunk.End();
    }

    // Copies the rest of `chunk` into a string field of `capacity` bytes,
    // truncated so that the field always ends in a NUL.
    void RestAsString(const ChunkHeader& chunk, char* field, size_t capacity) {
        if (!Complete(chunk)) return;
        size_t n = chunk.End() > pos ? chunk.End() - pos : 0;
        size_t kept = std::min(n, capacity - 1);
        std::memcpy(field, data + pos, kept);
        std::memset(field + kept, 0, capacity - kept);
        SkipRest(chunk);
    }

    // Reads a NUL-terminated string inside `chunk` (the NUL included), keeping
    // at most capacity - 1 characters. A string without its NUL ends at the
    // end of the chunk.
    void CString(const ChunkHeader& chunk, char* field, size_t capacity) {
        size_t kept = 0;
        size_t end = std::min(chunk.End(), size);
        bool terminated = false;
        while (pos < end) {
            unsigned char c = data[pos++];
            if (c == 0) {
                terminated = true;
                break;
            }
            if (kept < capacity - 1) field[kept++] = char(c);
        }
        std::memset(field + kept, 0, capacity - kept);
        if (!terminated) Complete(chunk);
    }

    // Reads the rest of `chunk` as raw bytes into `count` floats (already
    // zero-filled); bytes beyond the array are skipped.
    void RestIntoFloats(const ChunkHeader& chunk, std::vector<float>& out) {
        if (!Complete(chunk)) return;
        size_t n = chunk.End() > pos ? chunk.End() - pos : 0;
        size_t kept = std::min(n, out.size() * sizeof(float));
        for (size_t i = 0; i + 4 <= kept; i += 4) out[i / 4] = Float();
        if (kept % 4 != 0) {
            // A partial last float: its low bytes as they stand in the file.
            unsigned char bytes[4] = {0, 0, 0, 0};
            std::memcpy(bytes, data + pos, kept % 4);
            uint32_t bits =
                uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16);
            std::memcpy(&out[kept / 4], &bits, sizeof bits);
        }
        SkipRest(chunk);
    }

    // Reads the first sub-chunk of `chunk` when it is a whole colour (24-bit
    // or float) into `rgb` (0..1) and returns true. Like the diffuse colour,
    // the sub-chunks after it are met by the enclosing walker.
    bool FirstColor(const ChunkHeader& chunk, float rgb[3]) {
        if (pos >= chunk.End()) return false;
        ChunkHeader sub;
        if (!Header(chunk.End(), sub) || !Complete(sub)) return false;
        bool read = false;
        if ((sub.id == kColor24 || sub.id == kLinearColor24) && sub.length >= 9) {
            for (int i = 0; i < 3; i++) rgb[i] = data[pos + size_t(i)] * (1.0f / 255);
            read = true;
        } else if ((sub.id == kColorFloat || sub.id == kLinearColorFloat) && sub.length >= 18) {
            Floats(rgb, 3);
            read = true;
        }
        SkipRest(sub);
        return read;
    }

    // Reads the first sub-chunk of `chunk` when it is a whole percentage
    // (integer or float) into `percent`, kept within 0..100.
    bool FirstPercent(const ChunkHeader& chunk, float& percent) {
        if (pos >= chunk.End()) return false;
        ChunkHeader sub;
        if (!Header(chunk.End(), sub) || !Complete(sub)) return false;
        bool read = false;
        if (sub.id == kPercentInt && sub.length >= 8) {
            percent = float(int16_t(U16()));
            read = true;
        } else if (sub.id == kPercentFloat && sub.length >= 10) {
            percent = Float();
            read = percent == percent;  // NaN is no percentage
        }
        if (read) percent = std::clamp(percent, 0.0f, 100.0f);
        SkipRest(sub);
        return read;
    }

    void MainWalk(const ChunkHeader& parent);
    void ObjectWalk(const ChunkHeader& parent, size_t mesh);
    void LightWalk(const ChunkHeader& parent, size_t light);
    void MaterialWalk(const ChunkHeader& parent, size_t material);
};

// Walks the primary chunk and the editor chunk.
void Reader::MainWalk(const ChunkHeader& parent) {
    while (!stopped && pos < parent.End()) {
        ChunkHeader chunk;
        if (!Header(parent.End(), chunk)) return;
        switch (chunk.id) {
            case kVersion: {
                if (!Complete(chunk)) return;
                if (chunk.length >= 8) {
                    unsigned version = data[pos] | (data[pos + 1] << 8);
                    if (version > 3)
                        std::fprintf(
                            out, " This 3DS file is over version 3 so it may load incorrectly\n");
                }
                SkipRest(chunk);
                break;
            }
            case kEditor: {
                // The editor chunk's first child (normally the mesh version) is
                // passed over whatever it is.
                if (pos < chunk.End()) {
                    ChunkHeader first;
                    if (!Header(chunk.End(), first)) return;
                    SkipRest(first);
                    if (stopped) return;
                    Nested([&] { MainWalk(chunk); });
                }
                break;
            }
            case kNamedObject: {
                char name[sizeof(Mesh3ds::name)];
                CString(chunk, name, sizeof name);
                if (stopped) return;
                model->meshes.emplace_back();
                model->meshCount = int(model->meshes.size());
                std::memcpy(model->meshes.back().name, name, sizeof name);
                Nested([&] { ObjectWalk(chunk, model->meshes.size() - 1); });
                break;
            }
            case kMaterial: {
                model->materials.emplace_back();
                model->materialCount = int(model->materials.size());
                Nested([&] { MaterialWalk(chunk, model->materials.size() - 1); });
                break;
            }
            default:
                SkipRest(chunk);
        }
    }
}

// Walks a named object and its triangle mesh.
void Reader::ObjectWalk(const ChunkHeader& parent, size_t meshIndex) {
    while (!stopped && pos < parent.End()) {
        ChunkHeader chunk;
        if (!Header(parent.End(), chunk)) return;
        Mesh3ds& mesh = model->meshes[meshIndex];
        switch (chunk.id) {
            case kTriangleMesh:
                Nested([&] { ObjectWalk(chunk, meshIndex); });
                break;
            case kVertexList: {
                if (!Need(chunk, 2)) return;
                unsigned count = U16();
                std::vector<float> vertices(size_t(count) * 3, 0.0f);
                RestIntoFloats(chunk, vertices);
                if (stopped) return;
                mesh.vertices = std::move(vertices);
                mesh.vertexCount = int(count);
                break;
            }
            case kFaceList: {
                if (!Need(chunk, 2)) return;
                unsigned count = U16();
                // A list cut short is dropped whole.
                if (!Need(chunk, size_t(count) * 8)) return;
                std::vector<Face3ds> faces(count);
                for (Face3ds& face : faces) {
                    face.index[0] = U16();
                    face.index[1] = U16();
                    face.index[2] = U16();
                    U16();  // edge flags, not kept
                }
                mesh.faces = std::move(faces);
                mesh.faceCount = int(count);
                // The groups nested after the list are read by this walker.
                break;
            }
            case kFaceMaterial: {
                if (!Complete(chunk)) return;
                char name[256];
                CString(chunk, name, sizeof name);
                int found = -1;
                for (int i = 0; i < model->materialCount; i++) {
                    const Material3ds& material = model->materials[size_t(i)];
                    if (std::strcmp(material.name, name) == 0) {
                        mesh.materialIndex = i;
                        if (material.mapName[0] != 0) mesh.textured = 1;
                        found = i;
                        break;
                    }
                }
                // The faces of the group; an index past the face list names
                // no face and is passed over.
                if (found >= 0 && chunk.End() - pos >= 2) {
                    size_t count = U16();
                    for (size_t i = 0; i < count && chunk.End() - pos >= 2; i++) {
                        size_t face = U16();
                        if (face < mesh.faces.size()) mesh.faces[face].material = found;
                    }
                }
                SkipRest(chunk);
                break;
            }
            case kSmoothGroups: {
                if (!Complete(chunk)) return;
                // One 32-bit word per face; a list too short for the faces
                // is not used.
                if ((chunk.End() - pos) / 4 >= mesh.faces.size() && !mesh.faces.empty()) {
                    for (Face3ds& face : mesh.faces) face.smoothing = U32();
                    mesh.smoothingGroups = 1;
                }
                SkipRest(chunk);
                break;
            }
            case kTexCoords: {
                if (!Need(chunk, 2)) return;
                unsigned count = U16();
                std::vector<float> coords(size_t(count) * 2, 0.0f);
                RestIntoFloats(chunk, coords);
                if (stopped) return;
                mesh.texCoords = std::move(coords);
                mesh.texCoordCount = int(count);
                break;
            }
            case kLight: {
                if (!Need(chunk, 12)) return;
                Light3ds light;
                Floats(light.position, 3);
                model->lights.push_back(light);
                model->lightCount = int(model->lights.size());
                Nested([&] { LightWalk(chunk, model->lights.size() - 1); });
                break;
            }
            case kCamera: {
                if (!Need(chunk, 32)) return;
                Camera3ds camera;
                Floats(camera.position, 3);
                Floats(camera.target, 3);
                camera.bank = Float();
                camera.lens = Float();
                model->cameras.push_back(camera);
                model->cameraCount = int(model->cameras.size());
                SkipRest(chunk);
                break;
            }
            default:
                SkipRest(chunk);
        }
    }
}

// Walks a light object.
void Reader::LightWalk(const ChunkHeader& parent, size_t lightIndex) {
    while (!stopped && pos < parent.End()) {
        ChunkHeader chunk;
        if (!Header(parent.End(), chunk)) return;
        Light3ds& light = model->lights[lightIndex];
        switch (chunk.id) {
            case kColorFloat:
                if (!Need(chunk, 12)) return;
                Floats(light.color, 3);
                break;
            case kColor24:
                if (!Need(chunk, 3)) return;
                for (unsigned char& c : light.color24) c = data[pos++];
                break;
            case kSpotlight:
                if (!Need(chunk, 20)) return;
                Floats(light.target, 3);
                light.hotspot = Float();
                light.falloff = Float();
                light.spot = 1;
                // The spotlight's nested chunks are read by this walker.
                break;
            case kLightOff:
                // The flag byte is taken only when the chunk holds one.
                if (chunk.length > 6 && Need(chunk, 1)) light.off = data[pos];
                SkipRest(chunk);
                break;
            default:
                SkipRest(chunk);
        }
    }
}

// Walks a material and its texture map.
void Reader::MaterialWalk(const ChunkHeader& parent, size_t materialIndex) {
    while (!stopped && pos < parent.End()) {
        ChunkHeader chunk;
        if (!Header(parent.End(), chunk)) return;
        Material3ds& material = model->materials[materialIndex];
        switch (chunk.id) {
            case kMaterialName:
                RestAsString(chunk, material.name, sizeof material.name);
                break;
            case kDiffuse: {
                // Only the first colour chunk inside is read; the ones after it
                // are met (and skipped) by this walker.
                if (pos < chunk.End()) {
                    ChunkHeader color;
                    if (!Header(chunk.End(), color) || !Complete(color)) return;
                    size_t n = color.length - 6u;
                    std::memcpy(material.diffuse, data + pos, std::min(n, sizeof material.diffuse));
                    SkipRest(color);
                }
                break;
            }
            case kAmbient:
                if (FirstColor(chunk, material.ambient)) material.hasAmbient = true;
                break;
            case kSpecular:
                if (FirstColor(chunk, material.specular)) material.hasSpecular = true;
                break;
            case kShininess: {
                float percent = 0;
                if (FirstPercent(chunk, percent)) material.shininess = percent * kShininessScale;
                break;
            }
            case kShininessStrength: {
                float percent = 0;
                if (FirstPercent(chunk, percent)) material.specularStrength = percent / 100;
                break;
            }
            case kTransparency: {
                float percent = 0;
                if (FirstPercent(chunk, percent)) material.opacity = 1 - percent / 100;
                break;
            }
            case kTextureMap:
                Nested([&] { MaterialWalk(chunk, materialIndex); });
                break;
            case kMapFileName:
                RestAsString(chunk, material.mapName, sizeof material.mapName);
                break;
            default:
                SkipRest(chunk);
        }
    }
}

// Drops the faces that name a vertex the mesh does not have, with one
// warning per mesh, and pads the texture coordinates so that every vertex
// index also names a coordinate pair.
void CheckMeshes(std::FILE* out, Model3ds* model, const char* path) {
    for (Mesh3ds& mesh : model->meshes) {
        size_t vertexCount = size_t(mesh.vertexCount);
        auto bad = [vertexCount](const Face3ds& f) {
            return f.index[0] >= vertexCount || f.index[1] >= vertexCount ||
                   f.index[2] >= vertexCount;
        };
        size_t before = mesh.faces.size();
        mesh.faces.erase(std::remove_if(mesh.faces.begin(), mesh.faces.end(), bad),
                         mesh.faces.end());
        if (mesh.faces.size() != before) {
            std::fprintf(
                out,
                " Warning: %d faces of object \"%s\" in %s use missing vertices and were dropped\n",
                int(before - mesh.faces.size()), mesh.name, path);
            mesh.faceCount = int(mesh.faces.size());
        }
        if (mesh.texCoords.size() < vertexCount * 2) mesh.texCoords.resize(vertexCount * 2, 0.0f);
    }
}

}  // namespace

const unsigned char kDefaultMeshColor[3] = {204, 204, 204};

bool MaterialNamesMap(const Material3ds& material) {
    return material.mapName[0] != 0 || !material.mapBytes.empty();
}

bool GreyInPlaceOfBlack(const Material3ds& material) {
    const unsigned char* c = material.diffuse;
    return c[0] == 0 && c[1] == 0 && c[2] == 0 && MaterialNamesMap(material);
}

const unsigned char* MaterialDiffuse(const Model3ds& model, int materialIndex) {
    if (materialIndex < 0 || materialIndex >= model.materialCount ||
        size_t(materialIndex) >= model.materials.size()) {
        return kDefaultMeshColor;
    }
    const Material3ds& material = model.materials[size_t(materialIndex)];
    return GreyInPlaceOfBlack(material) ? kDefaultMeshColor : material.diffuse;
}

int FaceMaterial(const Mesh3ds& mesh, const Face3ds& face) {
    return face.material >= 0 ? face.material : mesh.materialIndex;
}

const unsigned char* FaceDiffuse(const Model3ds& model, const Mesh3ds& mesh, const Face3ds& face) {
    return MaterialDiffuse(model, FaceMaterial(mesh, face));
}

const unsigned char* MeshDiffuse(const Model3ds& model, const Mesh3ds& mesh) {
    return MaterialDiffuse(model, mesh.materialIndex);
}

int Load3dsFile(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                double creaseDegrees) {
    bool refused = false;
    std::FILE* file = OpenInputFile(out, path, &refused);
    if (file == nullptr) {
        // A refused file has had its own line; it is not missing.
        if (!refused)
            std::fprintf(out, " %s\n",
                         (std::string("Unable to find the file: ") + path + "!").c_str());
        return 0;
    }
    std::vector<unsigned char> contents;
    bool readOk = ReadInputFile(out, file, path, contents);
    std::fclose(file);

    Reader reader;
    reader.data = contents.data();
    reader.size = readOk ? contents.size() : 0;
    reader.path = path;
    reader.out = out;

    ChunkHeader primary;
    if (reader.size >= 6) {
        primary.start = 0;
        primary.id = reader.U16();
        primary.length = reader.U32();
    }
    if (reader.size < 6 || primary.id != kPrimary) {
        std::fprintf(
            out, " %s\n",
            (std::string(" Unable to load PRIMARY chuck from file: ") + path + "!").c_str());
        return 0;
    }

    std::fprintf(out, "\n Reading %s...\n", path);
    reader.model = model;
    if (primary.length < 6) {
        reader.Stop();
    } else {
        reader.Nested([&] { reader.MainWalk(primary); });
    }
    CheckMeshes(out, model, path);

    UpdateBounds(model);
    if (computeNormals == 1) {
        std::fprintf(out, " Computing normals...\n");
        ComputeNormals(model, creaseDegrees);
    }
    return 1;
}
