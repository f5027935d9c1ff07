// Model bounds and smooth vertex normals of a loaded 3DS model, in single
// precision like the model itself.

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/model3ds.h"
#include "maths/vector.h"

namespace {

bool FaceInRange(const Face3ds& face, const Mesh3ds& mesh) {
    size_t limit = std::min(size_t(mesh.vertexCount), mesh.vertices.size() / 3);
    return face.index[0] < limit && face.index[1] < limit && face.index[2] < limit;
}

bool FiniteTriple(const std::vector<float>& values, uint32_t index) {
    size_t at = size_t(index) * 3;
    return at + 2 < values.size() && std::isfinite(values[at]) && std::isfinite(values[at + 1]) &&
           std::isfinite(values[at + 2]);
}

bool VerticesFinite(const Mesh3ds& mesh, const Face3ds& face) {
    return FiniteTriple(mesh.vertices, face.index[0]) &&
           FiniteTriple(mesh.vertices, face.index[1]) && FiniteTriple(mesh.vertices, face.index[2]);
}

}  // namespace

bool FaceIsFinite(const Mesh3ds& mesh, const Face3ds& face) {
    if (!VerticesFinite(mesh, face)) return false;
    if (mesh.normals.empty()) return true;
    for (int k = 0; k < 3; k++) {
        const float* n = CornerNormal(mesh, face, k);
        if (n == nullptr || !std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2]))
            return false;
    }
    return true;
}

void UpdateBounds(Model3ds* model) {
    for (int axis = 0; axis < 3; axis++) {
        model->boundsMin[axis] = kNoBoundsMin;
        model->boundsMax[axis] = kNoBoundsMax;
    }
    for (const Mesh3ds& mesh : model->meshes) {
        for (const Face3ds& face : mesh.faces) {
            // Faces with values that are not finite are left out of every
            // output, so they do not count here either.
            if (!FaceInRange(face, mesh) || !VerticesFinite(mesh, face)) continue;
            for (uint32_t index : face.index) {
                const float* v = &mesh.vertices[size_t(index) * 3];
                for (int axis = 0; axis < 3; axis++) {
                    if (v[axis] > model->boundsMax[axis]) model->boundsMax[axis] = v[axis];
                    if (v[axis] < model->boundsMin[axis]) model->boundsMin[axis] = v[axis];
                }
            }
        }
    }
}

