// Loading a model of any supported format: 3DS through its own reader,
// every other format of the model list through assimp. The records come out
// the same, turned upright into the +z-up frame the programs work in.
#pragma once

#include <cstdio>

#include "common/model3ds.h"

// The model formats read, by extension, for usage texts and messages.
inline constexpr char kModelFormats[] = "3ds obj ply stl gltf glb dae fbx off";

// True when `path` ends in one of kModelFormats' extensions, in any case.
bool IsModelFile(const char* path);

// The up axis of -up and up_axis: "x", "y" or "z" gives 'x', 'y' or 'z';
// anything else 0.
char ParseUpAxis(const char* text);

// The axis a format's models stand on when the file does not say: +z for
// 3DS and STL (made for printing), +y for the others.
char FormatUpAxis(const char* path);

// Turns the model, its cameras and lights included, so that `axis` ('x',
// 'y' or 'z'; pointing down when `negative`) becomes +z. A +y axis keeps +x
// to the right and brings the front (+z) to -y, where the fitted view looks
// from. Leaves the bounds to the caller.
void TurnUpright(Model3ds* model, char axis, bool negative);

// What follows the import of a format other than 3DS: the model turned
// upright from `axis`, its bounds set, and with computeNormals == 1 smooth
// normals, creased at `creaseDegrees`, for the meshes the file gave none
// (with 0, no normals at all).
void FinishImportedModel(Model3ds* model, char axis, bool negative, int computeNormals,
                         double creaseDegrees = kDefaultCreaseDegrees);

// Reads the model at `path` into the empty `model`. `upAxis` ('x', 'y', 'z')
// overrides the axis the file states or its format implies; 0 keeps it.
// Normals are taken from the file where it has them and, when
// computeNormals == 1, computed smooth where it has none; with 0 there are
// none; computed normals are not smoothed across edges sharper than
// `creaseDegrees` (3DS smoothing groups take its place where a file has
// them). Bounds are set as Load3dsFile sets them. The materials' texture
// pictures are looked for next to the model (FindModelTextures). Prints the
// reading, its warnings and the textures' on `out`. Returns false, after one
// line naming `path` and the reason, when the file cannot be read or holds
// no triangles.
bool LoadModelFile(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                   char upAxis = 0, double creaseDegrees = kDefaultCreaseDegrees);
