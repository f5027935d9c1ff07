// The faces a scene keeps compact for the fast engine (scene.faces): how
// the loader adds them, how a ray kernel builds the record of one where a
// ray needs it, and how the loader makes records of them after all when
// the scene is not rendered by the fast engine. A record built from a
// compact face holds the bits of the record the constructors make of the
// same face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumra/primitives/shapes.h"
#include "lumra/scene/scene.h"

// Whether a load keeps the faces it reads compact: when the scene is loaded
// for the fast engine.
inline bool KeepsFacesCompact(const Scene& scene) { return scene.settings.engine == Engine::Fast; }

// As NewTriangle, or NewTexturedTriangle when `uv` is not null, and
// CopySurface with `surface`, for a scene that keeps its faces compact:
// the face goes into scene.faces and is counted in scene.primitiveCount.
// `vertices` is only read. False when memory is exhausted.
bool AddFlatFace(Scene& scene, const Vector3 vertices[3], const double* uv, const Surface& surface);
// As NewPatch or NewTexturedPatch and CopySurface, likewise; the normals of
// `data` are turned as NewPatch turns them. A face with a vertex normal that
// is no number once made unit is never hit: it gets a record.
bool AddSmoothFace(Scene& scene, Vector3 data[6], const double* uv, const Surface& surface);

// Builds the record of face `face` of a group into `room` (kFaceRecordBytes,
// aligned to 16) and returns it; its link marks it as built (BuiltFaceKey).
// Its box is left unset: what a ray decides with it never reads a box
// (SetFaceBox gives it one).
using FaceBuilder = Primitive* (*)(const CompactFaces& faces, std::uint32_t face, void* room);
Primitive* BuildFlatFace(const CompactFaces& faces, std::uint32_t face, void* room);
Primitive* BuildTexturedFlatFace(const CompactFaces& faces, std::uint32_t face, void* room);
Primitive* BuildSmoothFace(const CompactFaces& faces, std::uint32_t face, void* room);
Primitive* BuildTexturedSmoothFace(const CompactFaces& faces, std::uint32_t face, void* room);
inline constexpr FaceBuilder kFaceBuilders[kFaceGroupCount] = {
    BuildFlatFace, BuildTexturedFlatFace, BuildSmoothFace, BuildTexturedSmoothFace};
// The record's size, and its kind's test, by group.
inline constexpr std::size_t kFaceRecordSizes[kFaceGroupCount] = {
    sizeof(Triangle), sizeof(TexturedTriangle), sizeof(Patch), sizeof(TexturedPatch)};
inline constexpr IntersectFn kFaceIntersects[kFaceGroupCount] = {
    TriangleIntersect, TriangleIntersect, PatchIntersect, PatchIntersect};

// Gives a record built from face `face` of `group` its box.
void SetFaceBox(const CompactFaces& faces, int group, std::uint32_t face, Primitive* record);
// Copies a record of `group` built elsewhere into `room`; returns the copy.
Primitive* MoveFaceRecord(int group, const Primitive* record, void* room);

// Ends the load of the compact faces: forgets the lookup table of the
// positions and, when the scene is no longer for the fast engine (a later
// settings block chose the exact one), makes every compact face a record on
// the list. False when memory is exhausted.
bool FinishFaces(Scene& scene);