namespace {

// The face vector (Va - Vc) x (Vc - Vb), each component evaluated in double
// and rounded to a float.
void FaceVector(const std::vector<float>& v, const Face3ds& face, float f[3]) {
    const float* a = &v[size_t(face.index[0]) * 3];
    const float* b = &v[size_t(face.index[1]) * 3];
    const float* c = &v[size_t(face.index[2]) * 3];
    float p[3], q[3];
    for (int k = 0; k < 3; k++) {
        p[k] = a[k] - c[k];
        q[k] = c[k] - b[k];
    }
    f[0] = float(double(p[1]) * q[2] - double(p[2]) * q[1]);
    f[1] = float(double(p[2]) * q[0] - double(p[0]) * q[2]);
    f[2] = float(double(p[0]) * q[1] - double(p[1]) * q[0]);
}

// The distinct vertices a face names: a face that names a vertex twice
// counts once for it.
int UsedVertices(const Face3ds& face, uint32_t used[3]) {
    uint32_t i0 = face.index[0], i1 = face.index[1], i2 = face.index[2];
    used[0] = i0;
    int usedCount = 1;
    if (i1 != i0) used[usedCount++] = i1;
    if (i2 != i0 && i2 != i1) used[usedCount++] = i2;
    return usedCount;
}

// The unit normal of a sum of `count` face vectors: scaled by -1/count
// (the face vector points against the right-hand rule of the vertex order)
// and normalised; (0, 0, 1) when there is none or it has no length.
void UnitNormal(const float sum[3], int count, float out[3]) {
    if (count > 0) {
        float negCount = -float(count);
        double scale = 1.0 / double(negCount);
        // The scaled sum is kept in `out` as floats before its length is
        // taken: each component is rounded to a float on the way.
        for (int k = 0; k < 3; k++) out[k] = float(double(sum[k]) * scale);
        double length =
            std::sqrt(double(out[0]) * out[0] + double(out[1]) * out[1] + double(out[2]) * out[2]);
        if (length > 0.0 && std::isfinite(length)) {
            double inverse = 1.0 / length;
            for (int k = 0; k < 3; k++) out[k] = float(double(out[k]) * inverse);
            return;
        }
    }
    // No face, faces that cancel out or degenerate faces: a fixed unit
    // normal keeps every output a number.
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
}

// A vertex with more faces than this keeps its one smooth normal: comparing
// every pair of its faces would take too long on a damaged file.
constexpr size_t kMaxCreaseFaces = 1024;

// Which faces are smoothed with which, and the corner normals that follow.
class CreaseSplitter {
  public:
    CreaseSplitter(Mesh3ds& mesh, const std::vector<float>& faceVectors,
                   const std::vector<char>& usable, double creaseDegrees)
        : mesh_(mesh), faceVectors_(faceVectors), usable_(usable) {
        // At 180 degrees every edge is smoothed, even faces turned exactly
        // back on each other, whose cosine may round below -1.
        cosCrease_ = creaseDegrees >= 180 ? -2.0 : std::cos(creaseDegrees * M_PI / 180.0);
        size_t faceCount = mesh.faces.size();
        unit_.assign(faceCount, Vector3{0, 0, 0});
        for (size_t f = 0; f < faceCount; f++) {
            Vector3 v = VectorOf(&faceVectors[f * 3]);
            if (TryNormalizeByDivision(v)) unit_[f] = v;
        }
        // The faces around each vertex, in ascending order.
        size_t vertexCount = size_t(mesh.vertexCount);
        start_.assign(vertexCount + 1, 0);
        for (size_t f = 0; f < faceCount; f++) {
            if (!usable[f]) continue;
            uint32_t used[3];
            int n = UsedVertices(mesh.faces[f], used);
            for (int u = 0; u < n; u++) start_[used[u] + 1]++;
        }
        for (size_t i = 0; i < vertexCount; i++) start_[i + 1] += start_[i];
        around_.resize(start_[vertexCount]);
        std::vector<size_t> next(start_.begin(), start_.end() - 1);
        for (size_t f = 0; f < faceCount; f++) {
            if (!usable[f]) continue;
            uint32_t used[3];
            int n = UsedVertices(mesh.faces[f], used);
            for (int u = 0; u < n; u++) around_[next[used[u]]++] = uint32_t(f);
        }
        extras_.resize(vertexCount);
    }

    // Names, for every corner whose smoothed faces are not all the faces
    // around its vertex, a normal of its own.
    void Split() {
        for (size_t f = 0; f < mesh_.faces.size(); f++) {
            if (!usable_[f]) continue;
            Face3ds& face = mesh_.faces[f];
            for (int k = 0; k < 3; k++) face.normal[k] = CornerNormalIndex(f, face.index[k]);
        }
    }

  private:
    bool Smoothed(size_t f, size_t g) const {
        if (f == g) return true;
        if (mesh_.smoothingGroups == 1)
            return (mesh_.faces[f].smoothing & mesh_.faces[g].smoothing) != 0;
        const Vector3& a = unit_[f];
        const Vector3& b = unit_[g];
        // A face without area has no direction to crease at.
        if ((a.x == 0 && a.y == 0 && a.z == 0) || (b.x == 0 && b.y == 0 && b.z == 0)) return true;
        return Dot(a, b) >= cosCrease_;
    }

