// Phys::GeometryUtil: point-set computations over meshes, in single precision
// and in whatever frame the points are given (the mesh's own frame for every
// caller).
//
// - `minSphere`: a sphere holding every given point (the bounding cube of a
//   moving mesh rests on it). The incremental pass over the sphere functions
//   below can leave a point a little outside, so the radius is finally raised
//   to the largest distance from the centre: no point is ever outside. Zero
//   points give centre 0, radius 0.
// - `getMeanAndCovariance`: area-weighted mean and covariance (scaled by the
//   total area) of a triangle set, the orientation source of the OBB fit.
// - `isPointInside`: a ray-parity test of a point against a closed mesh.
// - `shuffle`: the fixed-seed permutation `minSphere` applies to its points;
//   the same count always gives the same order.
//
// Random numbers come from `QuickRandom`, a 32-bit linear congruential
// generator local to each call (seed 237123 for the shuffle, 1238221 for the
// jitter), so results never depend on any other use of random numbers.
// The five sphere functions are free functions of this module; each writes a
// centre and a radius (m) through its last two arguments.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/geometry.h"
#include "physics/math/matrix3.h"
#include "physics/math/vector3.h"

namespace Phys {

// seed = seed * 1664525 + 1013904223 (mod 2^32); each draw is the new seed
// with its top bit cleared (0 to 2^31 - 1).
class QuickRandom {
 public:
  explicit QuickRandom(uint32_t seed) : m_seed(seed) {}
  int32_t next() {
    m_seed = m_seed * 1664525u + 1013904223u;
    return static_cast<int32_t>(m_seed & 0x7FFFFFFFu);
  }
  // The next draw scaled to [0, 1).
  float nextUnit() { return static_cast<float>(next()) * (1.0f / 2147483648.0f); }

 private:
  uint32_t m_seed;
};

class GeometryUtil {
 public:
  static constexpr uint32_t kShuffleSeed = 237123u;
  static constexpr uint32_t kJitterSeed = 1238221u;

  // Smallest-sphere search over count points (count 0: centre 0, radius 0); always true.
  static bool minSphere(const Vector3* points, int count, Vector3& centre, float& radius);
  static void getMeanAndCovariance(const Vector3* vertices, const TriangleIndices* triangles,
                                   unsigned int triangleCount, Matrix3& covariance, Vector3& mean, bool jitter);
  // Casts the line point + t direction through every triangle; the nearest hit
  // ahead and the nearest behind each say whether the point is behind their
  // face. Both behind: true; both in front: false; disagreement:
  // ambiguousResult; no hit on one side: false unless ambiguousResult, then
  // the other side's verdict.
  static bool isPointInside(const Geometry* geometry, const Vector3& point, const Vector3& direction,
                            bool ambiguousResult);

  // Permutes items[0..count) in place: for i from count - 1 down to 1, swap
  // entries i and (draw mod (i + 1)), drawing from a fresh QuickRandom(kShuffleSeed).
  template <typename T>
  static void shuffle(T* items, int count) {
    QuickRandom random(kShuffleSeed);
    for (int i = count - 1; i >= 1; --i) {
      const int j = random.next() % (i + 1);
      if (j != i) {
        T tmp = items[i];
        items[i] = items[j];
        items[j] = tmp;
      }
    }
  }
};

// Non-zero: minSphere shuffles its points first (on from the start).
extern int useRandomized;

// The circle through three points, in their plane; (FLT_MAX, ...), FLT_MAX when
// they are (nearly) collinear.
void PlanarCircumscribe3(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& centre, float& radius);
// The smallest sphere holding three points.
void MinimalSphere3(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& centre, float& radius);
// The sphere through four points (d pushed off the plane of a, b, c when it lies in it).
void Circumscribe4(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector3& centre,
                   float& radius);
// The smallest of the candidate spheres holding four points.
void MinimalSphere4(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector3& centre,
                    float& radius);
// A sphere holding entries[0..k) with p and q on its surface.
void MinFix2(int k, const Vector3* const* entries, const Vector3& p, const Vector3& q, Vector3& centre, float& radius);

}  // namespace Phys
