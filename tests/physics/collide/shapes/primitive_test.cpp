/*
 * Checks what a shape does once it hangs on a RigidBody: numbering, placement, cached world
 * transforms, bounding boxes and mass values, with a sphere and a plane as the concrete shapes.
 * Data runs one way: a body's position and rotation become m_transformation through
 * recomputeTransform(), the shape combines that with its own placement in
 * recomputeWorldTransforms(), and the boxes follow from the result. The body's serial number ties
 * the steps together, since the shape compares it with the one it stored to decide whether its
 * world transforms are stale. A test that moves a body must therefore call recomputeTransform()
 * before it asks the shape for anything.
 */
#include "physics/collide/shapes/primitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "phys_expect.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::Quaternion;
using Phys::RigidBody;
using Phys::SphericalPrimitive;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectVec;

// Sets the translation alone, so the rotation stays what the default constructor gives.
Transform at(const Vector3& t) {
  Transform out;
  out.setTranslation(t);
  return out;
}

// Multiplies the two and compares the product with the identity, column by column: element 4 * c +
// r is row r of column c. Column 3 is the translation, where r == c never holds for r < 3, so it
// must come out as zero.
void expectInverse(const Transform& a, const Transform& b) {
  const Transform id = a * b;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(id.m_element[4 * c + r], r == c ? 1.0f : 0.0f, 1e-6f);
}

TEST(PhysPrimitive, IdsAreConsecutiveFromTheCounter) {
  RigidBody body;
  // The counter is static and shared by all shapes in the process, so it is reset here; otherwise
  // the ids would depend on which tests ran earlier.
  Phys::Collidable::m_nextFreeID = 0;
  SphericalPrimitive first(&body, 1.0f, Transform(), 1.0f);
  SphericalPrimitive second(&body, 1.0f, Transform(), 1.0f);
  Phys::PlanarPrimitive third(&body, Vector3(0, 1, 0), 0.0f);
  EXPECT_EQ(first.m_ID, 0u);
  EXPECT_EQ(second.m_ID, 1u);
  EXPECT_EQ(third.m_ID, 2u);
  EXPECT_EQ(Phys::Collidable::m_nextFreeID, 3u);
}

TEST(PhysPrimitive, ConstructionState) {
  RigidBody body;
  SphericalPrimitive s(&body, 1.0f, at(Vector3(1, 2, 3)), 4.0f);
  EXPECT_EQ(s.m_entity, &body);
  EXPECT_EQ(s.m_localToWorldTransform, &body.m_transformation);
  EXPECT_EQ(s.m_collisionGroups, 0u);
  EXPECT_EQ(s.m_isPhantom, 0u);
  // No body state has been used yet; the first recomputeWorldTransforms() replaces this with the
  // body's serial number.
  EXPECT_EQ(s.m_worldSerialNumber, -1);
  EXPECT_EQ(s.m_timestamp, -1.0f);
  EXPECT_EQ(s.m_massPropertiesCalculated, 0u);
  EXPECT_EQ(s.m_userInfo, nullptr);
  EXPECT_EQ(s.m_mass, 4.0f);
  // The placement (1, 2, 3) shows up in the transforms but not yet in m_centre, which
  // precomputeCDinfo() fills in.
  expectVec(s.m_centre, 0, 0, 0);
  expectInverse(s.m_bodyToLocalTransform, s.m_localToBodyTransform);
}

TEST(PhysPrimitive, WorldTransformsAreCachedOnTheBodySerialNumber) {
  RigidBody body;
  SphericalPrimitive s(&body, 1.0f, at(Vector3(0, 1, 0)), 1.0f);
  s.recomputeWorldTransforms();
  EXPECT_EQ(s.m_worldSerialNumber, body.m_serialNumber);
  expectVec(s.m_bodyToWorldTransform.getTranslation(), 0, 1, 0);

  // Moving the body's transform without a refresh leaves the cache as it was.
  body.m_transformation.setTranslation(Vector3(5, 0, 0));
  // The serial number has not changed since the last call, so the stored transforms are kept
  // although m_transformation now differs.
  s.recomputeWorldTransforms();
  expectVec(s.m_bodyToWorldTransform.getTranslation(), 0, 1, 0);

  // The quaternion is w first, a quarter turn about z. It takes the placement (0, 1, 0) to (-1, 0,
  // 0), and adding the position (5, 0, 0) gives (4, 0, 0).
  body.m_position = Vector3(5, 0, 0);
  body.m_rotation = Quaternion(0.70710677f, 0, 0, 0.70710677f);
  body.recomputeTransform();
  s.recomputeWorldTransforms();
  expectVec(s.m_bodyToWorldTransform.getTranslation(), 4, 0, 0);
  expectVec(s.m_worldToBodyTransform.getTransformedPos(Vector3(4, 0, 0)), 0, 0, 0);
  expectInverse(s.m_bodyToWorldTransform, s.m_worldToBodyTransform);
}

