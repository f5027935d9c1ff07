// Model bounds and smooth vertex normals of a loaded 3DS model, in single
// precision like the model itself.

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/model3ds.h"

float modelMin[3] = {1.0e12f, 1.0e12f, 1.0e12f};
float modelMax[3] = {-1.0e12f, -1.0e12f, -1.0e12f};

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
    return FiniteTriple(mesh.normals, face.index[0]) && FiniteTriple(mesh.normals, face.index[1]) &&
           FiniteTriple(mesh.normals, face.index[2]);
}

void UpdateBounds(Model3ds* model) {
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
    for (int axis = 0; axis < 3; axis++) {
        if (model->boundsMax[axis] > modelMax[axis]) modelMax[axis] = model->boundsMax[axis];
        if (model->boundsMin[axis] < modelMin[axis]) modelMin[axis] = model->boundsMin[axis];
    }
}

// Every vertex gets the sum of the vectors of the faces around it, taken in
// ascending face order, scaled by -1/count and normalised. The face vector
// (Va - Vc) x (Vc - Vb) points against the right-hand rule of the vertex
// order, which the negative scale turns back. Each stored value is rounded
// to a float; a cross-product component, the squared length and its root
// are evaluated in double. The sums are gathered in one pass over the faces,
// which adds to each vertex in the same order as a scan per vertex would.
void ComputeNormals(Model3ds* model) {
    for (Mesh3ds& mesh : model->meshes) {
        size_t vertexCount = size_t(mesh.vertexCount);
        std::vector<float> sums(vertexCount * 3, 0.0f);
        std::vector<int> counts(vertexCount, 0);
        const std::vector<float>& v = mesh.vertices;

        for (const Face3ds& face : mesh.faces) {
            // A face with a value that is not finite would spoil the normals
            // of its good neighbours.
            if (!FaceInRange(face, mesh) || !VerticesFinite(mesh, face)) continue;
            const float* a = &v[size_t(face.index[0]) * 3];
            const float* b = &v[size_t(face.index[1]) * 3];
            const float* c = &v[size_t(face.index[2]) * 3];
            float p[3], q[3], f[3];
            for (int k = 0; k < 3; k++) {
                p[k] = a[k] - c[k];
                q[k] = c[k] - b[k];
            }
            f[0] = float(double(p[1]) * q[2] - double(p[2]) * q[1]);
            f[1] = float(double(p[2]) * q[0] - double(p[0]) * q[2]);
            f[2] = float(double(p[0]) * q[1] - double(p[1]) * q[0]);
            // A face that names a vertex twice counts once for it.
            uint32_t i0 = face.index[0], i1 = face.index[1], i2 = face.index[2];
            uint32_t used[3] = {i0, i1, i2};
            int usedCount = 1;
            if (i1 != i0) used[usedCount++] = i1;
            if (i2 != i0 && i2 != i1) used[usedCount++] = i2;
            for (int u = 0; u < usedCount; u++) {
                float* s = &sums[size_t(used[u]) * 3];
                s[0] = s[0] + f[0];
                s[1] = s[1] + f[1];
                s[2] = s[2] + f[2];
                counts[used[u]]++;
            }
        }

        mesh.normals.assign(vertexCount * 3, 0.0f);
        for (size_t i = 0; i < vertexCount; i++) {
            float* out = &mesh.normals[i * 3];
            if (counts[i] > 0) {
                float negCount = -float(counts[i]);
                double scale = 1.0 / double(negCount);
                float n[3];
                for (int k = 0; k < 3; k++) n[k] = float(double(sums[i * 3 + k]) * scale);
                double length =
                    std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
                if (length > 0.0 && std::isfinite(length)) {
                    double inverse = 1.0 / length;
                    for (int k = 0; k < 3; k++) out[k] = float(double(n[k]) * inverse);
                    continue;
                }
            }
            // No face, faces that cancel out or degenerate faces: a fixed
            // unit normal keeps every output a number.
            out[0] = 0.0f;
            out[1] = 0.0f;
            out[2] = 1.0f;
        }
    }
}
