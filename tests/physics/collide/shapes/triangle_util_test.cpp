/*
 * Shoots rays at one fixed triangle and checks whether they hit, at what parameter t, and with
 * which barycentric coordinates. The triangle's winding decides which side is the front, which
 * matters when culling is on.
 */
#include "physics/collide/shapes/triangle_util.h"

#include <gtest/gtest.h>

namespace {

using Phys::TriangleUtil;
using Phys::Vector3;

// The triangle z = 0 with (P1 - P0) x (P2 - P0) = +z: its front faces +z.
const Vector3 P0(0, 0, 0), P1(1, 0, 0), P2(0, 1, 0);

// One ray against the triangle; t is compared for hits and is a mere filler in rows that expect a
// miss. A negative t still counts as a hit, so a caller that wants a true ray must check the sign
// itself.
struct RayCase {
  const char* name;
  Vector3 origin;
  Vector3 direction;
  bool cull;
  bool hit;
  float t;
};

TEST(PhysTriangleUtil, RayIntersect) {
  const RayCase cases[] = {
      {"from the front", Vector3(0.2f, 0.2f, 2), Vector3(0, 0, -1), false, true, 2.0f},
      {"from the back", Vector3(0.2f, 0.2f, -2), Vector3(0, 0, 1), false, true, 2.0f},
      {"culled from the back", Vector3(0.2f, 0.2f, -2), Vector3(0, 0, 1), true, false, 0.0f},
      {"culled, from the front", Vector3(0.2f, 0.2f, 2), Vector3(0, 0, -1), true, true, 2.0f},
      {"through a vertex", Vector3(0, 0, 3), Vector3(0, 0, -1), true, true, 3.0f},
      {"behind the origin: t < 0", Vector3(0.2f, 0.2f, -1), Vector3(0, 0, -1), false, true, -1.0f},
      {"beside the triangle", Vector3(0.8f, 0.8f, 2), Vector3(0, 0, -1), false, false, 0.0f},
      {"parallel to its plane", Vector3(-1, 0.2f, 0), Vector3(1, 0, 0), false, false, 0.0f},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    float t = 0.0f, u = 0.0f, v = 0.0f;
    EXPECT_EQ(TriangleUtil::rayIntersect(t, u, v, c.origin, c.direction, P0, P1, P2, c.cull), c.hit);
    if (c.hit) {
      EXPECT_NEAR(t, c.t, 1e-6f);
    }
  }
}

TEST(PhysTriangleUtil, BarycentricCoordinates) {
  float t = 0.0f, u = 0.0f, v = 0.0f;
  ASSERT_TRUE(TriangleUtil::rayIntersect(t, u, v, Vector3(0.25f, 0.5f, 1), Vector3(0, 0, -1), P0, P1, P2, true));
  // The hit point is P0 + u (P1 - P0) + v (P2 - P0), here (0.25, 0.5, 0), so u belongs to P1 and v
  // to P2.
  EXPECT_NEAR(u, 0.25f, 1e-6f);
  EXPECT_NEAR(v, 0.5f, 1e-6f);
}

}  // namespace
