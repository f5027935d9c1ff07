// Placeholder until the shapes land.
#include "primitives.h"

// Like the factories below, it ignores its arguments and returns nullptr, which callers also get
// when a record cannot be allocated.
Primitive* NewSphere(const Vector3&, double) { return nullptr; }
Primitive* NewPlane(const Vector3&, double) { return nullptr; }
Primitive* NewCone(const Vector3&, double, const Vector3&, double) { return nullptr; }
Primitive* NewRing(const Vector3&, const Vector3&, double, double) { return nullptr; }
// The vertex array is not freed here, so it stays with the caller.
Primitive* NewPolygon(Vector3*, int) { return nullptr; }
Primitive* NewTriangle(Vector3*) { return nullptr; }
Primitive* NewPatch(Vector3*) { return nullptr; }
