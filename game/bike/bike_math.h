// Small vector helpers the bike's files share: the record conversions of
// physpose (game/model/phys_rigid_object.h), the dot product and the zero-safe
// unit vector.
#pragma once

#include "game/model/game_math.h"
#include "game/model/phys_rigid_object.h"

namespace bike_math {
using physpose::toPhys;
using physpose::toQm;
inline float dot(const qmVector3d& a, const qmVector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// v scaled to length 1; a zero vector stays zero.
inline qmVector3d unit(qmVector3d v) {
  qmMath::qmMathVectorNormalize(&v);
  return v;
}
}  // namespace bike_math
