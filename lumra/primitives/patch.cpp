// Smooth triangle: a flat face whose normal is interpolated from one normal
// per vertex. Two-sided.
#include <cstdio>

#include "lumra/primitives/primitives.h"
#include "lumra/primitives/shapes.h"

namespace {

// Fills a new patch record of kind `type` from `data` (as NewPatch reads
// it); false when the shared normals cannot grow.
bool BuildPatch(Scene& scene, Patch* p, const Vector3* data, int type, CoordinatesFn coordinates) {
    Vector3 normals[3];
    const bool finite = UnitCornerNormals(data, normals);
    if (!ShareNormals(scene, normals, 3, p->cornerNormals)) return false;
    SetPatchGeometry(p, data[0], data[2], data[4], finite);
    TriangleExtents(p, data[0], data[2], data[4]);
    RegisterPrimitive(scene, p, type, PatchIntersect, PatchNormal, PatchPrint, coordinates);
    return true;
}

}  // namespace

void OrientNormals(Vector3* data) {
    const Vector3& v0 = data[0];
    const Vector3& v1 = data[2];
    const Vector3& v2 = data[4];
    Vector3 f = Cross(Sub(v0, v1), Sub(v0, v2));
    for (int k = 1; k < 6; k += 2) {
        Vector3& nk = data[k];
        if (Dot(f, nk) <= 0) nk = {-nk.x, -nk.y, -nk.z};
    }
}

bool UnitCornerNormals(const Vector3* data, Vector3 normals[3]) {
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
        normals[k] = data[2 * k + 1];
        Normalize(normals[k]);
        finite = finite && IsFinite(normals[k]);
    }
    return finite;
}

Primitive* NewPatch(Scene& scene, Vector3* data) {
    OrientNormals(data);
    Patch* p = AllocRecord<Patch>(scene);
    if (p == nullptr) return nullptr;
    if (!BuildPatch(scene, p, data, kPatch, PatchCoordinates)) return nullptr;
    return p;
}

Primitive* NewTexturedPatch(Scene& scene, Vector3* data, const double uv[6]) {
    OrientNormals(data);
    TexturedPatch* p = AllocRecord<TexturedPatch>(scene);
    if (p == nullptr) return nullptr;
    SetCornerCoordinates(p->corners, uv);
    if (!BuildPatch(scene, p, data, kTexturedPatch, TexturedPatchCoordinates)) return nullptr;
    return p;
}

void SetPatchGeometry(Patch* p, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                      bool normalsFinite) {
    p->corner0 = v0;
    const Vector3 a = Sub(v1, v0);
    const Vector3 b = Sub(v2, v0);
    Vector3 n = Cross(a, b);
    Normalize(n);
    // Inverse of the matrix with columns a, b, n: the cofactors of the
    // matrix with rows a, b, n over its determinant. Each cofactor is the
    // minor of the other two rows and columns, negated where the row and
    // column numbers add up to an odd number; written out, as a ray builds
    // this for every candidate of a compact face.
    const double c00 = b.y * n.z - b.z * n.y;
    const double c01 = -(b.x * n.z - b.z * n.x);
    const double c02 = b.x * n.y - b.y * n.x;
    const double c10 = -(a.y * n.z - a.z * n.y);
    const double c11 = a.x * n.z - a.z * n.x;
    const double c12 = -(a.x * n.y - a.y * n.x);
    const double c20 = a.y * b.z - a.z * b.y;
    const double c21 = -(a.x * b.z - a.z * b.x);
    const double c22 = a.x * b.y - a.y * b.x;
    const double det = a.x * c00 + a.y * c01 + a.z * c02;
    double(*r)[3] = p->barycentric;
    r[0][0] = c00 / det, r[0][1] = c01 / det, r[0][2] = c02 / det;
    r[1][0] = c10 / det, r[1][1] = c11 / det, r[1][2] = c12 / det;
    r[2][0] = c20 / det, r[2][1] = c21 / det, r[2][2] = c22 / det;

    // A patch without a plane (corners on one line) or with a vertex normal
    // of zero length would give non-numbers: it is never hit. x - x is 0
    // for every finite x and not a number for the others, so the sum is 0
    // exactly when every row is finite.
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += r[i][j] - r[i][j];
    p->usable = normalsFinite && sum == 0 ? 1 : 0;
}

