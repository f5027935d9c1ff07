// Shape records of every primitive kind and their operations. Each record
// extends the common Primitive head; the render threads only read them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "lumra/scene/constants.h"
#include "lumra/scene/scene.h"
#include "maths/vector.h"

struct Sphere : Primitive {
    Vector3 center;
    double radius;
    double radiusSquared;
};

struct Plane : Primitive {
    Vector3 planeNormal;  // unit
    double planeOffset;   // the plane is planeNormal . P + planeOffset = 0
};

struct Cone : Primitive {
    Vector3 base;
    double base_radius;
    double baseOffset;  // -(axis . base)
    Vector3 cap;
    double cap_radius;
    Vector3 crossU;  // unit, perpendicular to the axis
    Vector3 crossV;  // crossU x axis
    Vector3 axis;    // unit, base to cap
    double length;
    double slope;  // change of radius per unit of height
    double heightMin;
    double heightMax;
    double slopeSquared;     // slope * slope
    double slopeBaseRadius;  // slope * base_radius
};

struct Ring : Primitive {
    Vector3 center;
    Vector3 ringNormal;  // unit
    double planeOffset;  // -(ringNormal . center)
    double innerSquared;
    double outerSquared;
};

// One edge of a polygon or triangle in the projection on (axisU, axisV),
// from vertex j to vertex k, with the slope of the crossing test worked out
// once. Edges of equal v at both ends never cross a line v = const and are
// not kept.
struct ProjectedEdge {
    double ju, jv, ku, kv;
    double slope;        // (kv - jv) / (ku - ju)
    double negInvSlope;  // -1 / slope
};

// What polygons and triangles share: the face plane and the projected
// outline of the crossing count.
struct FlatFace : Primitive {
    Vector3 faceNormal;  // unit, from the first three vertices
    double planeOffset;  // -(faceNormal . V0)
    int axisU, axisV;    // coordinates kept by the projection (0 x, 1 y, 2 z)
    int edgeCount;       // edges kept for the crossing count
    const ProjectedEdge* edges;
};

// The vertices are only needed to build the record: a face keeps its
// plane and projected edges.
struct Polygon : FlatFace {
    // The projected edges follow the record.
};

struct Triangle : FlatFace {
    ProjectedEdge edgeStore[3];  // `edges` points here
};

struct Patch : Primitive {
    Vector3 corner0;  // the other corners are only needed to build the record
    // Rows r0, r1, n: u = (P - V0) . r0, v = (P - V0) . r1; n is the unit
    // face normal.
    double barycentric[3][3];
    // The vertex normals (oriented, unit) in the shared normals.
    std::uint32_t cornerNormals[3];
    int usable;  // 0 when the patch can never be hit (no plane or a bad normal)
};
// One record per triangle of a smooth mesh: kept this small.
static_assert(sizeof(Patch) == 184);

// Texture coordinates (u, v) of the three corners, only in the records of
// the faces that have them.
struct CornerCoordinates {
    double uv[3][2];
};

struct TexturedTriangle : Triangle {
    Vector3 corner0;
    Vector3 edge1, edge2;  // V1 - V0, V2 - V0
    CornerCoordinates corners;
};

struct TexturedPatch : Patch {
    CornerCoordinates corners;
};

// A hit's room holds any face record (FaceHit).
static_assert(sizeof(TexturedTriangle) <= kFaceRecordBytes &&
              sizeof(TexturedPatch) <= kFaceRecordBytes);
static_assert(alignof(TexturedTriangle) <= 16 && alignof(TexturedPatch) <= 16);

