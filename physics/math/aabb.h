// Phys::AABB: an axis-aligned box given by its minimum and maximum corners, the
// bounding volume of the broad phase and of the collision shapes.
//
// The frame is the one of the corners (world for a collidable's box, the body
// frame for Primitive::computeLocalAABB). The empty box has m_min = +FLT_MAX
// and m_max = -FLT_MAX on every axis, so growing it by points with
// component-wise minimum and maximum yields their bounding box. Boxes built
// here keep w = 1.0 in both corners.
#pragma once

#include <cfloat>

#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

struct AABB {
  Vector3 m_min;
  Vector3 m_max;

  // The empty box.
  AABB() { setEmpty(); }
  AABB(const Vector3& min, const Vector3& max) : m_min(min), m_max(max) {}

  void setEmpty() {
    m_min = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_max = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  }
  // Grows the box to contain p (x, y, z).
  void include(const Vector3& p) {
    m_min.minimizeWith(p);
    m_max.maximizeWith(p);
  }

  // Replaces the box by the bounding box of its eight corners moved by t.
  // Corner k takes x from m_min when bit 0 of k is set (else m_max), y by bit 1, z by bit 2.
  void transformBy(const Transform& t);
};

}  // namespace Phys
