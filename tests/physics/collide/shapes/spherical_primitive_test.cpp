/*
 * Checks the sphere's own answers: mass properties, bounding boxes, point containment, supporting
 * vertex and cloning. The sphere's position comes from its placement in the body, so the tests use
 * off-origin placements to tell a result in the body's frame from one in the world or around the
 * sphere's own centre. Spheres are built directly against a local body, and the clone is the one
 * shape made on the heap.
 */
#include "physics/collide/shapes/spherical_primitive.h"

#include <gtest/gtest.h>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/dynamics/rigid_body.h"

namespace spherical_primitive_test {
namespace {

using Phys::Quaternion;
using Phys::RigidBody;
using Phys::SphericalPrimitive;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectVec;

Transform at(const Vector3& t) {
  Transform out;
  out.setTranslation(t);
  return out;
}

TEST(PhysSphericalPrimitive, MassPropertiesOfASolidSphere) {
  RigidBody body;
  SphericalPrimitive s(&body, 2.0f, at(Vector3(1, -2, 3)), 5.0f);
  ASSERT_TRUE(s.computeMassProperties());
  // 4/3 * pi * 2^3 = 33.510323. The unit inertia below is 0.4 * 2^2 = 1.6, free of the mass 5, and
  // the centre of mass is the placement in the body frame.
  PHYS_EXPECT_REL(s.m_volume, 33.510323f, 1e-6f);
  phys_test::expectMat(s.m_unitInertia, {1.6f, 0, 0, 0, 1.6f, 0, 0, 0, 1.6f});
  expectVec(s.m_centreOfMass, 1, -2, 3);

  SphericalPrimitive point(&body, 0.0f, Transform(), 1.0f);
  ASSERT_TRUE(point.computeMassProperties());
  EXPECT_EQ(point.m_volume, 0.0f);
  EXPECT_EQ(point.m_unitInertia(0, 0), 0.0f);  // a point mass, not 0/0
}

TEST(PhysSphericalPrimitive, BoundingDataAndLocalBox) {
  RigidBody body;
  // A quarter turn about z, which takes the placement (2, 0, 0) to (0, 2, 0) before the body's
  // position is added.
  body.setDisplayToWorldTransform(Vector3(10, 0, 0), Quaternion(0.70710677f, 0, 0, 0.70710677f));
  SphericalPrimitive s(&body, 1.0f, at(Vector3(2, 0, 0)), 1.0f);
  // Plus and minus the radius around zero: neither the placement nor the body's position has gone
  // into the box yet.
  expectVec(s.m_AABB.m_min, -1, -1, -1);  // the constructor's cube
  expectVec(s.m_AABB.m_max, 1, 1, 1);
  s.precomputeCDinfo(0.2f);
  // The centre (2, 0, 0) of the body frame is (10, 2, 0) in the world; half size 1.05.
  expectVec(s.m_AABB.m_min, 8.95f, 0.95f, -1.05f);
  expectVec(s.m_AABB.m_max, 11.05f, 3.05f, 1.05f);
  expectVec(s.m_centre, 2, 0, 0);
  EXPECT_EQ(s.m_AABB.m_min.w, 1.0f);

  // Worked out in the body frame without the tolerance: 2 - 1 = 1 to 2 + 1 = 3 on x.
  const Phys::AABB local = s.computeLocalAABB();
  expectVec(local.m_min, 1, -1, -1);
  expectVec(local.m_max, 3, 1, 1);
}

TEST(PhysSphericalPrimitive, InsideIsStrict) {
  RigidBody body;
  SphericalPrimitive s(&body, 1.0f, at(Vector3(0, 5, 0)), 1.0f);
  EXPECT_TRUE(s.insideBody(Vector3(0, 5.5f, 0)));
  EXPECT_FALSE(s.insideBody(Vector3(0, 6, 0)));  // on the surface
  // The body's origin is 5 away from the sphere's centre, so the placement has to be taken into
  // account.
  EXPECT_FALSE(s.insideBody(Vector3(0, 0, 0)));
}

TEST(PhysSphericalPrimitive, SupportingVertex) {
  RigidBody body;
  body.m_position = Vector3(0, 0, 4);
  body.recomputeTransform();
  SphericalPrimitive s(&body, 2.0f, at(Vector3(1, 0, 0)), 1.0f);
  // The world centre is (1, 0, 4). The direction's length 3 must not matter: the result is one
  // radius, 2, along +y.
  expectVec(s.getSupportingVertex(Vector3(0, 3, 0)), 1, 2, 4);
  // A zero direction cannot be normalised; the answer is then the centre itself.
  expectVec(s.getSupportingVertex(Vector3(0, 0, 0)), 1, 0, 4);
  EXPECT_EQ(s.getSubType(), 0);
}

TEST(PhysSphericalPrimitive, CloneCopiesShapeMassAndTags) {
  HeapGuard guard;
  RigidBody source, target;
  SphericalPrimitive s(&source, 1.5f, at(Vector3(0, 1, 0)), 2.0f);
  Vector3 c;
  Phys::Matrix3 i;
  float v = 0;
  // Computes the mass values first, so that the clone has something to take over instead of
  // starting with the flag at 0.
  s.getMassProperties(c, i, v);
  int tag = 0;
  s.m_userInfo = &tag;
  s.m_isPhantom = 1;
  s.m_collisionGroups = 0x5u;
  Phys::Primitive* copy = s.clone(&target);
  auto* sphere = dynamic_cast<SphericalPrimitive*>(copy);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->m_entity, &target);
  EXPECT_EQ(sphere->m_radius, 1.5f);
  EXPECT_EQ(sphere->m_mass, 2.0f);
  EXPECT_EQ(sphere->m_massPropertiesCalculated, 1u);
  EXPECT_EQ(sphere->m_volume, s.m_volume);
  expectVec(sphere->m_bodyToLocalTransform.getTranslation(), 0, 1, 0);
  EXPECT_EQ(sphere->m_userInfo, &tag);
  EXPECT_EQ(sphere->m_isPhantom, 1u);
  EXPECT_EQ(sphere->m_collisionGroups, 0x5u);
  EXPECT_NE(sphere->m_ID, s.m_ID);
  // The caller owns the clone: although it refers to target, it has to be deleted here or its
  // memory would leak.
  delete copy;
}

}  // namespace

}  // namespace spherical_primitive_test