    uint32_t CornerNormalIndex(size_t f, uint32_t vertex) {
        size_t begin = start_[vertex], end = start_[vertex + 1];
        if (end - begin > kMaxCreaseFaces) return kVertexNormal;
        bool all = true;
        for (size_t i = begin; i < end && all; i++) all = Smoothed(f, around_[i]);
        if (all) return kVertexNormal;
        // The same sum, in the same order, as the vertex normal's, over the
        // smoothed faces only.
        float sum[3] = {0, 0, 0};
        int count = 0;
        for (size_t i = begin; i < end; i++) {
            size_t g = around_[i];
            if (!Smoothed(f, g)) continue;
            const float* v = &faceVectors_[g * 3];
            for (int k = 0; k < 3; k++) sum[k] = sum[k] + v[k];
            count++;
        }
        float normal[3];
        UnitNormal(sum, count, normal);
        std::vector<uint32_t>& known = extras_[vertex];
        for (uint32_t index : known) {
            const float* n = &mesh_.normals[size_t(index) * 3];
            if (n[0] == normal[0] && n[1] == normal[1] && n[2] == normal[2]) return index;
        }
        uint32_t index = uint32_t(mesh_.normals.size() / 3);
        mesh_.normals.insert(mesh_.normals.end(), normal, normal + 3);
        known.push_back(index);
        return index;
    }

    Mesh3ds& mesh_;
    const std::vector<float>& faceVectors_;
    const std::vector<char>& usable_;
    double cosCrease_ = 0;
    std::vector<Vector3> unit_;  // unit face normals; 0 without area
    std::vector<size_t> start_;  // faces of vertex i: around_[start_[i]..start_[i+1])
    std::vector<uint32_t> around_;
    std::vector<std::vector<uint32_t>> extras_;  // corner normals made for each vertex
};

}  // namespace

// Every vertex gets the sum of the vectors of the faces around it, taken in
// ascending face order, scaled by -1/count and normalised. Each stored value
// is rounded to a float; a cross-product component, the squared length and
// its root are evaluated in double. The sums are gathered in one pass over
// the faces, which adds to each vertex in the same order as a scan per
// vertex would. Corners at a crease then get normals of their own.
void ComputeNormals(Model3ds* model, double creaseDegrees) {
    for (Mesh3ds& mesh : model->meshes) {
        size_t vertexCount = size_t(mesh.vertexCount);
        std::vector<float> sums(vertexCount * 3, 0.0f);
        std::vector<int> counts(vertexCount, 0);
        std::vector<float> faceVectors(mesh.faces.size() * 3, 0.0f);
        std::vector<char> usable(mesh.faces.size(), 0);

        for (size_t i = 0; i < mesh.faces.size(); i++) {
            Face3ds& face = mesh.faces[i];
            for (uint32_t& n : face.normal) n = kVertexNormal;
            // A face with a value that is not finite would spoil the normals
            // of its good neighbours.
            if (!FaceInRange(face, mesh) || !VerticesFinite(mesh, face)) continue;
            usable[i] = 1;
            float* f = &faceVectors[i * 3];
            FaceVector(mesh.vertices, face, f);
            uint32_t used[3];
            int usedCount = UsedVertices(face, used);
            for (int u = 0; u < usedCount; u++) {
                float* s = &sums[size_t(used[u]) * 3];
                s[0] = s[0] + f[0];
                s[1] = s[1] + f[1];
                s[2] = s[2] + f[2];
                counts[used[u]]++;
            }
        }

        mesh.normals.assign(vertexCount * 3, 0.0f);
        for (size_t i = 0; i < vertexCount; i++)
            UnitNormal(&sums[i * 3], counts[i], &mesh.normals[i * 3]);
        CreaseSplitter(mesh, faceVectors, usable, creaseDegrees).Split();
    }
}

const float* CornerNormal(const Mesh3ds& mesh, const Face3ds& face, int k) {
    size_t index = face.normal[k] == kVertexNormal ? size_t(face.index[k]) : size_t(face.normal[k]);
    if (index * 3 + 2 >= mesh.normals.size()) return nullptr;
    return &mesh.normals[index * 3];
}
