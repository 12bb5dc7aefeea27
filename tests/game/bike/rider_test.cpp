// The rider's crash body: its construction, the throw off the bike, the pose
// classification with its hysteresis, and the free body's sanity checks.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/dynamics/rigid_body.h"
#include "rigs/game/bike_rig.h"

namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;

WorldBuilder bigFlat() {
  WorldBuilder b(4, 128, 20.0f);
  b.flat(500.0);
  return b;
}
// One value serves for both x and z. It comes from a fresh bigFlat(), so it fits only rigs built
// from that same builder.
float bigFlatCentre() { return static_cast<float>(bigFlat().worldWidth() * 0.5); }

// A bike with its rider at the centre of the flat world, facing +z, settled on its wheels and with
// its race started. The tests then overwrite the state they need and call the rider's methods
// directly.
struct RiderRig {
  RiderRig() : rig(bigFlat()) {
    gameOptions.gameOptions = 0x7FFFFFFF;
    bike = rig.addBike();
    rider = rig.addRider(bike);
    const float c = bigFlatCentre();
    bike->setStartPos(qmVector3d(c, 0, c), qmVector3d(0, 0, 1));
    rig.ride(1);
    // The bike is placed a second time after one half-step, so the 30 settling half-steps begin
    // from the exact start position.
    bike->setStartPos(qmVector3d(c, 0, c), qmVector3d(0, 0, 1));
    rig.ride(30);
    bike->startRace = 1;
  }
  BikeRig rig;
  PhysBike* bike;
  CRiderModel* rider;
};

// Axes whose components along world up (0, -1, 0) are u, f and r.
void attitude(CRiderModel& m, float u, float f, float r) {
  // Builds a unit vector from its share along world up: y is -up, and the rest of the length goes
  // sideways. For up = 0.6 and across = 0 that is (0.8, -0.6, 0). The fmax keeps the root real if
  // up * up rounds above 1. The three axes are made separately and need not be perpendicular to
  // one another.
  const auto axis = [](float up, int across) {
    const float rest = std::sqrt(std::fmax(0.0f, 1.0f - up * up));
    return across == 0 ? qmVector3d(rest, -up, 0) : across == 1 ? qmVector3d(0, -up, rest) : qmVector3d(-rest, -up, 0);
  };
  m.upDir = axis(u, 0);
  m.forwardDir = axis(f, 1);
  m.rightDir = axis(r, 2);
}

// A still body classified afresh.
RiderCrashState classify(CRiderModel& m, float u, float f, float r, bool onGround = true) {
  attitude(m, u, f, r);
  m.rider->m_linearVelocity = Phys::Vector3();
  m.rider->m_angularVelocity = Phys::Vector3();
  m.crashOnGround = onGround ? 1 : 0;
  // With the count at zero the next classification is published at once instead of waiting out the
  // delay for a new pose. Clearing the rolling flag below makes the body meet the higher spin
  // limit for starting to roll.
  m.crashCount = 0;
  m.lastRiderCrashRolling = 0;
  m.setRiderCrashState();
  return m.riderCrashState;
}

TEST(RiderCrashState, StillOnTheGroundByAttitude) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  // With u at 0.8 or -0.8 the body stands or is upside down, whatever f and r are. At 0.3 or -0.3
  // the larger of f and r decides: positive f is on the back, negative f on the front, and r of
  // either sign on the side.
  const struct {
    float u, f, r;
    RiderCrashState state;
  } rows[] = {
      {0.8f, 0.0f, 0.6f, ONGROUND_STANDING},        {-0.8f, 0.0f, 0.6f, ONGROUND_UPSIDEDOWN},
      {0.3f, 0.9f, 0.3f, ONGROUND_ONBACK_HEADUP},   {-0.3f, 0.9f, 0.3f, ONGROUND_ONBACK_HEADDOWN},
      {0.3f, -0.9f, 0.3f, ONGROUND_ONFRONT_HEADUP}, {-0.3f, -0.9f, 0.3f, ONGROUND_ONFRONT_HEADDOWN},
      {0.3f, 0.1f, 0.95f, ONGROUND_ONSIDE_HEADUP},  {-0.3f, 0.1f, -0.95f, ONGROUND_ONSIDE_HEADDOWN},
      {0.5f, 0.8f, 0.3f, ONGROUND_ONBACK_HEADDOWN},  // exactly 0.5 counts as head down
  };
  for (const auto& row : rows)
    EXPECT_EQ(classify(m, row.u, row.f, row.r), row.state) << row.u << " " << row.f << " " << row.r;
}