namespace {

// The point's weights of V1 and V2 (the rows of `barycentric`).
void PatchWeights(const Patch* p, const Vector3& point, double& w1, double& w2) {
    const Vector3 q = Sub(point, p->corner0);
    const double* r0 = p->barycentric[0];
    const double* r1 = p->barycentric[1];
    w1 = q.x * r0[0] + q.y * r0[1] + q.z * r0[2];
    w2 = q.x * r1[0] + q.y * r1[1] + q.z * r1[2];
}

}  // namespace

void PatchCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v) {
    const double* n = static_cast<const Patch*>(primitive)->barycentric[2];
    PlanarCoordinates({n[0], n[1], n[2]}, point, u, v);
}

void TexturedPatchCoordinates(const Primitive* primitive, const Vector3& point, double& u,
                              double& v) {
    const TexturedPatch* p = static_cast<const TexturedPatch*>(primitive);
    double w1 = 0, w2 = 0;
    PatchWeights(p, point, w1, w2);
    InterpolateCorners(p->corners, w1, w2, u, v);
}

int PatchIntersect(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const Patch* p = static_cast<const Patch*>(primitive);
    const double* n = p->barycentric[2];
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    hit.entering = 0;
    if (!p->usable) return 0;
    double dn = d.x * n[0] + d.y * n[1] + d.z * n[2];
    if (!(std::fabs(dn) >= kSurfaceTolerance)) return 0;
    const Vector3& v0 = p->corner0;
    double t = (n[0] * (v0.x - o.x) + n[1] * (v0.y - o.y) + n[2] * (v0.z - o.z)) / dn;
    if (!(t >= kSurfaceTolerance)) return 0;
    double qx = o.x + t * d.x - v0.x;
    double qy = o.y + t * d.y - v0.y;
    double qz = o.z + t * d.z - v0.z;
    const double* r0 = p->barycentric[0];
    const double* r1 = p->barycentric[1];
    double u = qx * r0[0] + qy * r0[1] + qz * r0[2];
    double v = qx * r1[0] + qy * r1[1] + qz * r1[2];
    // Points on the edges belong to the patch.
    if (!(u >= 0) || !(v >= 0) || !(u + v <= 1)) return 0;
    hit.distance = t;
    hit.entering = 1;
    hit.primitive = primitive;
    return 1;
}

Vector3 PatchNormal(const Primitive* primitive, const Vector3& point, const Scene& scene) {
    const Patch* p = static_cast<const Patch*>(primitive);
    const Vector3& v0 = p->corner0;
    double qx = point.x - v0.x;
    double qy = point.y - v0.y;
    double qz = point.z - v0.z;
    const double* r0 = p->barycentric[0];
    const double* r1 = p->barycentric[1];
    double u = qx * r0[0] + qy * r0[1] + qz * r0[2];
    double v = qx * r1[0] + qy * r1[1] + qz * r1[2];
    double w = 1 - u - v;
    const Vector3& n0 = SharedNormal(scene, p->cornerNormals[0]);
    const Vector3& n1 = SharedNormal(scene, p->cornerNormals[1]);
    const Vector3& n2 = SharedNormal(scene, p->cornerNormals[2]);
    Vector3 n = {w * n0.x + u * n1.x + v * n2.x, w * n0.y + u * n1.y + v * n2.y,
                 w * n0.z + u * n1.z + v * n2.z};
    // Vertex normals lying in the face's plane can cancel out; the face
    // normal then stands in.
    if (n.x == 0 && n.y == 0 && n.z == 0) {
        const double* f = p->barycentric[2];
        return {f[0], f[1], f[2]};
    }
    Normalize(n);
    return n;
}

void PatchPrint(const Primitive*, std::FILE* out) { std::fputs("patch\n", out); }
