/*
 * Stores triangular faces compactly, as indices into shared positions and normals, and builds full
 * primitive records from them when those are needed. AddFlatFace and AddSmoothFace put a face into
 * a group of scene.faces, chosen by whether it is smooth and whether it has texture coordinates,
 * and register the functions of that group's kind. The Build functions find a face by group and
 * number and write its record into room the caller provides. FinishFaces comes after the last face
 * is added: it either leaves the faces compact or turns each one into a record on scene.primitives
 * and empties the lists.
 */
#include "lumra/primitives/face_records.h"

#include <cstring>

#include "lumra/primitives/primitives.h"

namespace {

// The functions of each group's kind, as its constructors register them.
void RegisterFaceKind(int group) {
    switch (group) {
        case kFlatFaces:
            RegisterKind(kTriangle, TriangleIntersect, PolygonNormal, TrianglePrint,
                         FaceCoordinates);
            break;
        case kTexturedFlatFaces:
            RegisterKind(kTexturedTriangle, TriangleIntersect, PolygonNormal, TrianglePrint,
                         TexturedTriangleCoordinates);
            break;
        case kSmoothFaces:
            RegisterKind(kPatch, PatchIntersect, PatchNormal, PatchPrint, PatchCoordinates);
            break;
        default:
            RegisterKind(kTexturedPatch, PatchIntersect, PatchNormal, PatchPrint,
                         TexturedPatchCoordinates);
    }
}

bool AddCompact(Scene& scene, int group, const Vector3* corners, int stride,
                const std::uint32_t* normals, const double* uv, const Surface& surface) {
    CompactFaces& faces = scene.faces;
    std::uint32_t indices[3];
    // The stride lets one loop serve both callers: flat faces pass three corners in a row, while
    // smooth faces pass corner and normal in turn, so entries 0, 2 and 4 are read.
    for (int k = 0; k < 3; ++k)
        if (!faces.FindPosition(corners[k * stride], indices[k])) return false;
    const Surface* shared = ShareSurface(scene, surface);
    if (shared == nullptr || !faces.Add(group, indices, normals, uv, shared)) return false;
    RegisterFaceKind(group);
    scene.primitiveCount += 1;
    return true;
}

// The head of a record built from face `face` of `group`.
void SetBuiltHead(Primitive* record, int group, std::uint32_t face, const FaceList& list) {
    // `next` holds a link made from the face's group and number here, not a neighbour in a list.
    record->next = BuiltFaceLink(CompactFaceKey(group, face));
    record->type = kFaceGroupKinds[group];
    record->surface = list.SurfaceOf(face);
}

}  // namespace

bool AddFlatFace(Scene& scene, const Vector3 vertices[3], const double* uv,
                 const Surface& surface) {
    return AddCompact(scene, uv != nullptr ? kTexturedFlatFaces : kFlatFaces, vertices, 1, nullptr,
                      uv, surface);
}

bool AddSmoothFace(Scene& scene, Vector3 data[6], const double* uv, const Surface& surface) {
    // Kept because OrientNormals works on data itself, and the fallback below needs the normals as
    // they came. On that path data ends up with what the constructor left in `given`.
    Vector3 given[6];
    std::memcpy(given, data, sizeof given);
    OrientNormals(data);
    Vector3 normals[3];
    if (!UnitCornerNormals(data, normals)) {
        // Turned once, by the constructor, as every patch is.
        Primitive* record =
            uv != nullptr ? NewTexturedPatch(scene, given, uv) : NewPatch(scene, given);
        std::memcpy(data, given, sizeof given);
        return record != nullptr && CopySurface(scene, record, surface);
    }
    std::uint32_t shared[3];
    if (!ShareNormals(scene, normals, 3, shared)) return false;
    return AddCompact(scene, uv != nullptr ? kTexturedSmoothFaces : kSmoothFaces, data, 2, shared,
                      uv, surface);
}

