// Phys::AABB::transformBy (see aabb.h).
#include "physics/math/aabb.h"

namespace Phys {

// Copies both corners before setEmpty overwrites them; a rotated box can come out larger than the
// original.
void AABB::transformBy(const Transform& t) {
  const Vector3 lo = m_min;
  const Vector3 hi = m_max;
  setEmpty();
  for (int k = 0; k < 8; ++k) {
    const Vector3 corner((k & 1) ? lo.x : hi.x, (k & 2) ? lo.y : hi.y, (k & 4) ? lo.z : hi.z);
    include(t.getTransformedPos(corner));
  }
}

}  // namespace Phys