TEST(RiderCrashState, TravelAndAir) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  attitude(m, 0.8f, 0.0f, 0.0f);
  // Forward and right are replaced by level world axes, so a velocity along z is purely forward or
  // backward travel and one along x purely sideways.
  m.forwardDir = qmVector3d(0, 0, 1);
  m.rightDir = qmVector3d(1, 0, 0);
  // In the air, speed 3 gets a direction and speed 1 does not. At 0.2 the body counts as on the
  // ground although its flag says otherwise.
  const struct {
    Phys::Vector3 v;
    bool onGround;
    RiderCrashState state;
  } rows[] = {
      {{0, 0, 3}, true, ONGROUND_STANDING_FORWARD},
      {{0, 0, -3}, true, ONGROUND_STANDING_BACKWARD},
      {{3, 0, 0}, true, ONGROUND_STANDING_SIDEWAYS},
      {{0, 0, 3}, false, INAIR_STANDING_FORWARD},
      {{0, 0, 1}, false, INAIR_STANDING},
      {{0, 0, 0.2f}, false, ONGROUND_STANDING},
  };
  for (const auto& row : rows) {
    m.rider->m_linearVelocity = row.v;
    m.rider->m_angularVelocity = Phys::Vector3();
    m.crashOnGround = row.onGround;
    m.crashCount = 0;
    m.lastRiderCrashRolling = 0;
    m.setRiderCrashState();
    EXPECT_EQ(m.riderCrashState, row.state) << row.v.x << " " << row.v.z << " " << row.onGround;
  }
  EXPECT_EQ(m.drawOffset.y, 15.0f);
}

TEST(RiderCrashState, RollingIsHarderToEnterThanToKeep) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  attitude(m, 0.3f, 0.9f, 0.3f);
  // Spins the body about its own up axis. That axis has unit length, so w is the spin rate itself.
  // Unless first is set, the count and the rolling flag carry over from the call before, which is
  // what the hysteresis needs.
  const auto spin = [&m](float w, bool first) {
    m.rider->m_linearVelocity = Phys::Vector3();
    m.rider->m_angularVelocity = Phys::Vector3(m.upDir.x * w, m.upDir.y * w, m.upDir.z * w);
    m.crashOnGround = 1;
    if (first) m.crashCount = 0;
    m.setRiderCrashState();
    return m.riderCrashState;
  };
  m.lastRiderCrashRolling = 0;
  EXPECT_EQ(spin(3.0f, true), ONGROUND_ONBACK_HEADUP);  // 3 cannot enter
  EXPECT_EQ(spin(7.0f, false), ONGROUND_ROLLING_LOG);   // a new rolling flag publishes at once
  EXPECT_EQ(spin(3.0f, false), ONGROUND_ROLLING_LOG);   // 3 keeps it
  m.crashOnGround = 0;
  EXPECT_EQ(spin(3.0f, false), ONGROUND_ROLLING_LOG);
  // Set by hand from here on, because spin() would put the ground flag back to 1.
  m.crashOnGround = 0;
  m.rider->m_angularVelocity = Phys::Vector3(m.upDir.x * 3, m.upDir.y * 3, m.upDir.z * 3);
  m.setRiderCrashState();
  EXPECT_EQ(m.riderCrashState, INAIR_ROLLING_LOG);  // the ground flag changed: at once
}

TEST(RiderCrashState, ANewPoseWaitsSevenUpdates) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  EXPECT_EQ(classify(m, 0.3f, 0.9f, 0.3f), ONGROUND_ONBACK_HEADUP);
  // Updates 1 to 6 still report the old pose and the seventh publishes the new one. The velocities
  // stay at zero from classify(), so attitude alone drives the change.
  for (int k = 1; k <= 7; ++k) {
    attitude(m, -0.3f, 0.9f, 0.3f);
    m.setRiderCrashState();
    EXPECT_EQ(m.riderCrashState, k < 7 ? ONGROUND_ONBACK_HEADUP : ONGROUND_ONBACK_HEADDOWN) << k;
  }
}

