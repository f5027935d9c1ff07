// Small inline vector operations of the camera and the shading code.
// Each one evaluates its components left to right exactly as written, so
// the images come out of the same double-precision arithmetic everywhere.
#pragma once

#include <cmath>

#include "lumra/driver/scene.h"

inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3 Scale(double s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }

inline Vector3 Negate(const Vector3& v) { return {-v.x, -v.y, -v.z}; }

// a + s * v
inline Vector3 AddScaled(const Vector3& a, double s, const Vector3& v) {
    return {a.x + s * v.x, a.y + s * v.y, a.z + s * v.z};
}

inline Vector3 Normalized(Vector3 v) {
    Normalize(v);
    return v;
}

inline double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