TEST(PhysPrimitive, TranslatingWithinTheBodyFrameKeepsTheInverseExact) {
  RigidBody body;
  Transform placement;
  // Unit length, since 0.64 + 0.36 = 1. With a rotation present the inverse's translation is not
  // just the negated one, so an update that merely subtracted the shift would fail the inverse
  // check below.
  placement.setRotation(Quaternion(0.8f, 0.6f, 0, 0));
  placement.setTranslation(Vector3(1, 2, 3));
  SphericalPrimitive s(&body, 1.0f, placement, 1.0f);
  // Set by hand because construction leaves the centre at zero; the shift must move it together
  // with the placement.
  s.m_centre = Vector3(1, 2, 3);
  s.translateWithinLocalSpace(Vector3(1, 0, 0));
  expectVec(s.m_centre, 2, 2, 3);
  expectVec(s.m_bodyToLocalTransform.getTranslation(), 2, 2, 3);
  expectInverse(s.m_bodyToLocalTransform, s.m_localToBodyTransform);
  expectVec(s.m_centreOfMass, 0, 0, 0);  // the caller's business
}

// A body position with a bad component; the shape sits at the body's origin, so its world centre
// becomes the same bad value.
struct BadCentreCase {
  const char* name;
  Vector3 position;
};

TEST(PhysPrimitive, ANonFiniteWorldCentrePutsTheBodyToSleep) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const BadCentreCase cases[] = {
      {"NaN in y only", Vector3(0, nan, 0)},
      {"NaN in x", Vector3(nan, 0, 0)},
      {"infinite z", Vector3(0, 0, -inf)},
  };
  for (const BadCentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody body;
    SphericalPrimitive s(&body, 1.0f, Transform(), 1.0f);
    // Gives the shape a valid box first, so that there is something to compare with after the
    // failed update.
    s.precomputeCDinfo(0.0f);
    const Phys::AABB before = s.m_AABB;
    body.m_position = c.position;
    body.recomputeTransform();
    // Must notice the bad centre before writing the box: the body is deactivated and the last good
    // box survives. The cases put the bad value in different components, so testing one of them is
    // not enough.
    s.recomputeBoundingVolumes();
    EXPECT_FALSE(body.isActive());
    expectVec(s.m_AABB.m_min, before.m_min);
    expectVec(s.m_AABB.m_max, before.m_max);
  }
}

TEST(PhysPrimitive, BoxesKeepTheirExtentsAndPlanesStayPut) {
  RigidBody body;
  SphericalPrimitive s(&body, 1.0f, at(Vector3(0, 2, 0)), 1.0f);
  s.precomputeCDinfo(0.4f);  // half size 1.1
  body.m_position = Vector3(10, 0, 0);
  body.recomputeTransform();
  s.recomputeBoundingVolumes();
  // The centre is (10, 0, 0) + (0, 2, 0) = (10, 2, 0), and the half size 1.1 is taken off each
  // component.
  expectVec(s.m_AABB.m_min, 8.9f, 0.9f, -1.1f);
  expectVec(s.m_AABB.m_max, 11.1f, 3.1f, 1.1f);

  RigidBody ground;
  Phys::PlanarPrimitive plane(&ground, Vector3(0, 1, 0), 0.0f);
  plane.precomputeCDinfo(0.2f);
  ground.m_position = Vector3(0, 50, 0);
  ground.recomputeTransform();
  plane.recomputeBoundingVolumes();
  // The body went up to y = 50, yet the top of the box is still at half the 0.2 tolerance above
  // the plane's original height.
  EXPECT_NEAR(plane.m_AABB.m_max.y, 0.1f, 1e-6f);
}

