/*
 * Checks how a single body moves through a time step, without a world around it. One group of
 * tests steps the body and compares pose and velocity with worked values; another moves it back
 * and forth inside the finished step, between the stored start state and the end. The rest cover
 * the 13-float state and derivative blocks, and what waking and pinning do to the stored state.
 * Most steps go through fastStep, which saves the start state before integrating, because
 * setStepPosition needs both ends of the step.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "phys_expect.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::diag;
using phys_test::expectQuat;
using phys_test::expectVec;
using phys_test::sameBits;

// A unit quaternion holds cos(angle / 2) and sin(angle / 2) times the axis, so twice the
// arctangent of the two lengths gives the angle. The length has no sign, so the direction of the
// turn is lost and has to be checked apart.
float rotationAngle(const Quaternion& q) { return 2.0f * std::atan2(q.m_imag.length(), q.m_real); }

float quaternionLength(const Quaternion& q) { return std::sqrt(q.m_real * q.m_real + q.m_imag.dot(q.m_imag)); }

// What the fast collection update does for one body.
void fastStep(RigidBody& body, float dt) {
  // The start state must be saved before the pose changes, or a later setStepPosition(0) would
  // have nothing to go back to.
  body.setStartState();
  body.eulerIntegrate(dt);
  // Step position 1 means the end of the step, which is where the Euler step has just put the
  // body.
  body.m_stepPosition = 1.0f;
  body.m_timestep = dt;
}

// The position moves by the old velocity, 2 * 0.5 = 1; the new velocity, 2 + (4 / 2) * 0.5 = 3,
// would have given 1.5. The accumulators are emptied, so a force acts for one step unless it is
// added again.
TEST(PhysRigidBodyIntegration, EulerStepUsesTheOldVelocityAndClearsTheAccumulators) {
  RigidBody body;
  body.setMass(2.0f);
  body.m_linearVelocity = Vector3(2, 0, 0);
  body.m_forceAccum = Vector3(4, 0, 0);
  body.m_torqueAccum = Vector3(0, 1, 0);
  const int serial = body.m_serialNumber;
  body.eulerIntegrate(0.5f);
  expectVec(body.m_position, 1, 0, 0);
  expectVec(body.m_linearVelocity, 3, 0, 0);
  expectVec(body.m_forceAccum, 0, 0, 0);
  expectVec(body.m_torqueAccum, 0, 0, 0);
  EXPECT_EQ(body.m_serialNumber, serial + 1);
  expectVec(body.m_transformation.getTranslation(), 1, 0, 0);
}

struct FreeFallCase {
  float g;         // m/s^2 along y
  float velocity;  // after 60 steps of 1/60 s
  float height;
};

// Since each step moves by the velocity from before it, the height is g / 3600 * (0 + 1 + ... +
// 59) = g * 1770 / 3600. For -9.8 that is -4.818333, a little short of the exact -4.9.
TEST(PhysRigidBodyIntegration, FreeFallForOneSecond) {
  const FreeFallCase cases[] = {
      {-9.8f, -9.8f, -4.818333f},      // the engine's default gravity
      {15.1074f, 15.1074f, 7.427805f}, // the game's gravity (its y axis points down)
  };
  for (const FreeFallCase& c : cases) {
    SCOPED_TRACE(c.g);
    RigidBody body;
    body.setMass(3.0f);
    for (int i = 0; i < 60; ++i) {
      // Gravity is added in every pass because the step clears the accumulator. The factor m_mass
      // cancels the division by mass, so the result does not depend on the 3.0 chosen above.
      body.m_forceAccum += Vector3(0, c.g, 0) * body.m_mass;
      fastStep(body, 1.0f / 60.0f);
    }
    PHYS_EXPECT_REL(body.m_linearVelocity.y, c.velocity, 1e-5f);
    PHYS_EXPECT_REL(body.m_position.y, c.height, 1e-5f);
    EXPECT_EQ(body.m_position.x, 0.0f);
  }
}

// A step adds half the angular velocity times dt to the quaternion and normalises it, which turns
// the body by 2 * atan(pi * 0.01 / 2) = 0.031413343 instead of 0.031415927. A hundred steps give
// 3.1413343, just short of half a turn.
TEST(PhysRigidBodyIntegration, SpinningAboutZ) {
  const float pi = 3.14159265f;
  RigidBody body;
  body.setInertia(diag(1, 1, 1));
  body.m_angularVelocity = Vector3(0, 0, pi);
  fastStep(body, 0.01f);
  PHYS_EXPECT_REL(rotationAngle(body.m_rotation), 0.031413343f, 1e-6f);
  EXPECT_GT(body.m_rotation.m_imag.z, 0.0f);  // about +z
  for (int i = 1; i < 100; ++i) fastStep(body, 0.01f);
  PHYS_EXPECT_REL(rotationAngle(body.m_rotation), 3.1413343f, 1e-6f);
  EXPECT_LT(std::fabs(quaternionLength(body.m_rotation) - 1.0f), 1e-6f);
  EXPECT_EQ(body.m_rotation.m_imag.x, 0.0f);
  EXPECT_EQ(body.m_rotation.m_imag.y, 0.0f);
  expectVec(body.m_angularVelocity, 0, 0, pi);
}

TEST(PhysRigidBodyIntegration, TorqueUsesTheBodyAxesInverseInertia) {
  RigidBody body;
  body.setInertia(diag(1, 2, 4));
  // A quarter turn about z swaps the x and y axes, so the stored inverse and the world-axes one
  // differ along x, where the torque acts.
  body.setDisplayToWorldTransform(Vector3(), Quaternion(0.70710677f, 0, 0, 0.70710677f));
  body.m_torqueAccum = Vector3(1, 0, 0);
  body.eulerIntegrate(1.0f);
  // The world-axes inverse would give 0.5 here; the integrator uses the stored one.
  expectVec(body.m_angularVelocity, 1, 0, 0);
}

TEST(PhysRigidBodyIntegration, StepPositionsWithinAStep) {
  RigidBody body;
  body.m_linearVelocity = Vector3(1, 0, 0);
  fastStep(body, 0.1f);
  body.setStepPosition(0.5f);
  expectVec(body.m_position, 0.05f, 0, 0);
  EXPECT_EQ(body.m_stepPosition, 0.5f);
  const int serial = body.m_serialNumber;
  body.setStepPosition(0.5f);
  EXPECT_EQ(body.m_serialNumber, serial);  // already there: nothing happens
  // Going back to 0 restores the start pose, but this is no undo of the step: the velocity stays
  // at its end value.
  body.setStepPosition(0.0f);
  expectVec(body.m_position, 0, 0, 0);
  expectVec(body.m_linearVelocity, 1, 0, 0);  // velocities untouched
}

// Both ends have to come back exactly, not merely within rounding, so that moving about inside a
// step cannot make the pose drift.
TEST(PhysRigidBodyIntegration, StepEndsReproduceTheStartAndTheEulerPoseBitForBit) {
  RigidBody body;
  body.setInertia(diag(1, 2, 4));
  body.setDisplayToWorldTransform(Vector3(1, 2, 3), Quaternion(0.8f, 0.6f, 0, 0));
  body.m_linearVelocity = Vector3(0.3f, -1.7f, 2.9f);
  body.m_angularVelocity = Vector3(1.1f, -0.4f, 2.3f);
  body.m_forceAccum = Vector3(5, 6, 7);
  const Vector3 startPosition = body.m_position;
  const Quaternion startRotation = body.m_rotation;
  fastStep(body, 1.0f / 60.0f);
  const Vector3 endPosition = body.m_position;
  const Quaternion endRotation = body.m_rotation;

  auto expectPose = [&body](const Vector3& p, const Quaternion& q) {
    EXPECT_TRUE(sameBits(body.m_position.x, p.x) && sameBits(body.m_position.y, p.y) &&
                sameBits(body.m_position.z, p.z));
    EXPECT_TRUE(sameBits(body.m_rotation.m_real, q.m_real) && sameBits(body.m_rotation.m_imag.x, q.m_imag.x) &&
                sameBits(body.m_rotation.m_imag.y, q.m_imag.y) && sameBits(body.m_rotation.m_imag.z, q.m_imag.z));
  };
  // The body already stands at 1, where a call for 1 does nothing. Going to 0 first makes the
  // later return to 1 do real work.
  body.setStepPosition(0.0f);
  expectPose(startPosition, startRotation);
  body.setStepPosition(1.0f);
  expectPose(endPosition, endRotation);
}

// Each body takes its step while still free, so its start (x = 0) and present position (x = 0.1)
// differ. A rewind that wrongly went through would therefore show.
TEST(PhysRigidBodyIntegration, FixedAndPinnedBodiesStayPut) {
  RigidBody fixed, pinned;
  fixed.m_linearVelocity = Vector3(1, 0, 0);
  fastStep(fixed, 0.1f);
  fixed.setFixed();
  pinned.m_linearVelocity = Vector3(1, 0, 0);
  fastStep(pinned, 0.1f);
  pinned.setPinned(true);
  for (RigidBody* b : {&fixed, &pinned}) {
    const Vector3 before = b->m_position;
    b->setStepPosition(0.0f);
    expectVec(b->m_position, before);
    EXPECT_EQ(b->m_stepPosition, 1.0f);
  }
}

// The state block holds position, rotation with the real part last, linear momentum and angular
// momentum. Momentum is 2 * (1, 2, 3) = (2, 4, 6), and the angular part is 4 * 2 = 8 about z: the
// inertia is used as stored, not turned with the body.
TEST(PhysRigidBodyIntegration, StateAndDerivativeBlockLayouts) {
  RigidBody body;
  body.setMass(2.0f);
  body.setInertia(diag(1, 2, 4));
  body.m_position = Vector3(1, 2, 3);
  body.m_rotation = Quaternion(0.8f, 0, 0.6f, 0);
  body.m_linearVelocity = Vector3(1, 2, 3);
  body.m_angularVelocity = Vector3(0, 0, 2);
  body.m_forceAccum = Vector3(7, 8, 9);
  body.m_torqueAccum = Vector3(10, 11, 12);

  float s[13];
  body.convertToArray(s);
  const float state[13] = {1, 2, 3, 0, 0.6f, 0, 0.8f, 2, 4, 6, 0, 0, 8};
  for (int i = 0; i < 13; ++i) PHYS_EXPECT_REL(s[i], state[i], 1e-6f) << "state " << i;

  float d[13];
  body.convertDerivativeToArray(d);
  // 1/2 (0, w) q with w = (0, 0, 2), q = (0.8; 0, 0.6, 0): (0; -0.6, 0, 0.8).
  const float deriv[13] = {1, 2, 3, -0.6f, 0, 0.8f, 0, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 13; ++i) PHYS_EXPECT_REL(d[i], deriv[i], 1e-6f) << "derivative " << i;

  // Only the last six slots, force and torque, are taken over. The 99s in front of them must not
  // reach the position or the velocity.
  const float forces[13] = {99, 99, 99, 99, 99, 99, 99, 1, 2, 3, 4, 5, 6};
  body.convertFromDerivativeArray(forces);
  expectVec(body.m_forceAccum, 1, 2, 3);
  expectVec(body.m_torqueAccum, 4, 5, 6);
  expectVec(body.m_linearVelocity, 1, 2, 3);
  expectVec(body.m_position, 1, 2, 3);
}

// The block carries momenta, so reading it back has to divide by mass and inertia: 3 goes out as 6
// and must return as 3. Reading a state also empties the accumulators and counts as one change of
// the serial number.
TEST(PhysRigidBodyIntegration, StateBlockRoundTripsAndClearsTheAccumulators) {
  RigidBody body;
  body.setMass(2.0f);
  body.setInertia(diag(1, 2, 4));
  body.m_position = Vector3(-1, 5, 2);
  body.m_rotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
  body.m_linearVelocity = Vector3(3, -2, 1);
  body.m_angularVelocity = Vector3(0.5f, 1.5f, -2.5f);
  body.m_forceAccum = Vector3(1, 1, 1);
  body.m_torqueAccum = Vector3(2, 2, 2);
  float s[13];
  body.convertToArray(s);
  s[3] *= 2.0f;  // an unnormalised rotation comes back normalised
  s[4] *= 2.0f;
  s[5] *= 2.0f;
  s[6] *= 2.0f;
  const int serial = body.m_serialNumber;
  body.convertFromArray(s);
  expectVec(body.m_position, -1, 5, 2);
  expectQuat(body.m_rotation, 0.5f, 0.5f, 0.5f, 0.5f);
  expectVec(body.m_linearVelocity, 3, -2, 1);
  expectVec(body.m_angularVelocity, 0.5f, 1.5f, -2.5f);
  expectVec(body.m_forceAccum, 0, 0, 0);
  expectVec(body.m_torqueAccum, 0, 0, 0);
  EXPECT_EQ(body.m_serialNumber, serial + 1);
}

TEST(PhysRigidBodyIntegration, WakingWithNotificationReArmsTheDeactivationSamples) {
  RigidBody body;
  body.m_longFreq.refPosition = Vector3(1, 2, 3);
  body.m_shortFreq.refPosition = Vector3(4, 5, 6);
  body.m_longFreq.refOrientation = Quaternion(0, 1, 0, 0);
  body.setActive(true, false);
  expectVec(body.m_longFreq.refPosition, 1, 2, 3);
  body.setActive(false, true);
  expectVec(body.m_shortFreq.refPosition, 4, 5, 6);
  // Both flags are needed: waking without notification and sleeping with it each left the samples
  // alone. FLT_MAX is a reference position that no real body is near.
  body.setActive(true, true);
  EXPECT_EQ(body.m_longFreq.refPosition.x, FLT_MAX);
  EXPECT_EQ(body.m_shortFreq.refPosition.y, FLT_MAX);
  expectQuat(body.m_longFreq.refOrientation, 0, 1, 0, 0);  // orientations are left
}

// Unpinning also clears velocities and accumulators, so a released body starts from rest, though
// awake.
TEST(PhysRigidBodyIntegration, PinningEitherWayStopsTheBody) {
  for (bool pin : {true, false}) {
    RigidBody body;
    body.m_linearVelocity = Vector3(1, 2, 3);
    body.m_angularVelocity = Vector3(4, 5, 6);
    body.m_forceAccum = Vector3(7, 8, 9);
    body.m_torqueAccum = Vector3(1, 1, 1);
    body.setPinned(pin);
    expectVec(body.m_linearVelocity, 0, 0, 0);
    expectVec(body.m_angularVelocity, 0, 0, 0);
    expectVec(body.m_forceAccum, 0, 0, 0);
    expectVec(body.m_torqueAccum, 0, 0, 0);
    EXPECT_EQ(body.isPinned(), pin);
    EXPECT_EQ(body.isActive(), !pin);
  }
}

}  // namespace
