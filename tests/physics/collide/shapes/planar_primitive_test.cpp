/*
 * Checks an infinite plane whose solid side lies against its normal. The world box is bounded on
 * one side only when the normal runs along an axis, and otherwise covers all of space, with
 * FLT_MAX standing for no bound. The local box follows a different rule from the world box, so
 * each has its own table of cases. A plane has no inside and no mass, and a clone carries over the
 * plane and its tags.
 */
#include "physics/collide/shapes/planar_primitive.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::PlanarPrimitive;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::expectVec;

// Shared by both box tests. The local one leaves bodyPosition at zero and never applies it.
struct BoxCase {
  const char* name;
  Vector3 normal;
  float distance;
  Vector3 bodyPosition;
  Vector3 min;
  Vector3 max;
};

TEST(PhysPlanarPrimitive, BoxIsTheSolidHalfSpaceGrownByHalfTheTolerance) {
  const float M = FLT_MAX;
  // Half of the 0.2 tolerance moves the one finite face outward: 2 becomes 2.1 seen from above and
  // 1.9 from below. With the body raised by 5, the plane y = 0 ends at 5.1. The normal of length 3
  // is normalised but its distance is used as given, so y = -1 ends at -0.9.
  const BoxCase cases[] = {
      {"z = 2 from above", Vector3(0, 0, 1), 2.0f, Vector3(), Vector3(-M, -M, -M), Vector3(M, M, 2.1f)},
      {"z = 2 from below", Vector3(0, 0, -1), -2.0f, Vector3(), Vector3(-M, -M, 1.9f), Vector3(M, M, M)},
      {"y = -1", Vector3(0, 3, 0), -1.0f, Vector3(), Vector3(-M, -M, -M), Vector3(M, -0.9f, M)},
      {"x = 4 from the right", Vector3(-1, 0, 0), -4.0f, Vector3(), Vector3(3.9f, -M, -M), Vector3(M, M, M)},
      {"y = 0 on a body raised by 5", Vector3(0, 1, 0), 0.0f, Vector3(0, 5, 0), Vector3(-M, -M, -M),
       Vector3(M, 5.1f, M)},
      {"a slanted normal", Vector3(0.6f, 0.8f, 0), 1.0f, Vector3(), Vector3(-M, -M, -M), Vector3(M, M, M)},
      {"a zero normal", Vector3(0, 0, 0), 1.0f, Vector3(), Vector3(-M, -M, -M), Vector3(M, M, M)},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody ground;
    ground.m_position = c.bodyPosition;
    ground.recomputeTransform();
    PlanarPrimitive plane(&ground, c.normal, c.distance);
    plane.precomputeCDinfo(0.2f);
    expectVec(plane.m_AABB.m_min, c.min);
    expectVec(plane.m_AABB.m_max, c.max);
    expectVec(plane.m_centre, 0, 0, 0);
  }
}

TEST(PhysPlanarPrimitive, NormalIsStoredNormalised) {
  RigidBody ground;
  const PlanarPrimitive plane(&ground, Vector3(0, 0, -4), 2.0f);
  expectVec(plane.m_normal, 0, 0, -1);
  // Only the normal is scaled to unit length; the distance is not divided by 4. A zero normal
  // stays zero instead of turning into NaN.
  EXPECT_EQ(plane.m_distance, 2.0f);
  EXPECT_EQ(plane.m_type, Phys::CD_IMPLICIT);
  EXPECT_EQ(plane.m_mass, 0.0f);
  const PlanarPrimitive flat(&ground, Vector3(0, 0, 0), 2.0f);
  expectVec(flat.m_normal, 0, 0, 0);
}

TEST(PhysPlanarPrimitive, LocalBoxIsASlabOnlyForPositiveAxisNormals) {
  // FLT_MIN is the smallest positive normal float, so the slab is almost flat. It lies around 0
  // although the distance is 5, because the distance does not enter this box.
  const float M = FLT_MAX, m = FLT_MIN;
  const BoxCase cases[] = {
      {"+x", Vector3(1, 0, 0), 5, Vector3(), Vector3(-m, -M, -M), Vector3(m, M, M)},
      {"+y", Vector3(0, 1, 0), 5, Vector3(), Vector3(-M, -m, -M), Vector3(M, m, M)},
      {"+z", Vector3(0, 0, 1), 5, Vector3(), Vector3(-M, -M, -m), Vector3(M, M, m)},
      {"-y", Vector3(0, -1, 0), 5, Vector3(), Vector3(-M, -M, -M), Vector3(M, M, M)},
      {"slanted", Vector3(1, 1, 0), 5, Vector3(), Vector3(-M, -M, -M), Vector3(M, M, M)},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody ground;
    const PlanarPrimitive plane(&ground, c.normal, c.distance);
    const Phys::AABB box = plane.computeLocalAABB();
    for (int k = 0; k < 3; ++k) {
      const float* lo = &box.m_min.x;
      const float* hi = &box.m_max.x;
      // Exact comparison is needed, since a tolerance could not tell FLT_MIN from 0.
      EXPECT_EQ(lo[k], (&c.min.x)[k]) << "axis " << k;
      EXPECT_EQ(hi[k], (&c.max.x)[k]) << "axis " << k;
    }
  }
}

TEST(PhysPlanarPrimitive, NothingIsInsideAndThereIsNoMass) {
  RigidBody ground;
  PlanarPrimitive plane(&ground, Vector3(0, 1, 0), 0.0f);
  // The point is 100 deep on the solid side and is still reported as outside.
  EXPECT_FALSE(plane.insideBody(Vector3(0, -100, 0)));
  EXPECT_FALSE(plane.computeMassProperties());
}

TEST(PhysPlanarPrimitive, CloneCopiesThePlaneAndItsTags) {
  HeapGuard guard;
  RigidBody a, b;
  PlanarPrimitive plane(&a, Vector3(0, 1, 0), -3.0f);
  int tag = 0;
  plane.m_userInfo = &tag;
  plane.m_isPhantom = 1;
  // Sets the highest and the lowest bit, so a copy that loses either end of the mask is caught.
  plane.m_collisionGroups = 0x80000001u;
  Phys::Primitive* copy = plane.clone(&b);
  auto* clone = dynamic_cast<PlanarPrimitive*>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_entity, &b);
  expectVec(clone->m_normal, 0, 1, 0);
  EXPECT_EQ(clone->m_distance, -3.0f);
  EXPECT_EQ(clone->m_userInfo, &tag);
  EXPECT_EQ(clone->m_isPhantom, 1u);
  EXPECT_EQ(clone->m_collisionGroups, 0x80000001u);
  // The caller owns the clone, so it is freed here while both bodies are still alive.
  delete copy;
}

}  // namespace
