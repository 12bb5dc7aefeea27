// Jumps and landings on the loop world, each step called on a placed bike:
// the pre-load cycle, take-off speed and angle help on the 20 degree face,
// the extra gravity that carries a jump to its landing, and the landing speed.
#include <gtest/gtest.h>

#include <cmath>

#include "game/model/random.h"
#include "game/records/bike_controller.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/default_chassis.h"
#include "physics/vehicle/default_wheels.h"
#include "tests/game/bike/loop_world.h"

namespace {

using loop_world::LoopWorld;

qmVector3d qm(const Phys::Vector3& v) { return qmVector3d(v.x, v.y, v.z); }
Phys::Vector3 toPhysV(const qmVector3d& v) { return Phys::Vector3(v.x, v.y, v.z); }
float dot(const qmVector3d& a, const qmVector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A bike standing on the line at s, its frame and wheels set for a direct call.
struct Placed {
  explicit Placed(LoopWorld& w, double s, bike_test::RacerSetup setup = {}) : w(w) {
    bike = w.addBike(setup);
    bike->setAttributes();
    LoopWorld::placeAt(bike, s);
    bike->startRace = 1;
    const qmVector3d f = loop_world::headingAt(s);
    bike->forwardDir = bike->fForwardDir = f;
    bike->fRightDir = qmVector3d(f.z, 0, -f.x);
    bike->fUpDir = qmVector3d(0, -1, 0);
    bike->bikePos = loop_world::pointAt(s);
    bike->wheelInfo[0].m_isInContact = bike->wheelInfo[1].m_isInContact = 1;
    bike->framesInAir = 0;
    bike->curWayTime = wayTimeAt(s);
  }
  // The way time of the line's point nearest the line at s.
  float wayTimeAt(double s) const {
    float best = 0.0f, bestD = 1e30f;
    qmVector3d p, d;
    const qmVector3d at = loop_world::pointAt(s);
    for (float t = 1.0f; w.splines->getPoint(t, WayPoint, p, d); t += 8.0f) {
      const float dd = (p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z);
      if (dd < bestD) bestD = dd, best = t;
    }
    return best;
  }
  void hold(bool preLoad) { bike->bikePacket = preLoad ? bike_test::bit(BIKEACTION_PRELOAD) : 0; }

  LoopWorld& w;
  PhysBike* bike;
};

TEST(PreLoad, ReleasedTooEarlyOrHeldTooLongFailsWithALockOut) {
  struct Case {
    bool cpu;
    int hold;
    bool releaseAfter;
  } cases[] = {{true, 6, true}, {false, 12, true}, {true, 151, false}, {false, 121, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cpu << " " << c.hold);
    LoopWorld w;
    Placed p(w, 1000, {.cpu = c.cpu});
    PhysBike* b = p.bike;
    p.hold(true);
    for (int k = 1; k < c.hold; ++k) {
      b->preLoad();
      ASSERT_EQ(b->preLoadReportState, 0u) << k;
    }
    if (c.releaseAfter) {
      b->preLoad();
      EXPECT_EQ(b->preLoadReportState, 0u);
      p.hold(false);
    }
    b->preLoad();
    EXPECT_EQ(b->preLoadReportState, 2u);
    EXPECT_EQ(b->preLoadWaitDelay, 120u);
    p.hold(false);
    for (int k = 0; k < 120; ++k) b->preLoad();
    EXPECT_EQ(b->preLoadReportState, 2u) << "kept through the lock-out";
    b->preLoad();
    EXPECT_EQ(b->preLoadReportState, 0u);
  }
}

// Released in the window on the flat, a computer rider waits up to 21 frames
// after the release frame for the take-off moment.
TEST(PreLoad, ReleasedOnTheFlatWaitsForTheTakeOffMoment) {
  for (int takeOffOn : {22, 0}) {
    SCOPED_TRACE(takeOffOn);
    LoopWorld w;
    Placed p(w, 1000, {.cpu = true});
    PhysBike* b = p.bike;
    b->linearVelocityMag = 20.0f;
    p.hold(true);
    for (int k = 0; k < 60; ++k) b->preLoad();
    p.hold(false);
    int reported = 0, at = 0;
    for (int k = 1; k <= 30 && reported == 0; ++k) {
      b->framesInAir = k == takeOffOn ? 1 : 0;
      b->preLoad();
      reported = int(b->preLoadReportState), at = k;
    }
    EXPECT_EQ(reported, takeOffOn ? 1 : 2);
    EXPECT_EQ(at, takeOffOn ? 22 : 23);
  }
}

TEST(PreLoad, ReleasedOnTheFaceKicksAndLiftsAlongTheTrack) {
  LoopWorld w;
  Placed p(w, loop_world::kTakeOff0 + 200, {.cpu = true});
  PhysBike* b = p.bike;
  b->linearVelocityMag = 13.9f;
  p.hold(true);
  for (int k = 0; k < 60; ++k) b->preLoad();
  p.hold(false);
  b->lastTerrainType = preload2;  // on the face: the take-off moment
  const Phys::Vector3 torque = b->chassis->m_torqueAccum;
  b->preLoad();
  ASSERT_EQ(b->preLoadReportState, 1u);
  const qmVector3d kick = qm(b->chassis->m_torqueAccum) - qm(torque);
  EXPECT_NEAR(dot(kick, b->fRightDir), 45000.0f, 0.5f);
  const qmVector3d track = loop_world::headingAt(loop_world::kTakeOff0 + 200);
  EXPECT_NEAR(b->preLoadSplineTangent.x, track.x, 2e-3f);
  EXPECT_NEAR(b->preLoadSplineTangent.y, 0.0f, 1e-6f);
  EXPECT_NEAR(b->preLoadSplineTangent.z, track.z, 2e-3f);

  const qmVector3d t = b->preLoadSplineTangent;
  qmVector3d d(1.35f * t.x, -1.5f, 1.35f * t.z);
  qmMath::qmMathVectorNormalize(&d);
  float total = 0.0f;
  for (int k = 0; k < 120; ++k) {
    const Phys::Vector3 before = b->chassis->m_linearVelocity;
    b->preLoad();
    const qmVector3d added = qm(b->chassis->m_linearVelocity) - qm(before);
    if (k < 20) {
      EXPECT_NEAR(dot(added, d), 0.036f * float(k), 1e-4f) << k;
      total += dot(added, d);
    } else {
      EXPECT_EQ(dot(added, added), 0.0f) << k;
    }
    EXPECT_EQ(b->preLoadExtraGravity, -0.3f) << k;
    EXPECT_EQ(b->preLoadReportState, 1u);
  }
  EXPECT_NEAR(total, 6.84f, 1e-3f);
  EXPECT_NEAR(-total * d.y, 5.084f, 1e-3f) << "upward";
  b->preLoad();
  EXPECT_EQ(b->preLoadReportState, 0u);
  EXPECT_EQ(b->preLoadExtraGravity, 0.0f);
}

// Jumping level 5: every roll passes and h = 25.0 m/s.
TEST(JumpSpeed, TakeOffSpeedOnTheFaceAndTheAngleAfterIt) {
  bike_test::RacerSetup jumper;
  jumper.riderLevel = 5;
  struct Case {
    float v, expected;
  } cases[] = {{24.0f, 24.0f}, {27.0f, 30.5555534f}, {32.0f, 30.5555534f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    LoopWorld w;
    Placed p(w, loop_world::kTakeOff0 + 100, jumper);
    PhysBike* b = p.bike;
    ASSERT_EQ(b->attributes.jumpSpeedPercent, 100);
    ResetRandom();
    b->bikePacket = bike_test::bit(BIKEACTION_ACCEL);
    b->terrainType = preload2;
    b->lastTerrainType = hardpack;
    b->chassis->m_linearVelocity = Phys::Vector3(b->fForwardDir.x * c.v, 0, b->fForwardDir.z * c.v);
    b->linearVelocityMag = c.v;
    b->jumpSpeed();
    EXPECT_GT(b->jumpSpeedRightWay, 0.8f);
    EXPECT_NEAR(b->chassis->m_linearVelocity.length(), c.expected, 1e-3f);
  }

  // Leaving the face: the speed is set for 7 degrees and up; below, the help is abandoned.
  struct Leave {
    float degrees;
    bool set;
    int angleSteps;
  } leaves[] = {{6.0f, false, 0}, {7.4f, true, 25}, {14.9f, true, 10}};  // x_acos reads a hair above
  for (const Leave& l : leaves) {
    SCOPED_TRACE(l.degrees);
    LoopWorld w;
    Placed p(w, loop_world::kTakeOff1 + 50, jumper);
    PhysBike* b = p.bike;
    b->bikePacket = bike_test::bit(BIKEACTION_ACCEL);
    b->terrainType = b->lastTerrainType = hardpack;
    b->jumpSpeedRightWay = 1.0f;
    b->jumpAssist = 1;
    b->jumpAssistType = 0;
    b->preLoadReportState = 1;
    b->rampPair = w.ramps->getJumpRampPair(loop_world::pointAt(loop_world::kTakeOff0 + 100));
    ASSERT_NE(b->rampPair, nullptr);
    b->framesInAir = 2;
    const float a = l.degrees * bike_test::kRadPerDeg;
    const qmVector3d f = b->fForwardDir;
    const float v = 27.0f;
    b->chassis->m_linearVelocity = Phys::Vector3(f.x * v * std::cos(a), -v * std::sin(a), f.z * v * std::cos(a));
    b->linearVelocityMag = v;
    b->jumpSpeed();
    if (!l.set) {
      EXPECT_NEAR(b->chassis->m_linearVelocity.length(), v, 1e-3f);
      EXPECT_EQ(b->jumpConsistencyAngleCounter, 0);
      continue;
    }
    EXPECT_NEAR(b->chassis->m_linearVelocity.length(), 29.489f, 1e-3f);
    EXPECT_EQ(b->jumpConsistencyPending, 1);
    EXPECT_EQ(b->jumpConsistencyAngleCounter, l.angleSteps);
    if (l.degrees != 14.9f) continue;
    // The angle steering: 15.4, 15.9 ... 20 degrees over 10 updates, the horizontal velocity kept.
    const Phys::Vector3 start = b->chassis->m_linearVelocity;
    const float horizontal = std::hypot(start.x, start.z);
    for (int k = 1; k <= 10; ++k) {
      b->jumpAngle();
      const Phys::Vector3 u = b->chassis->m_linearVelocity;
      const float pitch = std::atan2(-u.y, std::hypot(u.x, u.z)) / bike_test::kRadPerDeg;
      EXPECT_NEAR(b->jumpConsistencyTargetAngle, 15.0f + 0.5f * float(k), 0.1f) << k;
      EXPECT_NEAR(pitch, b->jumpConsistencyTargetAngle, 0.25f) << k;
      EXPECT_FLOAT_EQ(std::hypot(u.x, u.z), horizontal) << k;
    }
    EXPECT_EQ(b->jumpConsistencyAngleCounter, 0);
  }
}

TEST(JumpSpeed, NoHelpOnBajaWhileSlidingInNitroWithoutThrottleOrFacingAway) {
  bike_test::RacerSetup jumper;
  jumper.riderLevel = 5;
  enum What { kBaja, kSliding, kNitro, kNoThrottle, kAway };
  for (What what : {kBaja, kSliding, kNitro, kNoThrottle, kAway}) {
    SCOPED_TRACE(int(what));
    LoopWorld w(loop_world::builder(), what == kBaja ? TRACKTYPE_BAJA : TRACKTYPE_OUTDOOR);
    Placed p(w, loop_world::kTakeOff0 + 100, jumper);
    PhysBike* b = p.bike;
    b->bikePacket = what == kNoThrottle ? 0 : bike_test::bit(BIKEACTION_ACCEL);
    if (what == kSliding) b->flags = bikeFlagBit(BIKE_POWERSLIDE_LEFT);
    if (what == kNitro) b->nitroState = MID_NITRO;
    if (what == kAway) b->forwardDir = qmVector3d(1, 0, 0);
    b->terrainType = preload2;
    b->lastTerrainType = hardpack;
    b->chassis->m_linearVelocity = Phys::Vector3(b->fForwardDir.x * 32, 0, b->fForwardDir.z * 32);
    b->linearVelocityMag = 32.0f;
    b->jumpSpeed();
    EXPECT_NEAR(b->chassis->m_linearVelocity.length(), 32.0f, 1e-3f);
    EXPECT_EQ(b->jumpAssist, 0);
  }
}

// Second half of an assisted jump, 20 m/s level, the landing 10 m ahead.
TEST(InAirAdjust, ExtraGravityBringsTheBikeDownOnTheLanding) {
  struct Case {
    float below;  // metres the landing lies below the bike
    float g;
  } cases[] = {{2.0f, 0.8926f}, {10.0f, 30.2148f}, {-2.0f, -15.1074f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    LoopWorld w;
    Placed p(w, 1000);
    PhysBike* b = p.bike;
    RampPair pair;
    pair.takeoff = b->bikePos;
    pair.landing = b->bikePos + qmVector3d(0, 100.0f * c.below, 1000.0f);
    b->rampPair = &pair;
    b->jumpConsistencyDir = qmVector3d(0, 0, 1);
    b->jumpConsistencyAssist = 1;
    b->jumpConsistencyOverHalf = 1;
    b->wheelInfo[0].m_isInContact = b->wheelInfo[1].m_isInContact = 0;
    b->linearVelocity = qmVector3d(0, 0, 20);
    for (int k = 0; k < 300; ++k) b->inAirAdjust();
    EXPECT_FLOAT_EQ(b->timeToLand, 0.5f);
    EXPECT_NEAR(b->jumpConsistencyExtraGravity, c.g, 1e-3f);
    b->wheelInfo[1].m_isInContact = 1;
    b->inAirAdjust();
    EXPECT_EQ(b->jumpConsistencyAssist, 0) << "a wheel down ends it";
    EXPECT_EQ(b->jumpConsistencyExtraGravity, 0.0f);
    b->rampPair = nullptr;
  }
}

// Without the assist the stored time to land is a free fall's from the height above the ground below.
TEST(InAirAdjust, WithoutTheAssistTheTimeToLandIsAFreeFall) {
  struct Case {
    float height, up, t;  // m, m/s, s: the root of h + up t - g t^2 / 2
  } cases[] = {{5.0f, 5.0f, 1.20929f}, {5.0f, 0.0f, 0.81359f}, {2.0f, -4.0f, 0.31391f}, {0.0f, 3.0f, 0.39716f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.up);
    LoopWorld w;
    Placed p(w, 1000);
    PhysBike* b = p.bike;
    b->inAir = 1;
    b->wheelInfo[0].m_isInContact = b->wheelInfo[1].m_isInContact = 0;
    b->distToGround[0] = 100.0f * c.height;
    b->linearVelocity = qmVector3d(0, -c.up, 20);
    b->inAirAdjust();
    EXPECT_NEAR(b->timeToLand, c.t, 1e-4f);
  }
}

TEST(LandSpeed, TouchdownHoldsTheRecoveredSpeedForFiveUpdates) {
  struct Case {
    int suspension;
    uint32_t framesInAir;
    float held;
  } cases[] = {{2, 21, 17.4f}, {2, 20, 19.0f}, {1, 21, 15.0f}, {1, 20, 18.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.suspension << " " << c.framesInAir);
    LoopWorld w;
    bike_test::RacerSetup s;
    s.suspension = c.suspension;
    Placed p(w, 1000, s);
    PhysBike* b = p.bike;
    b->inAir = 1;
    b->framesInAir = c.framesInAir;
    b->landingSpeedCounter = 6;
    b->chassis->m_linearVelocity = Phys::Vector3(0, 0, 20);
    for (int k = 0; k < 5; ++k) {
      b->landSpeed();
      EXPECT_NEAR(b->chassis->m_linearVelocity.length(), c.held, 1e-3f) << k;
      b->inAir = 0;
      b->chassis->m_linearVelocity = Phys::Vector3(0, 0, 22);
    }
    b->landSpeed();
    EXPECT_NEAR(b->chassis->m_linearVelocity.length(), 22.0f, 1e-4f) << "released after five";
  }
}

// Sets a bike riding along the loop at `s` into the air: `height` m lower y (higher above the ground), pitched
// `pitch` degrees nose up about its right axis, moving at `speed` m/s along the line and `up` m/s upward, its
// wheels spinning at that speed. Returns the heading along the line.
qmVector3d launch(PhysBike* b, double s, float height, float speed, float up, float pitch) {
  const qmVector3d f = loop_world::headingAt(s);
  b->chassis->m_position.y -= height;
  if (pitch != 0.0f) {
    // About the bike's right axis; the sign that lifts the chassis's forward axis (y grows downward).
    const Phys::Vector3 right = toPhysV(b->rightDir);
    for (float sign : {1.0f, -1.0f}) {
      const float half = 0.5f * sign * pitch / 57.2957795f;
      const Phys::Quaternion q(std::cos(half), right * std::sin(half));
      const Phys::Quaternion was = b->chassis->m_rotation;
      b->chassis->m_rotation = q * was;
      b->chassis->recomputeTransform();
      const Phys::Vector3 fwd = b->chassis->m_transformation.getRotatedDir(b->m_chassis->m_forwardDirCS);
      if ((fwd.y < 0.0f) == (pitch > 0.0f)) break;
      b->chassis->m_rotation = was;
    }
  }
  b->chassis->recomputeTransform();
  b->chassis->m_linearVelocity = Phys::Vector3(f.x * speed, -up, f.z * speed);
  b->lastLinearVelocity = qm(b->chassis->m_linearVelocity);
  b->lastLinearVelocityMag = b->chassis->m_linearVelocity.length();
  for (Phys::WheelInfo& wheel : b->m_wheels->m_wheelsInfo) wheel.m_spinVelocity = speed / b->m_wheels->m_wheelsRadius[1];
  return f;
}

// The time to land a bike predicts against the flight that follows, on the loop world: a computer rider (the
// take-off help at its level) riding at the 20 degree face at full throttle, asked on the flat before it and on
// the face; and in the air over the flat ground, rising, level and falling, level or pitched as a bike leaves a
// face it was thrown up (nose high, the rear wheel hanging low) or comes down a landing (nose low), and asked
// in the last tenths of a flight, where a computer rider picks its second stunt and a half-step is a tenth
// (a pitched bike stays pitched under the throttle's lean: one brought back towards level came down a
// half-step or two late); a player holding the stick forward or back through the flight; and a long fall that
// meets the speed cap. The flight ends on the half-step a wheel touches the ground.
TEST(TimeToLand, WithinATenthOfTheFlightThatFollows) {
  struct Case {
    const char* name;
    double s;      // where the bike starts on the line
    float height;  // m above the ground (0: on it)
    float speed;   // m/s along the line
    float up;      // m/s upward
    float askAt;   // on the ground: asked this far (units) past the face's foot
    float pitch;   // degrees, nose up, of a bike in the air
    uint32_t lean = 0;  // the stick held besides the throttle
    bool cpu = true;
  } cases[] = {
      {"on the ground before the face", loop_world::kTakeOff0 - 1500, 0.0f, 28.0f, 0.0f, -300.0f, 0.0f},
      {"on the ground, slower", loop_world::kTakeOff0 - 1500, 0.0f, 22.0f, 0.0f, -300.0f, 0.0f},
      {"on the ground, slow", loop_world::kTakeOff0 - 1500, 0.0f, 16.0f, 0.0f, -300.0f, 0.0f},
      {"on the face", loop_world::kTakeOff0 - 1500, 0.0f, 26.0f, 0.0f, 150.0f, 0.0f},
      {"rising", 10000, 1.0f, 20.0f, 8.0f, 0.0f, 0.0f},
      {"level, high", 10000, 5.0f, 20.0f, 0.0f, 0.0f, 0.0f},
      {"falling", 10000, 4.0f, 15.0f, -6.0f, 0.0f, 0.0f},
      {"nose high", 10000, 2.0f, 15.0f, 0.0f, 0.0f, 40.0f},
      {"nose high, rising", 10000, 1.0f, 20.0f, 4.0f, 0.0f, 30.0f},
      {"nose low, falling", 10000, 2.5f, 15.0f, -2.0f, 0.0f, -25.0f},
      {"leaning forward", 10000, 3.0f, 20.0f, 3.0f, 0.0f, 0.0f, bike_test::bit(BIKEACTION_FORWARD), false},
      {"leaning back", 10000, 3.0f, 20.0f, 3.0f, 0.0f, 0.0f, bike_test::bit(BIKEACTION_BACK), false},
      {"a long fall at the speed cap", 10000, 14.0f, 31.0f, 0.0f, 0.0f, 0.0f},
      {"nose high, near the ground", 10000, 1.0f, 15.0f, -3.0f, 0.0f, 35.0f},
      {"nose low, near the ground", 10000, 1.2f, 15.0f, -3.0f, 0.0f, -30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopWorld w;
    bike_test::RacerSetup cpu;
    cpu.cpu = c.cpu;
    PhysBike* b = w.addBike(cpu);
    w.startAt(b, c.s);
    const uint32_t gas = bike_test::bit(BIKEACTION_ACCEL) | c.lean;
    const auto stick = bike_test::parms(100, 0, c.lean != 0 ? 232 : 0, c.lean != 0 ? 232 : 0);
    w.rig.ride(10, gas, stick);  // off the grid's brake
    const qmVector3d f = launch(b, c.s, c.height, c.speed, c.up, c.pitch);
    w.rig.ride(1, gas, stick);
    const qmVector3d foot = loop_world::pointAt(loop_world::kTakeOff0);
    for (int k = 0; c.height == 0.0f && k < 600 && dot(b->bikePos - foot, f) < c.askAt; ++k)
      w.rig.ride(1, gas, stick);
    const float estimate = b->getTimeToLand();
    bool left = c.height > 0.0f;
    int steps = 0;
    for (; steps < 600; ++steps) {
      w.rig.ride(1, gas, stick);
      const bool down = b->wheelInfo[0].m_isInContact || b->wheelInfo[1].m_isInContact;
      if (!down) left = true;
      if (left && down) break;
    }
    const float real = static_cast<float>(steps + 1) / 60.0f;
    EXPECT_GT(real, 0.05f) << "a flight";
    EXPECT_NEAR(estimate, real, 0.1f * real);
  }
}

// A computer rider's stick in the air is its pitch rule's, decided anew each picture (two updates) from the bike's
// pitch then: the nose down while the forward direction lies above the aim by more than the dead zone, up while it
// lies below, nothing in between or once the rear wheel is nearer the ground than the controls' airborne height.
// Held to touchdown it turns the bike well past where the lean held now would leave it (the estimate that let the
// lean go after the picture came down to 16 % short here, and a tenth short at late picks off the big jumps); asked
// for a stunt, which takes the stick, the rule leans nothing. A brake ramp the ground left running goes on in the
// air, and once the pedal has been full for two seconds each update takes a share of the speed: a long flight
// slows hard (the estimate without it came down 42 % short). The estimate is asked as the rider decides, the rule
// as its last decision left it; the flight ends on the half-step a wheel touches the ground.
TEST(TimeToLand, ForeseesAComputerRidersPitchRuleAndABrakeLeftOn) {
  struct Case {
    const char* name;
    float height;  // m above the ground
    float speed;   // m/s along the line
    float up;      // m/s upward
    float pitch;   // degrees, nose up
    bool aimed;    // the rider leans by its rule towards aimY
    float aimY, tolerance;
    bool braking;        // the brake ramp left on, its pedal full for longer than it takes to slow the bike
    bool stunt = false;  // a stunt takes the stick from the rule: asked without it, the stick let go
  } cases[] = {
      {"nose high, leaned down to a steep aim", 1.5f, 15.0f, 0.0f, 35.0f, true, 0.5f, 0.08f, false},
      {"nose high, leaned down to a level aim", 2.0f, 15.0f, -2.0f, 30.0f, true, 0.0f, 0.2f, false},
      {"nose low, leaned up to a level aim", 1.5f, 15.0f, 0.0f, -30.0f, true, 0.0f, 0.08f, false},
      {"nose low and rising, leaned up to a level aim", 0.5f, 20.0f, 3.0f, -35.0f, true, 0.0f, 0.08f, false},
      {"nose high, a stunt in place of the rule's lean", 1.5f, 15.0f, 0.0f, 35.0f, true, 0.5f, 0.08f, false, true},
      {"a long fall braking", 8.0f, 25.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, true},
      {"rising, then falling braking", 2.0f, 25.0f, 4.0f, 0.0f, false, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopWorld w;
    bike_test::RacerSetup cpu;
    cpu.cpu = true;
    PhysBike* b = w.addBike(cpu);
    const double s = 10000;
    w.startAt(b, s);
    w.rig.ride(10, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(100));  // off the grid's brake
    launch(b, s, c.height, c.speed, c.up, c.pitch);
    w.rig.ride(2);  // into the air's riding state, the stick let go
    if (c.braking) {
      b->brakeStep = 0.01f;
      b->brakingScale = 2.0f;
      b->brakeAppliedCounter = 200;
      b->m_input->m_brakePedalInput = 1.0f;
    }
    b->pitchAimSet = c.aimed ? 1 : 0;
    b->pitchAimY = c.aimY;
    b->pitchAimTolerance = c.tolerance;
    const float estimate = b->getTimeToLand(c.aimed && !c.stunt);
    int steps = 0;
    bool down = false;
    while (!down && steps < 600) {
      // The rider's decision for the picture, from the bike as it is now.
      uint8_t forward = 0, back = 0;
      if (c.aimed && !c.stunt && !(b->getDistToGround() < kAirborneDistance)) {
        const float e = b->forwardDir.y - c.aimY;
        if (e < -c.tolerance) forward = 255;
        if (e > c.tolerance) back = 255;
      }
      const uint32_t stick =
          (forward != 0 ? bike_test::bit(BIKEACTION_FORWARD) : 0u) | (back != 0 ? bike_test::bit(BIKEACTION_BACK) : 0u);
      for (int k = 0; k < 2 && !down; ++k) {
        w.rig.ride(1, stick, bike_test::parms(0, 0, forward, back));
        ++steps;
        down = b->wheelInfo[0].m_isInContact || b->wheelInfo[1].m_isInContact;
      }
    }
    const float real = static_cast<float>(steps) / 60.0f;
    ASSERT_TRUE(down) << "a flight";
    EXPECT_NEAR(estimate, real, 0.1f * real);
  }
}

TEST(TimeToLand, NoneOnTheGroundAwayFromATakeOffOrStandingStill) {
  LoopWorld w;
  Placed near(w, loop_world::kTakeOff0 - 200);
  PhysBike* b = near.bike;
  b->inAir = 0;
  b->chassis->m_linearVelocity = Phys::Vector3(0, 0, 0);
  EXPECT_EQ(b->getTimeToLand(), 0.0f) << "standing still";
  Placed far(w, 1000);
  far.bike->chassis->m_linearVelocity = toPhysV(far.bike->fForwardDir * 20.0f);
  EXPECT_EQ(far.bike->getTimeToLand(), 0.0f) << "no jump near";
}

}  // namespace
