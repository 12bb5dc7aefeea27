// The bike view on a race's bikes: wheels turn with the wheels' spin (a dead
// band, a cap, wrapping at pi), the swing arm and fork follow the suspension
// near the ground, doStunt blends in five pictures, and the worst
// performance level leaves distant bikes undrawn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/quaternion.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"
#include "tests/game/render/motion_view_fixture.h"

namespace racer_view_test {
namespace {

class BikeViewTest : public RacerViewsRace {};

// The spin velocity (rad/s) of a wheel turning at `rpm`.
float spinFor(float rpm) { return rpm / (60.0f * 0.159154937f); }

// Whether q is the turn about x by `angle`.
::testing::AssertionResult turnAboutX(const _quaternion& q, float angle) {
  _quaternion want;
  const _vector3d x = {1.0f, 0.0f, 0.0f};
  Q_SetupFromAxisAngle(&want, &x, angle);
  const float d = std::fabs(q.Axis.x - want.Axis.x) + std::fabs(q.Axis.y - want.Axis.y) +
                  std::fabs(q.Axis.z - want.Axis.z) + std::fabs(q.S - want.S);
  if (d < 2e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << q.Axis.x << ", " << q.Axis.y << ", " << q.Axis.z << ", " << q.S
                                       << ") is not the turn by " << angle;
}

bool sameQuaternion(const _quaternion& a, const _quaternion& b) {
  return a.Axis.x == b.Axis.x && a.Axis.y == b.Axis.y && a.Axis.z == b.Axis.z && a.S == b.S;
}

// The bike off the ground by `height` (both wheels clear).
void lift(PhysBike& bike, float height) {
  bike.wheelInfo[0].m_isInContact = bike.wheelInfo[1].m_isInContact = false;
  bike.distToGroundLevel[1] = height;
}

TEST_F(BikeViewTest, WheelsTurnWithTheirSpinWithADeadBandACapAndAWrapAtPi) {
  race(1);
  PhysBike& bike = *CQmGame::bike[0];
  CPhysicsDebugView* v = viewOf<CPhysicsDebugView>(0);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->valid());
  struct Case {
    float rpm;
    int pictures;
    float angle;  // after them; NAN: the wheel stays as sampled
  } cases[] = {
      {2.3f, 5, NAN},
      {100.0f, 20, 0.3490659f},  // 20 x 10 degrees = 200 degrees, wrapped at 180
      {300.0f, 1, 0.4040114f},   // capped at 231.48 rpm
      {-300.0f, 1, 0.4040114f},  // a fast reverse spin turns forwards at the cap
  };
  for (const Case& c : cases) {
    v->frontWheelAngle = v->backWheelAngle = 0.0f;
    v->UpdateFrame(view(), 0);
    const _quaternion sampledFront = v->angleArray->angles[4], sampledRear = v->angleArray->angles[11];
    for (Phys::WheelInfo& w : bike.m_wheels->m_wheelsInfo) w.m_spinVelocity = spinFor(c.rpm);
    for (int i = 0; i < c.pictures; ++i) ASSERT_TRUE(draws(*v)) << c.rpm;
    if (std::isnan(c.angle)) {
      EXPECT_FLOAT_EQ(v->frontWheelAngle, 0.0f) << c.rpm;
      EXPECT_TRUE(sameQuaternion(v->angleArray->angles[4], sampledFront)) << c.rpm;
      EXPECT_TRUE(sameQuaternion(v->angleArray->angles[11], sampledRear)) << c.rpm;
    } else {
      EXPECT_NEAR(v->frontWheelAngle, c.angle, 2e-5f) << c.rpm;
      EXPECT_NEAR(v->backWheelAngle, c.angle, 2e-5f) << c.rpm;
      EXPECT_TRUE(turnAboutX(v->angleArray->angles[4], v->frontWheelAngle)) << c.rpm;
      EXPECT_TRUE(turnAboutX(v->angleArray->angles[11], v->backWheelAngle)) << c.rpm;
    }
  }
  // Paused: the wheels hold.
  raceHooks.pauseSwitch = 1;
  const float held = v->frontWheelAngle;
  draws(*v);
  EXPECT_FLOAT_EQ(v->frontWheelAngle, held);
}

TEST_F(BikeViewTest, TheSwingArmAndForkFollowTheSuspensionNearTheGroundOrTakeTheLockedValue) {
  race(1);
  PhysBike& bike = *CQmGame::bike[0];
  CPhysicsDebugView* v = viewOf<CPhysicsDebugView>(0);
  ASSERT_NE(v, nullptr);
  for (Phys::WheelInfo& w : bike.m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;
  Phys::CBikeSuspension& s = *bike.m_suspension;
  s.suspensionRestLength[0] = s.suspensionRestLength[1] = 0.3f;
  s.suspensionCurrentLength[0] = 0.25f;
  s.suspensionCurrentLength[1] = 0.2f;
  const _vector3d restFork = v->skel.boneArray[3].parentToBone;
  struct Case {
    const char* what;
    float height;
    uint8_t locked;
    bool driven;
    float arm, forkY, forkZ;
  } cases[] = {
      {"10 above the ground", 10.0f, 0, true, -0.0208333f, -32.48f, 17.01f},
      {"locked", 10.0f, 1, true, 0.0666667f, -16.24f, 8.50f},
      {"30 above the ground", 30.0f, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    v->skel.boneArray[3].parentToBone = restFork;
    bike.lockSuspension = c.locked;
    lift(bike, c.height);
    v->UpdateFrame(view(), 0);
    const _quaternion sampledArm = v->angleArray->angles[10];
    ASSERT_TRUE(draws(*v)) << c.what;
    if (c.driven) {
      EXPECT_TRUE(turnAboutX(v->angleArray->angles[10], c.arm)) << c.what;
      EXPECT_NEAR(v->skel.boneArray[3].parentToBone.y, c.forkY, 0.06f) << c.what;
      EXPECT_NEAR(v->skel.boneArray[3].parentToBone.z, c.forkZ, 0.06f) << c.what;
      EXPECT_FLOAT_EQ(v->skel.boneArray[3].parentToBone.x, restFork.x) << c.what;
    } else {
      EXPECT_TRUE(sameQuaternion(v->angleArray->angles[10], sampledArm)) << c.what;
      EXPECT_FLOAT_EQ(v->skel.boneArray[3].parentToBone.y, restFork.y) << c.what;
      EXPECT_FLOAT_EQ(v->skel.boneArray[3].parentToBone.z, restFork.z) << c.what;
    }
  }
}

TEST_F(BikeViewTest, AStuntBlendsInOverFivePicturesThenPlaysMirroredAndAnInstantOneReplacesAtOnce) {
  race(1);
  CPhysicsDebugView v(CQmGame::bikeId[0], CQmGame::bike[0]->descriptionId, 0, 2, 0, fixtureMaster());
  ASSERT_TRUE(v.valid());
  v.setCurrentFrame(0.25f);
  v.UpdateFrame(view(), 0);
  EXPECT_FLOAT_EQ(rootX(v), 3.0f) << "motion 2 as built";
  EXPECT_FLOAT_EQ(v.angleArray->rootPosition.y, 15.0f) << "at the frame the rider view set";

  const int b = 34;
  v.doStunt(b, 1, 1);
  EXPECT_EQ(v.inStunt, 1);
  EXPECT_EQ(v.doTransition, 1u);
  EXPECT_EQ(v.blendMirror, 1);
  EXPECT_EQ(v.doMirror, 0u) << "the mirror waits for the blend's end";
  const float from = 3.0f, to = -(b + 1.0f);
  for (float w : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}) {
    EXPECT_EQ(v.currentMotion, 2u);
    v.UpdateFrame(view(), 0);
    EXPECT_NEAR(rootX(v), (1.0f - w) * from + w * to, 1e-4f) << "weight " << w;
  }
  EXPECT_EQ(v.doTransition, 0u);
  EXPECT_EQ(v.currentMotion, static_cast<uint32_t>(b));
  EXPECT_EQ(v.doMirror, 1u);
  v.UpdateFrame(view(), 0);
  EXPECT_FLOAT_EQ(rootX(v), to) << "the stunt plays mirrored";

  v.doStunt(18, 0, 0);  // no blend: at once
  EXPECT_EQ(v.doTransition, 0u);
  EXPECT_EQ(v.currentMotion, 18u);
  EXPECT_EQ(v.doMirror, 0u);
  v.UpdateFrame(view(), 0);
  EXPECT_FLOAT_EQ(rootX(v), 19.0f);

  v.setCurrentFrame(5.0f);  // past the end: held on the last frame
  v.UpdateFrame(view(), 0);
  EXPECT_NEAR(v.currentFrame, 1.0f - 1.0f / 60.0f, 1e-6f);
}

TEST_F(BikeViewTest, AtTheWorstPerformanceLevelABikePastTheLevelTwoDepthIsNotDrawn) {
  race(1);
  CPhysicsDebugView* v = viewOf<CPhysicsDebugView>(1);
  ASSERT_NE(v, nullptr);
  PhysBike& rival = *CQmGame::bike[1];
  const float past = 100.0f * std::sqrt(static_cast<float>(C3DViewObject::objectLod2DepthSquared)) * 1.05f;
  for (int32_t performance : {3, 4}) {
    CQmGame::performance = performance;
    // The camera behind the rival, looking at it, past the level-2 depth.
    camera()->position = rival.position;
    camera()->position.z += rival.forwardDir.z > 0 ? -past : past;
    view()->render();  // sets the camera up
    const bool drawn = draws(*v);
    EXPECT_EQ(v->LOD, 2) << performance;
    EXPECT_EQ(drawn, performance == 3) << performance;
  }
}

}  // namespace
}  // namespace racer_view_test
