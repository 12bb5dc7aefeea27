/*
 * Checks that a default box starts inverted, so the first included point sets both corners, and
 * that a transformed box stays axis-aligned with its minimum below its maximum.
 */
#include "physics/math/aabb.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "phys_expect.h"

namespace {

using Phys::AABB;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectVec;

TEST(PhysAABB, DefaultIsTheEmptyBoxAndGrowsByPoints) {
  AABB box;
  expectVec(box.m_min, FLT_MAX, FLT_MAX, FLT_MAX);
  expectVec(box.m_max, -FLT_MAX, -FLT_MAX, -FLT_MAX);
  box.include(Vector3(1, -2, 3));
  box.include(Vector3(-1, 2, 0));
  expectVec(box.m_min, -1, -2, 0);
  expectVec(box.m_max, 1, 2, 3);
}

TEST(PhysAABB, TransformByBoundsTheMovedCorners) {
  // +90 degrees about y: x goes to -z, z goes to x.
  Transform quarterAboutY;
  const float cols[12] = {0, 0, -1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
  for (int i = 0; i < 12; ++i) quarterAboutY.m_element[i] = cols[i];
  AABB box(Vector3(0, 0, 0), Vector3(1, 2, 3));
  // New x is old z (0 to 3) and new z is minus old x (-1 to 0). Moving just the two stored corners
  // would give (0, 0, 0) and (3, 2, -1), out of order in z.
  box.transformBy(quarterAboutY);
  expectVec(box.m_min, 0, 0, -1);
  expectVec(box.m_max, 3, 2, 0);
  EXPECT_EQ(box.m_min.w, 1.0f);
  EXPECT_EQ(box.m_max.w, 1.0f);

  Transform shift;
  shift.setTranslation(Vector3(10, -20, 0.5f));
  AABB moved(Vector3(0, 0, 0), Vector3(1, 2, 3));
  moved.transformBy(shift);
  expectVec(moved.m_min, 10, -20, 0.5f);
  expectVec(moved.m_max, 11, -18, 3.5f);
}

}  // namespace
