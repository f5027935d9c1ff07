// The one vector and colour type of the three programs and their
// arithmetic, in double precision. Each operation evaluates its components
// left to right exactly as written, so images and scene files come out of
// the same arithmetic everywhere.
#pragma once

#include <cmath>

namespace lumra {

struct Vector3 {
    double x, y, z;
};

struct Color {
    double red, green, blue;
};

inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

inline Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3 Scale(double s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }

// v / s: three divisions, which round otherwise than Scale(1 / s, v).
inline Vector3 Divide(const Vector3& v, double s) { return {v.x / s, v.y / s, v.z / s}; }

inline Vector3 Negate(const Vector3& v) { return {-v.x, -v.y, -v.z}; }

// a + s * v
inline Vector3 AddScaled(const Vector3& a, double s, const Vector3& v) {
    return {a.x + s * v.x, a.y + s * v.y, a.z + s * v.z};
}

// Scales v to unit length in place: one division, then three products. A
// zero vector comes back as non-numbers.
inline void Normalize(Vector3& v) {
    double s = 1.0 / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

inline Vector3 Normalized(Vector3 v) {
    Normalize(v);
    return v;
}

inline double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Unit length by three divisions by the length, the form the model code
// (views, imported normals, the previewer) was written in; other bits than
// Normalize's.
inline Vector3 NormalizedByDivision(const Vector3& v) { return Divide(v, Length(v)); }

// NormalizedByDivision in place when the length is a positive finite
// number; false, with v left as it is, when v has no direction.
inline bool TryNormalizeByDivision(Vector3& v) {
    const double length = Length(v);
    if (!(length > 0) || !std::isfinite(length)) return false;
    v = Divide(v, length);
    return true;
}

// A model's single-precision triple, widened.
inline Vector3 VectorOf(const float v[3]) { return {v[0], v[1], v[2]}; }

// Component `axis` (0 x, 1 y, 2 z).
inline double Coordinate(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

inline bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Colour arithmetic, component by component.
inline Color operator+(const Color& a, const Color& b) {
    return {a.red + b.red, a.green + b.green, a.blue + b.blue};
}
inline Color& operator+=(Color& a, const Color& b) {
    a.red += b.red;
    a.green += b.green;
    a.blue += b.blue;
    return a;
}
inline Color operator*(const Color& a, const Color& b) {
    return {a.red * b.red, a.green * b.green, a.blue * b.blue};
}
inline Color operator*(const Color& c, double s) { return {c.red * s, c.green * s, c.blue * s}; }
inline Color operator*(double s, const Color& c) { return {s * c.red, s * c.green, s * c.blue}; }
inline Color operator/(const Color& c, double s) { return {c.red / s, c.green / s, c.blue / s}; }

}  // namespace lumra

using lumra::Color;
using lumra::Vector3;
// The one operation whose argument does not lead the lookup into lumra.
using lumra::VectorOf;
