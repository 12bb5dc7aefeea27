/*
 * Exercises a rigid body on its own, with no simulation step: each test builds a body, drives it
 * through its setters and then reads its public fields. Mass, inertia and their inverses have to
 * stay in agreement, as do the position and rotation, the matrix built from them and the serial
 * number raised at each rebuild. Later tests convert between the body's pose and its display pose,
 * copy a body with its primitives, and compute the point velocity and collision matrix. The
 * expected numbers are worked out by hand from simple diagonal inertias and a quarter turn about
 * z.
 */
#include "physics/dynamics/rigid_body.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "recording_collection.h"

namespace {

using Phys::Matrix3;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Transform;
using Phys::Vector3;
using phys_test::diag;
using phys_test::expectMat;
using phys_test::expectQuat;
using phys_test::expectVec;

// The real part comes first: cos 45° and sin 45° are both 0.7071, so this is a turn of 90° about
// z, which takes +x to +y and +y to -x.
const float kHalfSqrt2 = 0.70710677f;
const Quaternion kQuarterAboutZ(kHalfSqrt2, 0, 0, kHalfSqrt2);

// The sphere's mass replaces the new body's default mass of 1 instead of adding to it: after
// adding one of mass 2 the body weighs 2. A failed ASSERT here leaves the helper but not the
// calling test.
void addSphere(RigidBody& body, float radius, float mass, const Vector3& at) {
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = radius;
  bp.m_mass = mass;
  bp.m_offsetTransform.setTranslation(at);
  ASSERT_NE(body.addPrimitive(bp), nullptr);
}

TEST(PhysRigidBody, ANewBodyIsAnAwakeUnitMassAtTheOrigin) {
  const RigidBody body;
  EXPECT_EQ(body.m_mass, 1.0f);
  EXPECT_EQ(body.m_massInv, 1.0f);
  expectMat(body.m_inertia, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectMat(body.m_inertiaInv, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(body.m_restitution, 0.2f);
  EXPECT_EQ(body.m_friction, 0.5f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(body.m_transformation.m_element[i], Phys::Transform_Identity.m_element[i]);
  expectQuat(body.m_rotation, 1, 0, 0, 0);
  EXPECT_EQ(body.m_longFreq.refPosition.x, FLT_MAX);
  EXPECT_EQ(body.m_shortFreq.refPosition.z, FLT_MAX);
  EXPECT_EQ(body.m_radiusSqrd, -1.0f);
  EXPECT_EQ(body.m_serialNumber, 0);
  EXPECT_TRUE(body.isActive());
  EXPECT_FALSE(body.isFixed());
}

// A mass of zero is one-way. Both inverses become zero, so no force or torque can accelerate the
// body, and later calls to setMass and setInertia are ignored.
TEST(PhysRigidBody, MassZeroFixesTheBodyForGood) {
  RigidBody body;
  addSphere(body, 1.0f, 2.0f, Vector3());
  body.setMass(0.0f);
  EXPECT_TRUE(body.isFixed());
  EXPECT_FALSE(body.isActive());
  EXPECT_EQ(body.m_massInv, 0.0f);
  expectMat(body.m_inertiaInv, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(body.m_primitives[0]->m_mass, 0.0f);
  body.setMass(3.0f);
  EXPECT_EQ(body.m_mass, 0.0f);
  body.setInertia(diag(1, 1, 1));
  // 0.8 is the solid sphere's 2/5 · m · r² with m = 2 and r = 1. Fixing the body zeroes the
  // inverse but leaves the inertia itself as it was.
  expectMat(body.m_inertia, {0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f});  // unchanged
}

TEST(PhysRigidBody, SetMassScalesInertiaAndPrimitiveMasses) {
  RigidBody body;
  addSphere(body, 1.0f, 2.0f, Vector3());  // unit inertia 0.4 on the diagonal
  // The body keeps its inertia per unit mass, so a new mass is a plain rescale: 0.4 · 4 = 1.6,
  // with inverse 1 / 1.6 = 0.625. The single primitive carries the whole mass and follows it to 4.
  body.setMass(4.0f);
  EXPECT_EQ(body.m_mass, 4.0f);
  EXPECT_EQ(body.m_massInv, 0.25f);
  EXPECT_EQ(body.m_primitives[0]->m_mass, 4.0f);
  expectMat(body.m_inertia, {1.6f, 0, 0, 0, 1.6f, 0, 0, 0, 1.6f});
  expectMat(body.m_inertiaInv, {0.625f, 0, 0, 0, 0.625f, 0, 0, 0, 0.625f});
}

TEST(PhysRigidBody, BoxInertiaAndItsInverse) {
  RigidBody box;  // mass 3, 2 x 1 x 0.5
  box.setMass(3.0f);
  // For a solid box each entry is m/12 times the sum of the other two sides squared: x gives 3/12
  // · (1 + 0.25) = 0.3125. The mass is set first because the unit inertia is this matrix divided
  // by the current mass.
  box.setInertia(diag(0.3125f, 1.0625f, 1.25f));
  expectMat(box.m_inertiaInv, {3.2f, 0, 0, 0, 0.941176f, 0, 0, 0, 0.8f});
  expectMat(box.m_unitInertia, {0.3125f / 3, 0, 0, 0, 1.0625f / 3, 0, 0, 0, 1.25f / 3});
  box.setMass(6.0f);
  expectMat(box.m_inertia, {0.625f, 0, 0, 0, 2.125f, 0, 0, 0, 2.5f});
  expectMat(box.m_inertiaInv, {1.6f, 0, 0, 0, 0.470588f, 0, 0, 0, 0.4f});
}

TEST(PhysRigidBody, SingularAndZeroInertia) {
  RigidBody body;
  // A zero on the diagonal has no reciprocal, so that axis gets an inverse of 0, while 2 and 4
  // still invert to 0.5 and 0.25. The loop below looks at 12 stored floats, three more than the
  // nine entries compared here, so that no infinity or NaN hides in the rest.
  body.setInertia(diag(2, 0, 4));
  expectMat(body.m_inertiaInv, {0.5f, 0, 0, 0, 0, 0, 0, 0, 0.25f});
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(body.m_inertiaInv.m_elt[i]));

  body.setInertia(Phys::Matrix3_Zero);
  expectMat(body.m_inertiaInv, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectMat(body.m_unitInertia, {0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST(PhysRigidBody, TransformRefreshesCountAndCarryTheInverseInertia) {
  RigidBody body;
  body.setInertia(diag(1, 2, 4));
  Transform t;
  t.setRotation(kQuarterAboutZ);
  t.setTranslation(Vector3(1, 2, 3));
  body.setTransform(t);
  EXPECT_EQ(body.m_serialNumber, 1);
  expectVec(body.m_position, 1, 2, 3);
  expectVec(body.m_startPosition, 1, 2, 3);
  expectQuat(body.m_rotation, kHalfSqrt2, 0, 0, kHalfSqrt2);
  expectQuat(body.m_startRotation, kHalfSqrt2, 0, 0, kHalfSqrt2);
  // The local inverse is diag(1, 0.5, 0.25). The quarter turn about z swaps the x and y axes, so
  // in world space the first two entries trade places and z stays.
  expectMat(body.m_worldInertiaInv, {0.5f, 0, 0, 0, 1, 0, 0, 0, 0.25f});

  // Writing the position directly leaves the matrix stale until recomputeTransform rebuilds it and
  // raises the serial number.
  body.m_position = Vector3(-1, 0, 0);
  body.recomputeTransform();
  EXPECT_EQ(body.m_serialNumber, 2);
  expectVec(body.m_transformation.getTranslation(), -1, 0, 0);
}

TEST(PhysRigidBody, DisplayPoseRoundTrips) {
  RigidBody body;
  body.m_local_to_display_translation = Vector3(0, 1, 0);
  const Vector3 p(3, 4, 5);
  // The body's position is the display position plus the rotated local offset: (0, 1, 0) turns
  // into (-1, 0, 0), so x becomes 3 - 1 = 2. Reading the pose back subtracts the same vector.
  body.setDisplayToWorldTransform(p, kQuarterAboutZ);
  expectVec(body.m_position, 2, 4, 5);  // p + (-1, 0, 0)
  expectVec(body.m_startPosition, 2, 4, 5);
  Vector3 back;
  Quaternion q;
  body.getDisplayToWorldTransform(back, q);
  expectVec(back, p);
  expectQuat(q, kHalfSqrt2, 0, 0, kHalfSqrt2);
  expectVec(body.m_transformation.getTranslation(), 2, 4, 5);
}

TEST(PhysRigidBody, ShiftingTheCentreOfMassKeepsTheDisplayPose) {
  RigidBody body;
  addSphere(body, 0.5f, 1.0f, Vector3());
  body.setDisplayToWorldTransform(Vector3(1, 1, 1), kQuarterAboutZ);
  const Vector3 before = body.m_position;
  const Vector3 primitiveCentre = body.m_primitives[0]->m_centreOfMass;
  const Vector3 offset(1, 0, 0);
  // The offset is in body space and turns into (0, 1, 0) in the world, so the position moves one
  // unit along y. The primitive's centre moves back by the offset and the display translation
  // takes it up, which keeps the drawn object in place.
  body.shiftCentreOfMass(offset);
  Vector3 display;
  Quaternion q;
  body.getDisplayToWorldTransform(display, q);
  expectVec(display, 1, 1, 1);
  expectVec(body.m_position, before + kQuarterAboutZ.getRotatedPos(offset));
  expectVec(body.m_primitives[0]->m_centreOfMass, primitiveCentre - offset);
  expectVec(body.m_local_to_display_translation, 1, 0, 0);
}

TEST(PhysRigidBody, CloneIsAStillCopyWithItsOwnPrimitives) {
  HeapGuard guard;
  phys_test::RecordingCollection collection;
  auto* source = new RigidBody;
  addSphere(*source, 0.5f, 2.0f, Vector3(0, 1, 0));
  source->setDisplayToWorldTransform(Vector3(1, 2, 3), kQuarterAboutZ);
  source->m_linearVelocity = Vector3(1, 0, 0);
  source->m_angularVelocity = Vector3(0, 2, 0);
  source->m_forceAccum = Vector3(0, 0, 3);
  source->m_torqueAccum = Vector3(4, 0, 0);
  int tag = 0;
  source->m_userInfo = &tag;
  collection.addEntity(source);

  RigidBody* clone = source->clone();
  expectVec(clone->m_position, source->m_position);
  expectQuat(clone->m_rotation, kHalfSqrt2, 0, 0, kHalfSqrt2);
  expectVec(clone->m_linearVelocity, 0, 0, 0);
  expectVec(clone->m_angularVelocity, 0, 0, 0);
  expectVec(clone->m_forceAccum, 0, 0, 0);
  expectVec(clone->m_torqueAccum, 0, 0, 0);
  EXPECT_EQ(clone->m_mass, 2.0f);
  EXPECT_EQ(clone->m_serialNumber, source->m_serialNumber);
  EXPECT_EQ(clone->m_userInfo, &tag);
  EXPECT_TRUE(clone->m_dependants.empty());
  EXPECT_EQ(clone->m_collection, nullptr);  // no collection holds the clone
  ASSERT_EQ(clone->m_primitives.size(), 1u);
  Phys::Primitive* copy = clone->m_primitives[0];
  EXPECT_NE(copy, source->m_primitives[0]);
  EXPECT_EQ(copy->m_entity, clone);
  EXPECT_EQ(copy->m_localToWorldTransform, &clone->m_transformation);
  EXPECT_EQ(copy->m_worldSerialNumber, clone->m_serialNumber);

  // The clone goes first: if it shared the primitive with its source, this delete would take it
  // away from the source and the next checks would show it.
  delete clone;
  ASSERT_EQ(source->m_primitives.size(), 1u);
  EXPECT_EQ(source->m_primitives[0]->m_entity, source);  // the source's primitive is alive and its own
  // Deleting a body also takes it out of the collection that holds it.
  delete source;
  EXPECT_TRUE(collection.m_entities.empty());
}

TEST(PhysRigidBody, PointVelocityAndCollisionMatrix) {
  RigidBody body;
  body.setMass(2.0f);
  body.setInertia(diag(1, 2, 4));
  body.m_position = Vector3(5, 6, 7);
  body.recomputeTransform();
  body.m_linearVelocity = Vector3(1, 2, 3);
  body.m_angularVelocity = Vector3(0, 0, 1);
  expectVec(body.getPointVelocity(body.m_position), 1, 2, 3);
  // The point lies at r = (1, 0, 0) from the centre, so the spin adds ω × r = (0, 1, 0) to the
  // linear velocity.
  expectVec(body.getPointVelocity(Vector3(6, 6, 7)), 1, 3, 3);

  // With r = (0, 1, 0) and inverse inertia diag(1, 0.5, 0.25), the inverse mass 0.5 stands on each
  // diagonal entry. x gains the z term, 0.5 + 0.25 = 0.75; z gains the x term, 0.5 + 1 = 1.5; y
  // gains nothing, as a push along r causes no spin.
  const Matrix3 k = body.getCollisionMatrix(Vector3(5, 7, 7), nullptr);
  expectMat(k, {0.75f, 0, 0, 0, 0.5f, 0, 0, 0, 1.5f});
  const Matrix3 frame = diag(9, 9, 9);
  expectMat(body.getCollisionMatrix(Vector3(5, 7, 7), &frame), {0.75f, 0, 0, 0, 0.5f, 0, 0, 0, 1.5f});
}

}  // namespace
