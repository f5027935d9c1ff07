// Constructors of the shapes. Each allocates the new record from `scene`
// and returns it, pushed on scene.primitives and counted in
// scene.primitiveCount, or nullptr when memory is exhausted. The caller
// copies the surface with CopySurface.
#pragma once

#include "lumra/scene/scene.h"

Primitive* NewSphere(Scene& scene, const Vector3& center, double radius);
Primitive* NewPlane(Scene& scene, const Vector3& normal, double offset);
Primitive* NewCone(Scene& scene, const Vector3& base, double base_radius, const Vector3& cap,
                   double cap_radius);
Primitive* NewRing(Scene& scene, const Vector3& center, const Vector3& normal, double innerRadius,
                   double outerRadius);
// Takes over `vertices` (count entries, allocated with malloc): on success
// the array is freed once the record is built from it; the caller must not
// use it afterwards. When nullptr is returned the array is untouched and
// still the caller's.
Primitive* NewPolygon(Scene& scene, Vector3* vertices, int count);
// Takes over `vertices` (three entries, allocated with malloc) exactly as
// NewPolygon does.
Primitive* NewTriangle(Scene& scene, Vector3* vertices);
// data: V0, N0, V1, N1, V2, N2. Copied; the normals in data are turned to the
// side of the face normal (V0 - V1) x (V0 - V2), even when nullptr is
// returned.
Primitive* NewPatch(Scene& scene, Vector3* data);
// As NewTriangle and NewPatch, for faces with texture coordinates: uv holds
// U0 V0 U1 V1 U2 V2.
Primitive* NewTexturedTriangle(Scene& scene, Vector3* vertices, const double uv[6]);
Primitive* NewTexturedPatch(Scene& scene, Vector3* data, const double uv[6]);