TEST(RiderModel, SeatedUntilCounterTwoThenThrownAndSeatedAgainAtTheReset) {
  RiderRig r;
  PhysBike& b = *r.bike;
  CRiderModel& m = *r.rider;
  EXPECT_FALSE(m.rider->m_primitives.empty());
  // Starts a crash on level ground: one half-step with this counter at 11 puts the bike in crash
  // state 3.
  r.bike->sideOfSteepHillCounter = 11;
  r.rig.ride(1);  // k
  ASSERT_EQ(b.crashState, 3u);
  // Replaced after the crash has begun, so the launch speed checked below comes from a known
  // velocity. Its length is 28.3, well above the cap.
  b.preCrashVelocity = qmVector3d(20, -20, 0);
  r.rig.ride(1);  // k + 1
  EXPECT_FALSE(m.crashing);
  r.rig.ride(1);  // k + 2: the bike lets go
  EXPECT_FALSE(m.crashing);
  EXPECT_EQ(m.riderState, 3u);
  r.rig.ride(1);  // k + 3: thrown
  EXPECT_TRUE(m.crashing);
  EXPECT_EQ(m.riderState, 4u);
  // Read before the next physics step moves it.
  EXPECT_NEAR(m.crashVelocityMag, 13.888889f, 1e-4f);
  // Half-steps k + 4 to k + 179, so the single one after the loop is k + 180.
  for (int j = 4; j < 180; ++j) r.rig.ride(1);
  EXPECT_EQ(m.riderState, 4u);
  r.rig.ride(1);  // k + 180: the bike's reset is due
  EXPECT_EQ(m.riderState, 0u);
  EXPECT_FALSE(m.crashing);
}

TEST(RiderModel, LaunchSpeedIsCappedThenItsRiseAndFallClamped) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  r.bike->preCrashVelocity = qmVector3d(20, -20, 0);
  r.bike->crashing = 1;
  r.bike->riderCrashing = 1;
  // Together with the two crash flags, state 3 makes the next update throw the rider, without
  // riding through a crash first.
  m.riderState = 3;
  m.update(0.0f);
  const Phys::Vector3 v = m.rider->m_linearVelocity;
  // The length 28.3 is cut to 13.889, which leaves 9.821 on both axes; the vertical part is then
  // limited to 4.630, a third of the cap. Clamping first would leave x at about 13.5.
  EXPECT_NEAR(v.x, 9.821f, 1e-3f);
  EXPECT_NEAR(v.y, -4.630f, 1e-3f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
  r.bike->crashing = r.bike->riderCrashing = 0;
}

TEST(RiderModel, FreeBodyThatJumpsOrSinksReturnsToItsLastValidState) {
  RiderRig r;
  CRiderModel& m = *r.rider;
  const float c = bigFlatCentre();
  const float ground = r.rig.groundY(c, c);
  // With y pointing down, ground - 300 is above the surface and ground + 150 below it. A shift of
  // 100 from the last valid place is accepted and one of 600 is not.
  const struct {
    qmVector3d to;
    bool back;
  } rows[] = {{{c + 100, ground - 300, c}, false}, {{c + 600, ground - 300, c}, true}, {{c, ground + 150, c}, true}};
  for (const auto& row : rows) {
    m.riderState = 4;
    m.lastValidCrashPos = qmVector3d(c, ground - 300, c);
    m.internalRiderPos = row.to;
    m.position = row.to;
    m.lastValidPos = row.to;
    Q_Identity(&m.qOrientation);
    // The physics body works in hundredths of world units, so it is moved to the same place as the
    // model's own positions, scaled by 0.01.
    m.rider->setDisplayToWorldTransform(Phys::Vector3(row.to.x, row.to.y, row.to.z) * 0.01f, Phys::Quaternion());
    m.update(0.0f);
    EXPECT_EQ(m.internalRiderPos.x == c, row.back) << row.to.x << " " << row.to.y;
    m.riderState = 0;
  }
}

TEST(RiderModel, WithoutACollisionMeshTheBodyHasNoPrimitives) {
  BikeRig rig(bigFlat());
  PhysBike* bike = rig.addBike();
  CRiderModel* bare = rig.addRider(bike, rig.bareDescription);
  EXPECT_EQ(bare->collide, nullptr);
  EXPECT_TRUE(bare->rider->m_primitives.empty());
  // Five half-steps without a shape to touch the ground must still leave the position a number.
  rig.ride(5);
  EXPECT_FALSE(std::isnan(bare->position.x));
}

}  // namespace
