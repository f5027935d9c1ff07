// The texture pictures a model's materials name: found next to the model
// (names compared in any case, as 3DS names are upper-case 8.3) or taken
// from the model file itself, decoded once, and named again in the scene
// files written from the model.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/image_readers.h"
#include "common/model3ds.h"

// For every material that names a texture map: decodes its embedded
// picture, or looks for the file next to the model at `modelPath` (the path
// as named, then its last component alone, each compared in any case) and
// decodes it, into material.picture, with material.mapPath the file found.
// A picture that is not found or cannot be read is one warning on `out`
// naming it (once per name), and the material keeps its colour: a black one
// is drawn grey (MaterialDiffuse).
void FindModelTextures(std::FILE* out, Model3ds* model, const char* modelPath);

// The picture a face is drawn with: its material's, when there is one and
// the mesh has texture coordinates; otherwise null.
const Image* FacePicture(const Model3ds& model, const Mesh3ds& mesh, const Face3ds& face);

// The texture coordinates of corner k (0..2) of a face. A value that is not
// a finite number gives 0, and one beyond a million keeps only its place in
// the repeat, so that every value can be written in a scene file.
void CornerTexCoords(const Mesh3ds& mesh, const Face3ds& face, int k, double uv[2]);

// For every material, the name under which the objects file `objectsPath`
// gives its picture ("" when it has none to give): a picture file by its
// path from the objects file's folder (its full path when the model was
// named by its full path), an embedded picture written beside
// the objects file as <objects file name>_texture<N>.<format>, each named on
// `out`. A picture that cannot be named in the scene language or written is
// a warning on `out` and gets "".
std::vector<std::string> ExportTextureNames(std::FILE* out, const Model3ds& model,
                                            const char* objectsPath);
