// Model records filled by the 3DS reader, the reader itself, the model
// bounds and the smooth vertex normals. Shared by lumra, 3ds2lms and
// gl3ds2lms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct Image;

// A corner normal that is the vertex's own: mesh.normals[index * 3].
constexpr uint32_t kVertexNormal = 0xFFFFFFFFu;

// One triangle: three indices into its mesh's vertex array, in file order
// (the file's 16-bit indices, zero-extended). The file's per-face flags word
// is not kept.
struct Face3ds {
    uint32_t index[3] = {0, 0, 0};
    // Per corner, the entry of mesh.normals to use: kVertexNormal for the
    // vertex's own, or an extra normal where a crease splits the vertex.
    uint32_t normal[3] = {kVertexNormal, kVertexNormal, kVertexNormal};
    int material = -1;       // index into Model3ds::materials from the face's
                             // material group (0x4130); -1: the mesh's own
    uint32_t smoothing = 0;  // smoothing group bits (0x4150); 0 is flat
};

// One named object (chunk 0x4000). Light and camera objects get a mesh too,
// with no vertices and no faces.
struct Mesh3ds {
    int vertexCount = 0;           // vertices.size() / 3
    int faceCount = 0;             // faces.size()
    int texCoordCount = 0;         // texCoords.size() / 2
    int materialIndex = 0;         // index into Model3ds::materials (see MeshDiffuse)
    int textured = 0;              // 1 once a face group named a material with a map
    int smoothingGroups = 0;       // 1 when the file gave the faces' smoothing groups
    char name[256] = {};           // object name, always NUL-terminated
    std::vector<float> vertices;   // x, y, z per vertex
    std::vector<float> normals;    // x, y, z per vertex, then the extra corner
                                   // normals of creases; empty unless computed
    std::vector<float> texCoords;  // u, v per texture coordinate; padded with
                                   // zeros to at least vertexCount pairs, so
                                   // every face index names a pair
    std::vector<Face3ds> faces;    // only faces whose indices are < vertexCount
                                   // (the reader drops the others)
};

struct Material3ds {
    char name[255] = {};             // chunk 0xA000, always NUL-terminated
    char mapName[255] = {};          // chunk 0xA300; empty without a texture map
    unsigned char diffuse[26] = {};  // raw data of the first colour chunk in 0xA020;
                                     // bytes 0..2 are read as red, green, blue
    // The rest of the material, colours 0..1. A value the file does not give
    // keeps its default, which leaves the surface as the diffuse colour alone.
    bool hasAmbient = false;
    float ambient[3] = {0, 0, 0};  // 0xA010; read, not rendered (MaterialSurface)
    bool hasSpecular = false;
    float specular[3] = {0, 0, 0};  // highlight colour (0xA030)
    float specularStrength = 1;     // scales the highlight (0xA041 percent / 100)
    float shininess = 0;            // highlight exponent; 0xA040 percent p gives 5.12 p
    float opacity = 1;              // 1 - 0xA050 percent / 100
    // The texture map beyond its name. A picture embedded in the model file
    // (a GLB's) is held here as the file encodes it; mapName then only
    // names it in messages.
    std::vector<unsigned char> mapBytes;
    // Filled by FindModelTextures: the picture file found for mapName (empty
    // for an embedded picture or none), and the picture decoded, shared by
    // the materials naming the same one; null when none was found or read.
    std::string mapPath;
    std::shared_ptr<const Image> picture;
};

