// Models in the formats that the assimp library reads (OBJ, glTF, PLY, STL,
// COLLADA, FBX, ...), turned into the same model records as a 3DS file.
#pragma once

#include <cstdio>
#include <string>

#include "common/model3ds.h"

struct aiScene;

// Fills the empty `model` from an imported scene: one mesh record per mesh
// that a node holds, with the node transforms applied (normals included,
// faces turned round under a mirroring transform); only triangles are kept.
// Materials give their name, diffuse colour and diffuse (or base colour)
// texture: its name, and its picture when the file holds it (a GLB's); a
// mesh whose material has a texture keeps its first texture coordinates.
// Cameras and lights are
// placed by the nodes of their names. Indices outside a mesh, values that
// are not numbers and nodes nested without end are tolerated: what cannot
// be used is left out. Leaves bounds and missing normals to the caller.
// Returns "" or, when nothing can be drawn, the reason.
std::string ConvertAssimpScene(const aiScene& scene, Model3ds* model);

// Up axis a file states (from the importer's metadata), as 'x', 'y' or 'z'
// with `negative` set for a downward axis; 0 when the file states none.
char StatedUpAxis(const aiScene& scene, bool* negative);

// Reads `path` with assimp through the programs' own file access, so that
// the model and every file beside it (.mtl, .bin) are bounded in size and
// must be regular files. Prints "\n Reading <path>...\n" on `out`.
// Polygons are triangulated. On failure prints one line naming `path` and
// the reason on `out` and returns false. `upAxis` receives the axis the file
// states (0 when none, see StatedUpAxis).
bool LoadAssimpFile(std::FILE* out, Model3ds* model, const char* path, char* upAxis,
                    bool* upNegative);
