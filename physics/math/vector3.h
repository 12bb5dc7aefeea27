// Phys::Vector3: the physics engine's 3-vector, the value every position,
// velocity, force and direction of the rigid-body and collision code is held in.
//
// Four floats x, y, z, w, 16 bytes on a 16-byte boundary so that one quadword
// moves it whole. Only x, y and z take part in geometry; w is a spare float that
// no geometric operation reads. Its rules, which tests rely on: every value
// built from components (`Vector3()`, `Vector3(x, y, z)`, `operator/`,
// `getNormalized`) has w = 1.0; copies carry all four floats; component-wise
// operators and the cross product carry the w of their left operand (a float
// times a vector and unary minus: the vector's own); in-place operators leave w
// alone. Units and frame belong to the quantity a vector holds, never to the type.
// Single precision throughout; no epsilons (normalising a tiny vector divides
// by its tiny length).
#pragma once

#include <cmath>

namespace Phys {

struct alignas(16) Vector3 {
  float x;
  float y;
  float z;
  float w;

  constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az), w(1.0f) {}
  // Reads four floats at p (x, y, z, w): callers pass four. The flag has no effect.
  Vector3(const float* p, bool) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
  constexpr Vector3(const Vector3&) = default;
  constexpr Vector3& operator=(const Vector3&) = default;

  float dot(const Vector3& b) const { return x * b.x + y * b.y + z * b.z; }
  float lengthSqrd() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSqrd()); }

  Vector3 cross(const Vector3& b) const {
    return withW(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, w);
  }

  Vector3 operator+(const Vector3& b) const { return withW(x + b.x, y + b.y, z + b.z, w); }
  Vector3 operator-(const Vector3& b) const { return withW(x - b.x, y - b.y, z - b.z, w); }
  Vector3 operator-() const { return withW(-x, -y, -z, w); }
  Vector3 operator*(float s) const { return withW(x * s, y * s, z * s, w); }
  Vector3 operator*(const Vector3& b) const { return withW(x * b.x, y * b.y, z * b.z, w); }
  // Three divisions, not a multiplication by the reciprocal; w becomes 1.0.
  Vector3 operator/(float s) const { return Vector3(x / s, y / s, z / s); }

  Vector3& operator+=(const Vector3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Component-wise over x, y, z: raise to b where b is larger / lower where smaller.
  void maximizeWith(const Vector3& b) {
    if (b.x > x) x = b.x;
    if (b.y > y) y = b.y;
    if (b.z > z) z = b.z;
  }
  void minimizeWith(const Vector3& b) {
    if (b.x < x) x = b.x;
    if (b.y < y) y = b.y;
    if (b.z < z) z = b.z;
  }

  // Scales x, y, z to unit length in place and returns the old length. A vector
  // of squared length exactly 0 is left as it is and 0 returned. w is kept.
  float normalize() {
    const float sq = lengthSqrd();
    if (sq == 0.0f) return 0.0f;
    const float len = std::sqrt(sq);
    x /= len;
    y /= len;
    z /= len;
    return len;
  }
  // A unit-length copy (a zero vector comes back zero); w is 1.0 either way.
  Vector3 getNormalized() const {
    Vector3 v(x, y, z);
    v.normalize();
    return v;
  }

  // out = (a - b) . c over x, y, z.
  static void assignSubDot(float& out, const Vector3& a, const Vector3& b, const Vector3& c) {
    out = (a.x - b.x) * c.x + (a.y - b.y) * c.y + (a.z - b.z) * c.z;
  }

 private:
  static Vector3 withW(float ax, float ay, float az, float aw) {
    Vector3 v(ax, ay, az);
    v.w = aw;
    return v;
  }
};
static_assert(sizeof(Vector3) == 16 && alignof(Vector3) == 16, "a Vector3 is one quadword");

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// (0, 0, 0) with w 1.0: the starting value of sums.
inline constexpr Vector3 Vector3_Zero{};

}  // namespace Phys