struct Camera3ds {
    float position[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    float bank = 0;  // roll angle in degrees
    float lens = 0;  // focal length in millimetres
};

struct Light3ds {
    float position[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};           // spot target (0x4610)
    float hotspot = 0;                     // degrees (0x4610)
    float falloff = 0;                     // degrees (0x4610)
    unsigned char off = 0;                 // light-off flag (0x4620), unused
    unsigned char spot = 0;                // 1 when a 0x4610 chunk was read
    float color[4] = {0, 0, 0, 1.0f};      // 0x0010 colour; alpha 1 for OpenGL
    unsigned char color24[3] = {0, 0, 0};  // 0x0011 colour, unused
};

// The bounds of a model without any vertex: min above max.
constexpr float kNoBoundsMin = 1.0e12f;
constexpr float kNoBoundsMax = -1.0e12f;

struct Model3ds {
    int lightCount = 0;
    int cameraCount = 0;
    int meshCount = 0;
    int materialCount = 0;
    std::vector<Material3ds> materials;  // file order
    std::vector<Mesh3ds> meshes;         // file order, one per named object
    std::vector<Camera3ds> cameras;      // file order
    std::vector<Light3ds> lights;        // file order
    // The box around every finite vertex that a face uses (UpdateBounds);
    // empty (min above max) until then or without such a vertex.
    float boundsMin[3] = {kNoBoundsMin, kNoBoundsMin, kNoBoundsMin};
    float boundsMax[3] = {kNoBoundsMax, kNoBoundsMax, kNoBoundsMax};
};

// Faces meeting at more than this angle (degrees) are not smoothed together
// when the file gives no smoothing groups.
constexpr double kDefaultCreaseDegrees = 60;

// Reads the 3DS file `path` into `model` (which should be empty: counts 0).
// Prints on `out` "\n Reading <path>...\n" and, on a version above 3, a
// warning; a damaged file (ends early, inconsistent chunk lengths) stops the
// walk with one warning and keeps what was read completely. Updates the
// model bounds and, when computeNormals == 1, fills every mesh's normals.
// Returns 1 on success, 0 when the file cannot be opened or does not start
// with the primary chunk (the model is then left unchanged).
int Load3dsFile(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                double creaseDegrees = kDefaultCreaseDegrees);

// Sets the model's bounds afresh from the vertices of every face whose
// vertices are finite (see FaceIsFinite).
void UpdateBounds(Model3ds* model);

// True when the face's three vertices, and its normals when the mesh has
// them, are finite numbers. Damaged files can hold NaN or infinite values,
// which no scene file can carry: the writers and lumra leave such faces out.
// The face's indices must lie inside the vertex array.
bool FaceIsFinite(const Mesh3ds& mesh, const Face3ds& face);

// Fills every mesh's normals with the area-weighted unit normal of the faces
// around each vertex (single precision). A vertex whose faces' vectors sum to
// zero, or that no face uses, gets (0, 0, 1). A face's corner takes, instead,
// the normal of only the faces around the vertex that are smoothed with it:
// those sharing a smoothing group bit when the mesh has smoothing groups
// (group 0 is smoothed with none), else those whose planes meet it at no
// more than `creaseDegrees`. Such corner normals are added after the vertex
// normals and named by Face3ds::normal.
void ComputeNormals(Model3ds* model, double creaseDegrees = kDefaultCreaseDegrees);

// The normal of a face's corner k (0..2): three floats of mesh.normals, or
// nullptr when the mesh has no normal there.
const float* CornerNormal(const Mesh3ds& mesh, const Face3ds& face, int k);

// True when the material names a texture map: a file or an embedded picture.
bool MaterialNamesMap(const Material3ds& material);
// True when the material's colour is black and it names a texture map: its
// look is in the picture, so where the picture is not drawn (not found,
// unreadable, or no texture coordinates) the material is drawn in
// kDefaultMeshColor rather than invisible.
bool GreyInPlaceOfBlack(const Material3ds& material);

// Red, green, blue (0..255) that a material index is drawn and exported
// with: the first three diffuse bytes of that material, kDefaultMeshColor
// when the model has no such material or GreyInPlaceOfBlack holds.
extern const unsigned char kDefaultMeshColor[3];
const unsigned char* MaterialDiffuse(const Model3ds& model, int materialIndex);
// The material of a face: its group's, or its mesh's when no group named it.
int FaceMaterial(const Mesh3ds& mesh, const Face3ds& face);
const unsigned char* FaceDiffuse(const Model3ds& model, const Mesh3ds& mesh, const Face3ds& face);
const unsigned char* MeshDiffuse(const Model3ds& model, const Mesh3ds& mesh);