// What the face constructors compute from the corners, for any record of
// the kind (on a list or not): the records then hold the same bits however
// they were made. Set*Geometry fills all but the head (link, kind, box and
// surface; TriangleExtents gives the box); a flat face's `edges` point into
// its own record.
void SetTriangleGeometry(Triangle* tr, const Vector3 v[3]);
void SetTexturedTriangleGeometry(TexturedTriangle* tr, const Vector3 v[3], const double uv[6]);
// `normalsFinite`: whether every vertex normal is a number once made unit.
void SetPatchGeometry(Patch* p, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                      bool normalsFinite);
// uv holds U0 V0 U1 V1 U2 V2.
void SetCornerCoordinates(CornerCoordinates& corners, const double uv[6]);
// Turns every vertex normal of `data` (V0, N0, V1, N1, V2, N2) to the side
// of the face normal (V0 - V1) x (V0 - V2).
void OrientNormals(Vector3* data);
// The vertex normals of `data` made unit; false when one is no number then.
bool UnitCornerNormals(const Vector3* data, Vector3 normals[3]);

// The default mappings of the shapes without texture coordinates of their own.
void SphereCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
void PlaneCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
void ConeCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
void RingCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
void FaceCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
void PatchCoordinates(const Primitive* primitive, const Vector3& point, double& u, double& v);
// Interpolated from the corners.
void TexturedTriangleCoordinates(const Primitive* primitive, const Vector3& point, double& u,
                                 double& v);
void TexturedPatchCoordinates(const Primitive* primitive, const Vector3& point, double& u,
                              double& v);

// The planar mapping: u is x, or z where the normal is mostly along x; v is
// y, or z where the normal is mostly along y.
void PlanarCoordinates(const Vector3& normal, const Vector3& point, double& u, double& v);

// (u, v) = w0 uv0 + w1 uv1 + w2 uv2 with w0 = 1 - w1 - w2.
void InterpolateCorners(const CornerCoordinates& corners, double w1, double w2, double& u,
                        double& v);

int SphereIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 SphereNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void SpherePrint(const Primitive* primitive, std::FILE* out);

int PlaneIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 PlaneNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void PlanePrint(const Primitive* primitive, std::FILE* out);

int ConeIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 ConeNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void ConePrint(const Primitive* primitive, std::FILE* out);

int RingIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 RingNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void RingPrint(const Primitive* primitive, std::FILE* out);

// The polygon's Normal also serves the triangle.
int PolygonIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 PolygonNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void PolygonPrint(const Primitive* primitive, std::FILE* out);

int TriangleIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
void TrianglePrint(const Primitive* primitive, std::FILE* out);

int PatchIntersect(const Primitive* primitive, const Ray& ray, Hit& hit);
Vector3 PatchNormal(const Primitive* primitive, const Vector3& point, const Scene& scene);
void PatchPrint(const Primitive* primitive, std::FILE* out);

// Sets the common head of a new record and puts it on the scene's list.
void RegisterPrimitive(Scene& scene, Primitive* primitive, int type, IntersectFn intersect,
                       NormalFn normal, PrintFn print, CoordinatesFn coordinates);

// Box of a triangle or patch: its vertices' extents widened by the tolerance.
void TriangleExtents(Primitive* record, const Vector3& v0, const Vector3& v1, const Vector3& v2);

// Projection of a flat shape with unit normal n: keeps the two coordinates
// other than the one in which n is largest (ties go to x, then y).
void ProjectionAxes(const Vector3& n, int& axisU, int& axisV);

// Fills `edges` with the edges of the closed outline `vertices` that can
// cross a line v = const; returns how many.
int ProjectEdges(const Vector3* vertices, int count, int axisU, int axisV, ProjectedEdge* edges);

// Odd or even crossing count of (pu, pv) against the projected outline:
// nonzero when the point is inside.
inline int CrossingParity(const ProjectedEdge* edges, int edgeCount, double pu, double pv) {
    int count = 0;
    for (int i = 0; i < edgeCount; ++i) {
        const ProjectedEdge& e = edges[i];
        if ((e.jv < pv) == (e.kv < pv)) continue;
        bool jLeft = e.ju < pu;
        bool kLeft = e.ku < pu;
        if (jLeft && kLeft) {
            ++count;
        } else if (jLeft || kLeft) {
            double x = ((e.kv - pv) - (e.ku - pu) * e.slope) * e.negInvSlope;
            if (x < kSurfaceTolerance) ++count;
        }
    }
    return count & 1;
}
