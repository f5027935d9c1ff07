// The walk from an imported scene to the model records, fed scenes built
// from the input: meshes with indices past their vertices, faces of any
// size, values that are not numbers, node trees with transforms that mirror
// or vanish, cameras and lights with or without their nodes, pictures held
// in the scene and texture coordinates.
#include <assimp/scene.h>

#include <cstring>
#include <string>

#include "common/model_assimp.h"
#include "common/model_file.h"
#include "common/model_textures.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

namespace {

// Reads the input front to back; past its end every value is 0.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    unsigned Byte() { return pos < size ? data[pos++] : 0; }
    float Float() {
        std::uint8_t raw[4] = {};
        for (std::uint8_t& b : raw) b = std::uint8_t(Byte());
        float value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
    // Small whole numbers as floats, or raw floats, by a flag byte: inputs
    // then reach both plain models and broken values.
    float Value() {
        unsigned kind = Byte();
        return kind < 200 ? float(int(Byte()) - 128) / 8 : Float();
    }
    aiVector3D Vector() {
        float x = Value(), y = Value(), z = Value();
        return aiVector3D(x, y, z);
    }
};

aiString Name(unsigned k) { return aiString("n" + std::to_string(k)); }

// A scene allocated as the importer allocates it, so that its own
// destructor frees it.
void BuildScene(Bytes& in, aiScene& scene) {
    scene.mNumMaterials = in.Byte() % 4;
    scene.mMaterials = new aiMaterial*[scene.mNumMaterials];
    for (unsigned i = 0; i < scene.mNumMaterials; i++) {
        scene.mMaterials[i] = new aiMaterial;
        if (in.Byte() % 2 == 0) continue;
        aiColor4D color(in.Value(), in.Value(), in.Value(), 1);
        scene.mMaterials[i]->AddProperty(&color, 1, AI_MATKEY_COLOR_DIFFUSE);
    }
    scene.mNumMeshes = in.Byte() % 5;
    scene.mMeshes = new aiMesh*[scene.mNumMeshes];
    for (unsigned i = 0; i < scene.mNumMeshes; i++) {
        aiMesh* mesh = scene.mMeshes[i] = new aiMesh;
        mesh->mNumVertices = in.Byte() % 16;
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        for (unsigned v = 0; v < mesh->mNumVertices; v++) mesh->mVertices[v] = in.Vector();
        if (in.Byte() % 2 == 1) {
            mesh->mNormals = new aiVector3D[mesh->mNumVertices];
            for (unsigned v = 0; v < mesh->mNumVertices; v++) mesh->mNormals[v] = in.Vector();
        }
        mesh->mNumFaces = in.Byte() % 16;
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; f++) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = in.Byte() % 5;
            face.mIndices = new unsigned[face.mNumIndices];
            for (unsigned k = 0; k < face.mNumIndices; k++) face.mIndices[k] = in.Byte() % 20;
        }
        mesh->mMaterialIndex = in.Byte() % 6;
    }
    // Each node hangs below an earlier one, so the nodes form a tree.
    unsigned nodeCount = 1 + in.Byte() % 8;
    aiNode** nodes = new aiNode*[nodeCount];
    unsigned* parents = new unsigned[nodeCount];
    for (unsigned i = 0; i < nodeCount; i++) {
        aiNode* node = nodes[i] = new aiNode;
        node->mName = Name(in.Byte() % 10);
        parents[i] = i == 0 ? 0 : in.Byte() % i;
        unsigned form = in.Byte() % 4;
        if (form == 1) {
            for (unsigned r = 0; r < 4; r++)
                for (unsigned c = 0; c < 4; c++) node->mTransformation[r][c] = in.Value();
        } else if (form == 2) {
            node->mTransformation.a1 = -1;  // a mirror
        } else if (form == 3) {
            node->mTransformation.a4 = in.Value(), node->mTransformation.b4 = in.Value();
        }
        node->mNumMeshes = in.Byte() % 3;
        node->mMeshes = new unsigned[node->mNumMeshes];
        for (unsigned k = 0; k < node->mNumMeshes; k++) node->mMeshes[k] = in.Byte() % 7;
    }
    for (unsigned i = 0; i < nodeCount; i++) {
        unsigned children = 0;
        for (unsigned j = 1; j < nodeCount; j++) children += parents[j] == i;
        if (children == 0) continue;
        nodes[i]->mChildren = new aiNode*[children];
        for (unsigned j = 1; j < nodeCount; j++) {
            if (parents[j] != i) continue;
            nodes[j]->mParent = nodes[i];
            nodes[i]->mChildren[nodes[i]->mNumChildren++] = nodes[j];
        }
    }
    scene.mRootNode = nodes[0];
    delete[] nodes;
    delete[] parents;

    scene.mNumCameras = in.Byte() % 3;
    scene.mCameras = new aiCamera*[scene.mNumCameras];
    for (unsigned i = 0; i < scene.mNumCameras; i++) {
        aiCamera* camera = scene.mCameras[i] = new aiCamera;
        camera->mName = Name(in.Byte() % 10);
        camera->mPosition = in.Vector();
        camera->mLookAt = in.Vector();
        camera->mHorizontalFOV = in.Value();
    }
    scene.mNumLights = in.Byte() % 3;
    scene.mLights = new aiLight*[scene.mNumLights];
    for (unsigned i = 0; i < scene.mNumLights; i++) {
        aiLight* light = scene.mLights[i] = new aiLight;
        light->mName = Name(in.Byte() % 10);
        light->mType = aiLightSourceType(in.Byte() % 6);
        light->mPosition = in.Vector();
        light->mDirection = in.Vector();
        light->mColorDiffuse = aiColor3D(in.Value(), in.Value(), in.Value());
        light->mAngleInnerCone = in.Value();
        light->mAngleOuterCone = in.Value();
    }
    if (in.Byte() % 8 == 0) scene.mFlags |= AI_SCENE_FLAGS_INCOMPLETE;

    // Read last, so that older inputs keep their meaning: pictures the file
    // holds (encoded bytes, or texels of any size), materials naming them
    // ("*N", N perhaps past the last), and texture coordinates.
    scene.mNumTextures = in.Byte() % 3;
    scene.mTextures = new aiTexture*[scene.mNumTextures];
    for (unsigned i = 0; i < scene.mNumTextures; i++) {
        aiTexture* texture = scene.mTextures[i] = new aiTexture;
        texture->mWidth = in.Byte() % 40;
        texture->mHeight = in.Byte() % 3;
        const unsigned texels =
            texture->mHeight == 0 ? (texture->mWidth + 3) / 4 : texture->mWidth * texture->mHeight;
        texture->pcData = new aiTexel[texels];
        unsigned char* bytes = reinterpret_cast<unsigned char*>(texture->pcData);
        for (unsigned b = 0; b < texels * 4; b++) bytes[b] = std::uint8_t(in.Byte());
    }
    for (unsigned i = 0; i < scene.mNumMaterials; i++) {
        if (in.Byte() % 2 == 0) continue;
        aiString path("*" + std::to_string(in.Byte() % 4));
        scene.mMaterials[i]->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    }
    for (unsigned i = 0; i < scene.mNumMeshes; i++) {
        aiMesh* mesh = scene.mMeshes[i];
        if (in.Byte() % 2 == 0) continue;
        mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
        for (unsigned v = 0; v < mesh->mNumVertices; v++) mesh->mTextureCoords[0][v] = in.Vector();
    }
}

}  // namespace

int FuzzModelScene(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    aiScene scene;
    BuildScene(in, scene);
    const char axis = "xyz"[in.Byte() % 3];
    const bool negative = in.Byte() % 2 == 1;
    Model3ds model;
    if (ConvertAssimpScene(scene, &model).empty()) {
        FinishImportedModel(&model, axis, negative, 1);
        // Only pictures the scene holds: no name reaches the disk.
        FindModelTextures(FuzzMessages(), &model, "");
        // What the writers and lumra do next with every face.
        for (const Mesh3ds& mesh : model.meshes) {
            MeshDiffuse(model, mesh);
            for (const Face3ds& face : mesh.faces) {
                FaceIsFinite(mesh, face);
                double uv[2];
                if (FacePicture(model, mesh, face) != nullptr)
                    for (int k = 0; k < 3; k++) CornerTexCoords(mesh, face, k, uv);
            }
        }
    }
    return 0;
}
