#include "lumra/fast/face_corners.h"

#include "lumra/primitives/shapes.h"

namespace {

void SetCoordinate(Vector3& v, int axis, double value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// A flat triangle keeps two coordinates of each corner exactly in its
// projected edges (an edge of constant v is dropped, so two or three are
// kept); the third comes from the face plane.
bool FlatCorners(const Triangle* tr, Vector3 corners[3]) {
    if (tr->edgeCount < 2) return false;
    const ProjectedEdge& a = tr->edges[0];
    const ProjectedEdge& b = tr->edges[1];
    double u[3] = {a.ju, a.ku, 0};
    double v[3] = {a.jv, a.kv, 0};
    // The edges run around the face: the second one starts where the first
    // ends unless the edge between them was dropped.
    const bool follows = b.ju == a.ku && b.jv == a.kv;
    u[2] = follows ? b.ku : b.ju;
    v[2] = follows ? b.kv : b.jv;
    const int w = 3 - tr->axisU - tr->axisV;
    const double nw = Coordinate(tr->faceNormal, w);
    const double nu = Coordinate(tr->faceNormal, tr->axisU);
    const double nv = Coordinate(tr->faceNormal, tr->axisV);
    for (int k = 0; k < 3; ++k) {
        corners[k] = {0, 0, 0};
        SetCoordinate(corners[k], tr->axisU, u[k]);
        SetCoordinate(corners[k], tr->axisV, v[k]);
        SetCoordinate(corners[k], w, -(tr->planeOffset + nu * u[k] + nv * v[k]) / nw);
    }
    return true;
}

// A smooth triangle keeps corner 0 and the inverse of the matrix with
// columns e1, e2, n: inverting it again gives the edges.
bool PatchCorners(const Patch* p, Vector3 corners[3]) {
    if (!p->usable) return false;
    const double(*m)[3] = p->barycentric;
    double cofactor[3][3];
    for (int i = 0; i < 3; ++i) {
        const int r0 = i == 0 ? 1 : 0;
        const int r1 = i == 2 ? 1 : 2;
        for (int j = 0; j < 3; ++j) {
            const int c0 = j == 0 ? 1 : 0;
            const int c1 = j == 2 ? 1 : 2;
            const double minor = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
            cofactor[i][j] = (i + j) % 2 == 0 ? minor : -minor;
        }
    }
    const double det =
        m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
    // The inverse is the transposed cofactors over det; its columns 0 and 1
    // are e1 and e2.
    const Vector3 e1 = {cofactor[0][0] / det, cofactor[0][1] / det, cofactor[0][2] / det};
    const Vector3 e2 = {cofactor[1][0] / det, cofactor[1][1] / det, cofactor[1][2] / det};
    corners[0] = p->corner0;
    corners[1] = AddScaled(p->corner0, 1, e1);
    corners[2] = AddScaled(p->corner0, 1, e2);
    return true;
}

}  // namespace

bool FaceCorners(const Primitive* record, Vector3 corners[3]) {
    bool made = false;
    switch (record->type) {
        case kTexturedTriangle: {
            const auto* tr = static_cast<const TexturedTriangle*>(record);
            corners[0] = tr->corner0;
            corners[1] = AddScaled(tr->corner0, 1, tr->edge1);
            corners[2] = AddScaled(tr->corner0, 1, tr->edge2);
            made = true;
            break;
        }
        case kTriangle:
            made = FlatCorners(static_cast<const Triangle*>(record), corners);
            break;
        case kPatch:
        case kTexturedPatch:
            made = PatchCorners(static_cast<const Patch*>(record), corners);
            break;
        default:
            return false;
    }
    return made && IsFinite(corners[0]) && IsFinite(corners[1]) && IsFinite(corners[2]);
}
