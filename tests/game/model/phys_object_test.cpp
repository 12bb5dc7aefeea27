/*
 * Checks how a pose passes between model objects and Phys::RigidBody. updatePhysFromModelObject
 * pushes the model's pose into the body and update pulls it back; positions differ by a factor of
 * 100 and orientations by a half turn about x. A body has to be attached with setRigidBody first,
 * otherwise both calls leave the pose alone. Velocities take no part in either direction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/model/phys_rigid_object.h"
#include "game/model/phys_vehicle_object.h"
#include "physics/dynamics/rigid_body.h"

namespace {

class Bike : public PhysVehicleObject {
 public:
  Bike() : PhysVehicleObject(-1) {}
  void doAction(const CPacket&, float) override {}
};

// A turned model pose away from the origin, the quaternion normalised.
void poseAt(CModelObject& o) {
  o.position = qmVector3d(1000.0f, -500.0f, 2000.0f);
  // The squares add up to 0.99, so s is about 0.995. Dividing by it gives the unit length that a
  // rotation quaternion needs.
  const float s = std::sqrt(0.5f * 0.5f + 0.1f * 0.1f + 0.3f * 0.3f + 0.8f * 0.8f);
  o.qOrientation.S = 0.5f / s;
  o.qOrientation.Axis = {0.1f / s, -0.3f / s, 0.8f / s};
}

TEST(PhysPose, TheHalfTurnIsTakenInSinglePrecision) {
  const Phys::Quaternion& r = physpose::halfTurnX();
  EXPECT_NE(r.m_real, 0.0f);
  // A half turn stores the cosine of 90 degrees, and pi / 2 rounded to a float gives this tiny
  // negative number instead of zero.
  EXPECT_NEAR(r.m_real, -4.371139e-8f, 1e-13f);
  EXPECT_EQ(r.m_imag.x, 1.0f);
  EXPECT_EQ(r.m_imag.y, 0.0f);
  EXPECT_EQ(r.m_imag.z, 0.0f);
}

TEST(PhysPose, ModelToBodyToModelKeepsThePositionAndNegatesTheQuaternion) {
  Phys::RigidBody body;
  body.m_local_to_display_translation = Phys::Vector3(0.2f, 0.7f, -0.3f);  // the display origin is not the centre
  PhysRigidObject o;
  poseAt(o);
  // Keeps only the CModelObject part, taken before the round trip overwrites the pose.
  const CModelObject before = o;
  o.setRigidBody(&body);
  o.updatePhysFromModelObject();

  Phys::Vector3 p;
  Phys::Quaternion q;
  body.getDisplayToWorldTransform(p, q);
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, -5.0f, 1e-5f);
  EXPECT_NEAR(p.z, 20.0f, 1e-5f);

  // Cleared so that the position compared below can only have come from the body.
  o.position = qmVector3d(0, 0, 0);
  o.update(0.5f);
  EXPECT_NEAR(o.position.x, before.position.x, 1e-3f);
  EXPECT_NEAR(o.position.y, before.position.y, 1e-3f);
  EXPECT_NEAR(o.position.z, before.position.z, 1e-3f);
  // The half turn is applied once each way, and i x i = -1 for quaternions, so all four components
  // change sign. q and -q are the same orientation.
  EXPECT_NEAR(o.qOrientation.S, -before.qOrientation.S, 1e-6f);
  EXPECT_NEAR(o.qOrientation.Axis.x, -before.qOrientation.Axis.x, 1e-6f);
  EXPECT_NEAR(o.qOrientation.Axis.y, -before.qOrientation.Axis.y, 1e-6f);
  EXPECT_NEAR(o.qOrientation.Axis.z, -before.qOrientation.Axis.z, 1e-6f);
}

TEST(PhysPose, TheModelYAxisIsTheBodysMinusY) {
  // The identity model pose is the half turn in physics: the body's +y points to world -y.
  Phys::RigidBody body;
  PhysRigidObject o;
  o.setRigidBody(&body);
  o.updatePhysFromModelObject();
  // A half turn about x flips both y and z, which is why the z axis is checked as well.
  const Phys::Vector3 up = body.m_rotation.getRotatedPos(Phys::Vector3(0, 1, 0));
  EXPECT_NEAR(up.y, -1.0f, 1e-6f);
  const Phys::Vector3 ahead = body.m_rotation.getRotatedPos(Phys::Vector3(0, 0, 1));
  EXPECT_NEAR(ahead.z, -1.0f, 1e-6f);
}

TEST(PhysPose, UpdateTakesThePoseButNeverTheVelocities) {
  Phys::RigidBody body;
  body.m_linearVelocity = Phys::Vector3(3, 4, 5);
  body.m_angularVelocity = Phys::Vector3(1, 2, 3);
  body.setDisplayToWorldTransform(Phys::Vector3(1, 2, 3), Phys::Quaternion());
  PhysRigidObject o;
  o.setRigidBody(&body);
  o.update(0.01667f);
  // The body's y of 2 becomes 200 in model units.
  EXPECT_FLOAT_EQ(o.position.y, 200.0f);
  for (const qmVector3d* v : {&o.linearVelocity, &o.angularVelocity, &o.linearAcceleration, &o.angularAcceleration}) {
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_EQ(v->z, 0.0f);
  }
  // The push back must not write the model's zero velocities over those the body already has.
  o.updatePhysFromModelObject();
  EXPECT_FLOAT_EQ(body.m_linearVelocity.x, 3.0f);
  EXPECT_FLOAT_EQ(body.m_angularVelocity.z, 3.0f);
}

TEST(PhysRigidObjectTest, ANewObjectHasNoBodyAtAnyIndex) {
  PhysRigidObject o(-1);
  // The count is 1 even while no body is attached, so callers must check getRigidBody for null.
  EXPECT_EQ(o.getRigidBodyCount(), 1);
  for (int i : {-1, 0, 1, 7}) EXPECT_EQ(o.getRigidBody(i), nullptr);
  o.update(0.01667f);  // no body: nothing to read
  o.updatePhysFromModelObject();
  EXPECT_EQ(o.position.x, 0.0f);
}

TEST(PhysVehicleObjectTest, WithoutAVehicleThePoseCopiesDoNothing) {
  Bike b;
  poseAt(b);
  b.update(0.01667f);
  b.updatePhysFromModelObject();
  // Still the value from poseAt: without a vehicle, update must not reset the pose.
  EXPECT_EQ(b.position.x, 1000.0f);
  EXPECT_TRUE(b.objects.empty());
  EXPECT_TRUE(b.connections.empty());
}

}  // namespace
