/*
 * Loads a model by extension, through the 3DS reader or assimp, and leaves it standing on +z. The
 * assimp path turns the geometry first, then takes bounds and settles normals, since both depend
 * on the final orientation. Both paths end in the same triangle check, and textures are looked up
 * only for a model that passes it.
 */
#include "common/model_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/file_names.h"
#include "common/model_assimp.h"
#include "common/model_textures.h"

namespace {

// (x, y, z) in a frame standing on `axis` to the +z-up frame.
void TurnVector(float v[3], char axis, bool negative) {
    float x = v[0], y = v[1], z = v[2];
    if (axis == 'y') {
        // Both turns are pure rotations, so face winding stays valid. For 'y', up (0, 1, 0)
        // becomes (0, 0, 1) and front (0, 0, 1) becomes (0, -1, 0).
        v[0] = x, v[1] = -z, v[2] = y;
    } else if (axis == 'x') {
        v[0] = y, v[1] = z, v[2] = x;
    }
    // Upside down: half a turn about +x.
    if (negative) v[1] = -v[1], v[2] = -v[2];
}

void TurnArray(std::vector<float>& values, char axis, bool negative) {
    // The bound i + 2 leaves an incomplete last triple untouched and makes an empty array a no-op.
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) TurnVector(&values[i], axis, negative);
}

bool HasTriangles(const Model3ds& model) {
    for (const Mesh3ds& mesh : model.meshes)
        if (!mesh.faces.empty()) return true;
    return false;
}

// Smooth normals for the meshes the file gave none.
void ComputeMissingNormals(Model3ds* model, double creaseDegrees) {
    // ComputeNormals works on a whole model, so the meshes lacking normals are moved into a
    // temporary one, keeping it away from normals the file supplied. places[j] remembers the slot
    // that missing.meshes[j] must return to; until then that slot holds a moved-from mesh.
    Model3ds missing;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < model->meshes.size(); i++) {
        if (!model->meshes[i].normals.empty()) continue;
        places.push_back(i);
        missing.meshes.push_back(std::move(model->meshes[i]));
    }
    if (places.empty()) return;
    ComputeNormals(&missing, creaseDegrees);
    for (std::size_t j = 0; j < places.size(); j++)
        model->meshes[places[j]] = std::move(missing.meshes[j]);
}

}  // namespace

bool IsModelFile(const char* path) {
    const char* start = kModelFormats;
    while (*start != 0) {
        const char* end = std::strchr(start, ' ');
        if (end == nullptr) end = start + std::strlen(start);
        std::string extension = "." + std::string(start, end);
        if (HasExtension(path, extension.c_str())) return true;
        // Steps past a space to the next extension, or stays on the terminator so that the loop
        // ends.
        start = *end == ' ' ? end + 1 : end;
    }
    return false;
}

char ParseUpAxis(const char* text) {
    if (std::strcmp(text, "x") == 0 || std::strcmp(text, "y") == 0 || std::strcmp(text, "z") == 0)
        return text[0];
    return 0;
}

char FormatUpAxis(const char* path) {
    return HasExtension(path, ".3ds") || HasExtension(path, ".stl") ? 'z' : 'y';
}

void TurnUpright(Model3ds* model, char axis, bool negative) {
    if (axis == 'z' && !negative) return;
    for (Mesh3ds& mesh : model->meshes) {
        TurnArray(mesh.vertices, axis, negative);
        TurnArray(mesh.normals, axis, negative);
    }
    for (Camera3ds& camera : model->cameras) {
        TurnVector(camera.position, axis, negative);
        TurnVector(camera.target, axis, negative);
    }
    for (Light3ds& light : model->lights) {
        TurnVector(light.position, axis, negative);
        TurnVector(light.target, axis, negative);
    }
}

void FinishImportedModel(Model3ds* model, char axis, bool negative, int computeNormals,
                         double creaseDegrees) {
    TurnUpright(model, axis, negative);
    UpdateBounds(model);
    // Any value other than 1 also drops the normals the file supplied.
    if (computeNormals == 1) {
        ComputeMissingNormals(model, creaseDegrees);
    } else {
        for (Mesh3ds& mesh : model->meshes) mesh.normals.clear();
    }
}

bool LoadModelFile(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                   char upAxis, double creaseDegrees) {
    if (HasExtension(path, ".3ds")) {
        if (Load3dsFile(out, model, path, computeNormals, creaseDegrees) == 0) return false;
        // A 3DS model already stands on z, so only another requested axis needs a turn.
        if (upAxis != 0 && upAxis != 'z') {
            // The bounds were taken standing on z: take them again.
            TurnUpright(model, upAxis, false);
            UpdateBounds(model);
        }
    } else {
        char stated = 0;
        bool negative = false;
        if (!LoadAssimpFile(out, model, path, &stated, &negative)) return false;
        // The caller's axis wins, then the file's, then the format's: an .obj stating nothing gets
        // 'y'.
        char axis = upAxis != 0 ? upAxis : stated != 0 ? stated : FormatUpAxis(path);
        if (computeNormals == 1) std::fprintf(out, " Computing normals...\n");
        // The downward flag belongs to the stated axis, so a caller's override discards it.
        FinishImportedModel(model, axis, upAxis == 0 && negative, computeNormals, creaseDegrees);
    }
    if (!HasTriangles(*model)) {
        std::fprintf(out, " Unable to read the model %s: it holds no triangles\n", path);
        return false;
    }
    FindModelTextures(out, model, path);
    return true;
}
