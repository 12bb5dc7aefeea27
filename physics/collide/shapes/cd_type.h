// Phys::CDType: the shape code of a collidable. The values are distinct bits,
// so the sum of two codes names a pair of shapes for the pair dispatch.
#pragma once

#include <cstdint>

namespace Phys {

enum CDType : int32_t {
  CD_UNKNOWN = 0,
  CD_GEOMETRIC = 4,      // non-convex triangle mesh
  CD_IMPLICIT = 16,      // plane
  CD_DEFORMABLE = 64,    // no primitive of this system
  CD_HEIGHTFIELD = 256,  // height field
  CD_CXGEOMETRIC = 1024, // convex triangle mesh
  CD_CXIMPLICIT = 4096,  // sphere
};

}  // namespace Phys