Primitive* BuildFlatFace(const CompactFaces& faces, std::uint32_t face, void* room) {
    const FaceList& list = faces.lists[kFlatFaces];
    auto* tr = static_cast<Triangle*>(room);
    Vector3 v[3];
    faces.Corners(kFlatFaces, face, v);
    SetTriangleGeometry(tr, v);
    SetBuiltHead(tr, kFlatFaces, face, list);
    return tr;
}

Primitive* BuildTexturedFlatFace(const CompactFaces& faces, std::uint32_t face, void* room) {
    const FaceList& list = faces.lists[kTexturedFlatFaces];
    auto* tr = static_cast<TexturedTriangle*>(room);
    Vector3 v[3];
    faces.Corners(kTexturedFlatFaces, face, v);
    // Each face has six numbers, two for each corner, so face 2 starts at 12. Widening before the
    // multiplication keeps the offset right when the product passes 32 bits.
    SetTexturedTriangleGeometry(tr, v, &list.uv[6 * std::size_t{face}]);
    SetBuiltHead(tr, kTexturedFlatFaces, face, list);
    return tr;
}

namespace {

Patch* BuildPatchOf(const CompactFaces& faces, int group, std::uint32_t face, void* room) {
    const FaceList& list = faces.lists[group];
    auto* p = static_cast<Patch*>(room);
    const std::uint32_t* indices = faces.Indices(group, face);
    // A face with a normal that is no number was given a record instead.
    SetPatchGeometry(p, faces.positions[indices[0]], faces.positions[indices[1]],
                     faces.positions[indices[2]], true);
    // Indices 0 to 2 name positions and 3 to 5 name normals. The patch keeps the numbers that
    // ShareNormals gave, not the vectors.
    std::memcpy(p->cornerNormals, indices + 3, sizeof p->cornerNormals);
    SetBuiltHead(p, group, face, list);
    return p;
}

}  // namespace

Primitive* BuildSmoothFace(const CompactFaces& faces, std::uint32_t face, void* room) {
    return BuildPatchOf(faces, kSmoothFaces, face, room);
}

Primitive* BuildTexturedSmoothFace(const CompactFaces& faces, std::uint32_t face, void* room) {
    auto* p = static_cast<TexturedPatch*>(BuildPatchOf(faces, kTexturedSmoothFaces, face, room));
    const FaceList& list = faces.lists[kTexturedSmoothFaces];
    SetCornerCoordinates(p->corners, &list.uv[6 * std::size_t{face}]);
    return p;
}

void SetFaceBox(const CompactFaces& faces, int group, std::uint32_t face, Primitive* record) {
    Vector3 v[3];
    faces.Corners(group, face, v);
    TriangleExtents(record, v[0], v[1], v[2]);
}

Primitive* MoveFaceRecord(int group, const Primitive* record, void* room) {
    std::memcpy(room, record, kFaceRecordSizes[group]);
    auto* moved = static_cast<Primitive*>(room);
    // A flat face's edges are in its own record.
    if (!IsSmoothGroup(group)) {
        // The byte copy leaves `edges` aimed at the old record's edgeStore, so it is pointed at
        // the copy's own; otherwise it would dangle once the old room is reused.
        auto* tr = static_cast<Triangle*>(moved);
        tr->edges = tr->edgeStore;
    }
    return moved;
}

bool FinishFaces(Scene& scene) {
    CompactFaces& faces = scene.faces;
    faces.EndLoad();
    if (KeepsFacesCompact(scene) || faces.Empty()) return true;
    for (int group = 0; group < kFaceGroupCount; ++group) {
        const FaceList& list = faces.lists[group];
        for (std::uint32_t face = 0; face < list.count; ++face) {
            void* room = AllocRecordBytes(scene, kFaceRecordSizes[group], 16);
            if (room == nullptr) return false;
            Primitive* record = kFaceBuilders[group](faces, face, room);
            SetFaceBox(faces, group, face, record);
            // Counted when it was added.
            ListPush(scene.primitives, record);
        }
    }
    // Emptied only after the last record is built, since the builders read positions, texture
    // coordinates and surfaces from these lists.
    faces.Clear();
    return true;
}