TEST(PhysPrimitive, MassPropertiesAreComputedOnceOrNotAtAll) {
  RigidBody body;
  SphericalPrimitive s(&body, 2.0f, Transform(), 3.0f);
  Vector3 centre;
  Phys::Matrix3 inertia;
  float volume = 0;
  ASSERT_TRUE(s.getMassProperties(centre, inertia, volume));
  EXPECT_EQ(s.m_massPropertiesCalculated, 1u);
  // A solid sphere has 0.4 r^2 = 0.4 * 4 = 1.6 per unit mass, and the returned inertia is scaled
  // by the mass 3, giving 4.8.
  PHYS_EXPECT_REL(inertia(0, 0), 1.6f * 3.0f, 1e-6f);
  s.m_radius = 10.0f;  // not recomputed: the cached values stand
  ASSERT_TRUE(s.getMassProperties(centre, inertia, volume));
  PHYS_EXPECT_REL(volume, 33.510323f, 1e-6f);

  Phys::PlanarPrimitive plane(&body, Vector3(0, 1, 0), 0.0f);
  // Sevens make any write by the failing call visible: a shape without mass properties must return
  // false and leave all three outputs alone.
  Vector3 c2(7, 7, 7);
  Phys::Matrix3 i2 = phys_test::diag(7, 7, 7);
  float v2 = 7.0f;
  EXPECT_FALSE(plane.getMassProperties(c2, i2, v2));
  expectVec(c2, 7, 7, 7);
  EXPECT_EQ(i2(1, 1), 7.0f);
  EXPECT_EQ(v2, 7.0f);
}

TEST(PhysPrimitive, CopyMassPropertiesTakesOnlyComputedValues) {
  RigidBody body;
  SphericalPrimitive computed(&body, 2.0f, at(Vector3(1, 0, 0)), 3.0f);
  Vector3 c;
  Phys::Matrix3 i;
  float v = 0;
  // The values are computed on demand, so without this call the copy below would have nothing to
  // take.
  computed.getMassProperties(c, i, v);
  SphericalPrimitive target(&body, 1.0f, Transform(), 9.0f);
  target.copyMassProperties(&computed);
  EXPECT_EQ(target.m_massPropertiesCalculated, 1u);
  EXPECT_EQ(target.m_mass, 3.0f);
  PHYS_EXPECT_REL(target.m_volume, 33.510323f, 1e-6f);
  // The centre of mass comes from the source's placement, even though the target itself sits at
  // the origin.
  expectVec(target.m_centreOfMass, 1, 0, 0);

  SphericalPrimitive fresh(&body, 1.0f, Transform(), 5.0f);
  SphericalPrimitive other(&body, 1.0f, Transform(), 9.0f);
  // The source never computed anything, so the call changes nothing and the target keeps its own
  // mass of 9.
  other.copyMassProperties(&fresh);
  EXPECT_EQ(other.m_massPropertiesCalculated, 0u);
  EXPECT_EQ(other.m_mass, 9.0f);
}

TEST(PhysPrimitive, ReParentingFollowsTheNewBody) {
  RigidBody first, second;
  second.m_position = Vector3(0, 0, 7);
  second.recomputeTransform();
  SphericalPrimitive s(&first, 1.0f, at(Vector3(1, 0, 0)), 1.0f);
  s.recomputeWorldTransforms();
  // Refreshes the world transforms at once: no recompute call follows, yet the translation is
  // already (1, 0, 0) + (0, 0, 7).
  s.setParentBody(&second);
  EXPECT_EQ(s.m_entity, &second);
  EXPECT_EQ(s.m_localToWorldTransform, &second.m_transformation);
  EXPECT_EQ(s.m_worldSerialNumber, second.m_serialNumber);
  expectVec(s.m_bodyToWorldTransform.getTranslation(), 1, 0, 7);
}

TEST(PhysPrimitive, NewPlacementRecomputesTheBodyMassProperties) {
  RigidBody body;
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = 1.0f;
  bp.m_mass = 1.0f;
  Phys::Primitive* p = body.addPrimitive(bp);
  ASSERT_NE(p, nullptr);
  // Read after addPrimitive(), so that the increase checked below comes from the new placement
  // alone.
  const int serial = body.m_serialNumber;
  p->setBodyToLocalTransform(at(Vector3(0, 3, 0)));
  expectVec(p->m_bodyToLocalTransform.getTranslation(), 0, 3, 0);
  expectInverse(p->m_bodyToLocalTransform, p->m_localToBodyTransform);
  // Back to the value a newly constructed shape has.
  EXPECT_EQ(p->m_timestamp, -1.0f);
  EXPECT_GT(body.m_serialNumber, serial);  // the body re-placed itself
}

}  // namespace
