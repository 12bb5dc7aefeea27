// Phys::PrimitiveType: the kind of collision primitive a blueprint describes,
// the key by which RigidBody::addPrimitive builds it.
#pragma once

#include <cstdint>

namespace Phys {

enum PrimitiveType : int32_t {
  GEOMETRIC_PRIMITIVE = 0,    // triangle mesh, convex or not
  SPHERICAL_PRIMITIVE = 1,
  HEIGHTFIELD_PRIMITIVE = 2,
  PLANAR_PRIMITIVE = 3,
};

}  // namespace Phys
