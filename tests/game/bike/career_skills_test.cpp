// A career rider's skills on the bike, ridden through the bike's update: the
// scale each level gives, level 1 leaving every tuning number of the single
// race as it is, and each skill's feel at the top level against level 1 on
// the same ground from the same start: Jumping a higher, longer pre-load jump
// off the loop world's face, Cornering a tighter turn, Stability riding out a
// landing that crashes at level 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/model/phys_rigid_object.h"
#include "game/records/game_options.h"
#include "physics/dynamics/rigid_body.h"
#include "tests/game/bike/loop_world.h"

namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;
using loop_world::LoopWorld;

// The bike's skills set as the racer set-up sets them, then its figures worked out again.
void giveSkills(PhysBike* bike, const CareerSkills& skills) {
  bike->riderAttributes.career = skills;
  bike->setAttributes();
}

TEST(CareerSkills, EachLevelAboveOneAddsFivePercentUpToTwenty) {
  const struct {
    int32_t level;
    float scale;
  } cases[] = {{-3, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 1.05f}, {3, 1.1f}, {4, 1.15f}, {5, 1.2f}, {6, 1.2f}, {255, 1.2f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(careerSkillScale(c.level), c.scale) << c.level;
  EXPECT_EQ(careerSkillScale(1), 1.0f) << "exactly: level 1 multiplies by one";
}

// The options carry the skills to the race only for a career race that is not a demo; words outside 1..5 are held.
TEST(CareerSkills, TheOptionsGiveSkillsOnlyToACareerRace) {
  CGameOptions o = gameOptions;
  const uint32_t stats[5] = {5, 4, 3, 2, 0};
  std::copy(stats, stats + 5, o.careerRiderStats);
  const struct {
    int32_t isCareer;
    uint32_t demo;
    CareerSkills want;
  } cases[] = {{1, 0, {5, 4, 3, 2}}, {0, 0, {1, 1, 1, 1}}, {1, 1, {1, 1, 1, 1}}};
  for (const auto& c : cases) {
    o.isCareer = c.isCareer;
    o.demoMode = c.demo;
    const CareerSkills k = careerSkillsFromOptions(o);
    EXPECT_EQ(k.jumping, c.want.jumping) << c.isCareer << c.demo;
    EXPECT_EQ(k.cornering, c.want.cornering);
    EXPECT_EQ(k.stability, c.want.stability);
    EXPECT_EQ(k.stunt, c.want.stunt);
  }
  o.isCareer = 1;
  o.demoMode = 0;
  const uint32_t odd[5] = {0, 6, 0xFFFFFFFFu, 1, 9};
  std::copy(odd, odd + 5, o.careerRiderStats);
  const CareerSkills k = careerSkillsFromOptions(o);
  EXPECT_EQ(k.jumping, 1);
  EXPECT_EQ(k.cornering, 5);
  EXPECT_EQ(k.stability, 5);
  EXPECT_EQ(k.stunt, 1);
}

// Level 1 in every skill is the single-race bike: every derived figure as the rider's levels give it, bit for bit,
// for every rider level and for a computer rider; level 5 changes only the four figures the skills name.
TEST(CareerSkills, LevelOneIsTheSingleRaceBikeAndTheTopLevelMovesOnlyItsOwnFigures) {
  for (bool cpu : {false, true}) {
    for (int level = 1; level <= 5; ++level) {
      SCOPED_TRACE(testing::Message() << "cpu " << cpu << " rider level " << level);
      BikeRig rig(bike_test::flatGround());
      bike_test::RacerSetup setup;
      setup.cpu = cpu;
      setup.riderLevel = level;
      PhysBike* single = rig.addBike(setup);
      PhysBike* career = rig.addBike(setup);
      single->setAttributes();
      giveSkills(career, CareerSkills{1, 1, 1, 1});
      EXPECT_EQ(std::memcmp(&single->attributes, &career->attributes, sizeof(Attributes)), 0);
      static const float kCornering[] = {0.75f, 0.875f, 1.0f, 1.125f, 1.25f};
      EXPECT_EQ(single->attributes.corneringPercent, cpu ? 1.125f : kCornering[level - 1]);
      EXPECT_EQ(single->attributes.preLoadLiftScale, 1.0f);
      EXPECT_EQ(single->attributes.landingTolerance, 1.0f);
      EXPECT_EQ(single->attributes.stuntPlaySpeed, 1.0f);

      giveSkills(career, CareerSkills{5, 5, 5, 5});
      Attributes want = single->attributes;
      want.corneringPercent = single->attributes.corneringPercent * 1.2f;
      want.preLoadLiftScale = want.landingTolerance = want.stuntPlaySpeed = 1.2f;
      EXPECT_EQ(std::memcmp(&want, &career->attributes, sizeof(Attributes)), 0);
    }
  }
}

// ---------------------------------------------------------------- Jumping

struct Flight {
  float takeOffSpeed = 0.0f;
  float apex = 0.0f;      // highest point above the take-off lip, world units
  float distance = 0.0f;  // from the lip to the touchdown, horizontally
  int airborne = 0;       // half-steps without a wheel down
  bool crashed = false;
};

// Throttle from s 22600 on the back straight to `speed` m/s, then coasting with the pre-load held, let go on the
// 20 degree face (the take-off moment); flown to the touchdown.
Flight preLoadJump(int jumping, float speed) {
  LoopWorld w;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 22600);
  giveSkills(bike, CareerSkills{jumping, 1, 1, 1});
  Flight f;
  int k = 0;
  for (; k < 1200 && bike->linearVelocityMag < speed; ++k) w.rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
  EXPECT_GE(bike->linearVelocityMag, speed);
  // Coasting (no take-off speed help without throttle), the pre-load held until the bike is on the face.
  for (; k < 2400 && bike->terrainType != preload2; ++k) w.rig.ride(1, bit(BIKEACTION_PRELOAD), parms());
  EXPECT_EQ(bike->terrainType, static_cast<uint32_t>(preload2));
  for (; k < 2400 && bike->preLoadReportState != 1 && bike->framesInAir < 2; ++k) w.rig.ride(1, 0, parms());
  EXPECT_EQ(bike->preLoadReportState, 1u) << "the pre-load took";
  f.takeOffSpeed = bike->linearVelocityMag;
  const qmVector3d lip = loop_world::pointAt(loop_world::kTakeOff1);
  bool left = false;
  for (; k < 3000; ++k) {
    w.rig.ride(1, 0, parms());
    const bool down = bike->wheelInfo[0].m_isInContact || bike->wheelInfo[1].m_isInContact;
    if (!down) {
      left = true;
      ++f.airborne;
      f.apex = std::fmax(f.apex, lip.y - bike->bikePos.y);
    } else if (left) {
      break;
    }
  }
  f.distance = std::hypot(bike->bikePos.x - lip.x, bike->bikePos.z - lip.z);
  for (int n = 0; n < 60; ++n) w.rig.ride(1, 0, parms());
  f.crashed = bike->crashState != 0 || bike->crashing;
  return f;
}

TEST(CareerSkills, JumpingLiftsThePreLoadedJumpHigherAndFurther) {
  const Flight one = preLoadJump(1, 16.0f), five = preLoadJump(5, 16.0f);
  EXPECT_EQ(one.takeOffSpeed, five.takeOffSpeed) << "the same run to the lip";
  // A fifth more lift: about 14 % higher and 20 % further (3.1 m to 3.6 m up, 13.7 m to 16.4 m out), a tenth of
  // a second longer in the air, and both ridden away from.
  EXPECT_GT(five.apex, 1.08f * one.apex);
  EXPECT_LT(five.apex, 1.25f * one.apex);
  EXPECT_GT(five.distance, 1.1f * one.distance);
  EXPECT_LT(five.distance, 1.3f * one.distance);
  EXPECT_GT(five.airborne, one.airborne);
  EXPECT_FALSE(one.crashed);
  EXPECT_FALSE(five.crashed);
}

// ---------------------------------------------------------------- Cornering

// Full throttle along +z inside the oval to `speed` m/s, then a full left turn with the throttle open for
// `updates` half-steps: the heading turned (degrees) and the distance ridden meanwhile.
struct Turn {
  float degrees = 0.0f, ridden = 0.0f;
  bool crashed = false;
};
Turn leftTurn(int cornering, float speed, int updates) {
  LoopWorld w;
  PhysBike* bike = w.addBike();
  const qmVector3d start(14336, 0, 5800), dir(0, 0, 1);
  bike->setStartPos(start, dir);
  w.rig.ride(1);
  bike->setStartPos(start, dir);
  w.rig.ride(30);
  bike->startRace = 1;
  giveSkills(bike, CareerSkills{1, cornering, 1, 1});
  for (int k = 0; k < 900 && bike->linearVelocityMag < speed; ++k) w.rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
  EXPECT_GE(bike->linearVelocityMag, speed);
  std::array<uint8_t, 10> p = parms(255);
  p[PARM_LEFT] = 255;
  Turn t;
  float heading = std::atan2(bike->forwardDir.x, bike->forwardDir.z);
  for (int k = 0; k < updates; ++k) {
    const qmVector3d before = bike->bikePos;
    w.rig.ride(1, bit(BIKEACTION_ACCEL) | bit(BIKEACTION_LEFT_TURN), p);
    const float now = std::atan2(bike->forwardDir.x, bike->forwardDir.z);
    float d = now - heading;
    if (d > 3.14159265f) d -= 6.2831853f;
    if (d < -3.14159265f) d += 6.2831853f;
    t.degrees += d * 57.2957795f;
    heading = now;
    t.ridden += std::hypot(bike->bikePos.x - before.x, bike->bikePos.z - before.z);
    t.crashed = t.crashed || bike->crashState != 0;
  }
  return t;
}

// A fifth more cornering: the same second of full left turn from 12 m/s turns the bike about 18 % further
// (53 to 63 degrees) over the same distance, and neither crashes.
TEST(CareerSkills, CorneringTurnsTighterAtTheSameSpeed) {
  const Turn one = leftTurn(1, 12.0f, 60), five = leftTurn(5, 12.0f, 60);
  ASSERT_LT(one.degrees, -30.0f) << "a left turn";
  EXPECT_LT(five.degrees, 1.1f * one.degrees);
  EXPECT_GT(five.degrees, 1.25f * one.degrees);
  EXPECT_NEAR(five.ridden, one.ridden, 0.05f * one.ridden) << "at the same speed, so a smaller radius";
  EXPECT_FALSE(one.crashed);
  EXPECT_FALSE(five.crashed);
}

// ---------------------------------------------------------------- Stability

// A bike of rider level `riderLevel` settled on a big flat, lifted `height` world units and thrown level at the
// ground at `speed` m/s; whether it crashed within four seconds, and how.
struct Drop {
  bool crashed = false;
  float down = 0.0f;  // the downward speed the landing met
  uint32_t type = 0;
};
Drop drop(int stability, int riderLevel, float height, float speed) {
  WorldBuilder b(4, 128, 20.0f);
  b.flat(500.0);
  const float c = static_cast<float>(b.worldWidth() * 0.5);
  BikeRig rig(std::move(b));
  gameOptions.gameOptions = 0x7FFFFFFF;
  bike_test::RacerSetup setup;
  setup.riderLevel = riderLevel;
  PhysBike* bike = rig.addBike(setup);
  const qmVector3d dir(0, 0, 1);
  bike->setStartPos(qmVector3d(c, 0, c), dir);
  rig.ride(1);
  bike->setStartPos(qmVector3d(c, 0, c), dir);
  rig.ride(30);
  bike->startRace = 1;
  rig.ride(60);
  giveSkills(bike, CareerSkills{1, 1, stability, 1});
  bike->position.y -= height;
  bike->updatePhysFromModelObject();
  bike->chassis->m_linearVelocity += physpose::toPhys(qmVector3d(0, speed, 0));
  Drop d;
  bool landed = false;
  for (int k = 0; k < 240 && !d.crashed; ++k) {
    if (!landed) d.down = bike->linearVelocity.y;
    rig.ride(1);
    landed = landed || bike->distToGround[0] <= 0.0f || bike->distToGround[1] <= 0.0f;
    d.crashed = bike->crashState != 0;
    d.type = bike->crashType;
  }
  EXPECT_TRUE(landed);
  return d;
}

// The least stable rider (level 1: a landing crashes from 25.9 m/s down) thrown flat at the ground: at career
// Stability 5 it rides out the 26.9 and 28.9 m/s landings that crash it at level 1, but not one of 31.6 m/s, past
// the fifth more it takes.
TEST(CareerSkills, StabilityRidesOutALandingThatCrashesAtLevelOne) {
  const struct {
    float speed;
    bool crashesAtFive;
  } cases[] = {{26.0f, false}, {28.0f, false}, {31.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const Drop one = drop(1, 1, 150.0f, c.speed), five = drop(5, 1, 150.0f, c.speed);
    EXPECT_EQ(one.down, five.down) << "the same landing";
    EXPECT_GT(one.down, 25.93f);
    EXPECT_TRUE(one.crashed);
    EXPECT_EQ(one.type, 0u) << "a ground crash";
    EXPECT_EQ(five.crashed, c.crashesAtFive);
  }
}

}  // namespace
