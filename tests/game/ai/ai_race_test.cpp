// Computer riders racing on the generated worlds (ai_race_rig.h): they leave
// the grid one after another and ride their lines lap after lap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/ai_precalc.h"
#include "game/model/random.h"
#include "rigs/game/ai_race_rig.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tests/game/model/console_capture.h"

namespace {

using ai_test::AiRaceRig;

constexpr const char* kBigJumpWorld = "i07";

TEST(AiRace, ComputerRidersLeaveTheGridAndGainWayTimeAndLapsOnTheIndoorWorld) {
  ConsoleCapture console;
  AiRaceRig race("i04", 2);
  CQmGame::performance = PERFORMANCE_SLOW;
  ASSERT_GT(race.lapLength(), 0.0f);
  constexpr int kPicturesPerSecond = 30;  // two half-steps of 1/60 s
  std::vector<float> windowStart(race.ai.size(), AiRaceRig::kGridWayTime);
  // The finish bound of the whole-race tests (ai_rig_race_test.cpp) on this world: 6 L / v_top + 10 s
  // from the gate, L 62630 and v_top 4169.
  constexpr int kLapsBy = 102;  // the gate at 2 s
  std::vector<int> lapsAtTheBound(race.ai.size(), 0);
  for (int second = 1; second <= 110; ++second) {
    for (int k = 0; k < kPicturesPerSecond; ++k) {
      race.picture();
      race.trackWraps();
    }
    if (second == kLapsBy)
      for (size_t i = 0; i < race.ai.size(); ++i) lapsAtTheBound[i] = race.rig.bikes[i]->curLap;
    if (second % 10 != 0) continue;
    // Every rider gains way time in every 10 s, the first one (gate at 2 s) included.
    for (size_t i = 0; i < race.ai.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "racer " << i << " at " << second << " s");
      const PhysBike& b = *race.rig.bikes[i];
      ASSERT_TRUE(std::isfinite(b.position.x) && std::isfinite(b.position.y) && std::isfinite(b.position.z));
      EXPECT_GE(race.progress(i) - windowStart[i], 1000.0f);
      windowStart[i] = race.progress(i);
    }
  }
  // Three laps (about 30 s each at level 2) within the bound.
  for (size_t i = 0; i < race.ai.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(lapsAtTheBound[i], 3);
    EXPECT_GT(race.ai[i]->processCalls, 0u);
  }
}

// Every rider's position after 30 s of a level-2 race at stride 2.
std::vector<qmVector3d> positionsAfter30s() {
  // Made before the race: the rig counts the heap blocks it leaves behind.
  std::vector<qmVector3d> out(AiRaceRig::kRacers);
  ResetRandom();
  AiRaceRig race("i04", 2);
  CQmGame::performance = PERFORMANCE_SLOW;
  for (int k = 0; k < 30 * 30; ++k) race.picture();
  for (size_t i = 0; i < out.size(); ++i) out[i] = race.rig.bikes[i]->position;
  return out;
}

TEST(AiRace, TwoRunsEndInBitIdenticalPositions) {
  ConsoleCapture console;
  const std::vector<qmVector3d> first = positionsAfter30s();
  const std::vector<qmVector3d> second = positionsAfter30s();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(qmVector3d)), 0);
    EXPECT_GT(first[i].x * first[i].x + first[i].z * first[i].z, 0.0f);
  }
}

// Where each racer is along a track's line picture by picture, with the two
// moments the jump tests look for: leaving the ground and starting a crash.
// A racer the line does not reach (3 m aside at most) is not visited.
class LineWatch {
 public:
  struct Racer {
    size_t i;
    const PhysBike& bike;
    double s;           // along the line, wrapped (cm)
    double lastS;       // the last picture it was on the line, -1 before
    bool tookOff;       // in the air now, not in the picture before, not crashing
    bool startedCrash;  // crashing now, not in the picture before
    // Whether it came past `at` along the line since the last picture (not by wrapping).
    bool crossed(double at) const { return lastS >= 0.0 && lastS < at && s >= at && s - lastS < 1000.0; }
  };

  LineWatch(const tracks::TrackPlan& plan, size_t racers)
      : plan_(plan), lastS_(racers, -1.0), wasCrashing_(racers, 0), wasInAir_(racers, 0) {}

  template <class Visit>
  void look(const AiRaceRig& race, Visit&& visit) {
    for (size_t i = 0; i < lastS_.size(); ++i) {
      const PhysBike& b = *race.rig.bikes[i];
      double s = -1.0, offset = 0.0;
      if (plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) {
        s = plan_.wrap(s);
        visit(Racer{i, b, s, lastS_[i], b.inAir && !wasInAir_[i] && !b.crashing, b.crashing && !wasCrashing_[i]});
        lastS_[i] = s;
      }
      wasCrashing_[i] = b.crashing;
      wasInAir_[i] = b.inAir;
    }
  }

 private:
  const tracks::TrackPlan& plan_;
  std::vector<double> lastS_;
  std::vector<uint8_t> wasCrashing_, wasInAir_;
};

}  // namespace

// The stadium's big jump. Its face curves up from its foot to a steep lip; a rider
// who reaches it on the nitro, or faster than the take-off help starts at (the
// help then takes it up the face at the help's speed), puts the front wheel into
// the foot and crashes there. Racing until every rider has come to the big
// jump's face twice, no rider crashes from 3 m before the face's foot to its lip.
TEST(AiRace, RidersTakeTheStadiumsBigJumpWithoutCrashingAtItsFace) {
  ConsoleCapture console;
  const tracks::TrackKind& kind = *tracks::trackKindOf(kBigJumpWorld);
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  const tracks::JumpPlan* big = nullptr;
  for (const tracks::JumpPlan& j : plan.jumps)
    if (j.aiMarked && j.skill == 4) big = &j;
  ASSERT_NE(big, nullptr);
  ResetRandom();
  AiRaceRig race(kBigJumpWorld, 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  const size_t n = race.ai.size();
  LineWatch watch(plan, n);
  std::vector<int> passes(n, 0);
  int crashes = 0, allPassed = 0;
  for (int k = 0; k < 90 * 30 && allPassed < 2; ++k) {
    race.picture();
    watch.look(race, [&](const LineWatch::Racer& r) {
      if (r.crossed(big->face0)) ++passes[r.i];
      if (r.startedCrash && r.s >= big->face0 - 300.0 && r.s < big->table0) {
        ++crashes;
        ADD_FAILURE() << "racer " << r.i << " crashed " << (r.s - big->face0) / 100.0 << " m past the face's foot at "
                      << race.raceTime() << " s";
      }
    });
    allPassed = *std::min_element(passes.begin(), passes.end());
  }
  EXPECT_EQ(allPassed, 2) << "every rider came to the big jump twice";
  EXPECT_EQ(crashes, 0);
}

// A park's big kicker is shaped for riders who leave its lip at the park's
// racing speed off it: they come down along the knoll's landing, and up to
// 30 % faster still on its slope. Taken with the throttle boosted up its
// face the riders left it at 24-27 m/s, flew 3.4 s and more past the
// landing onto the bottom curve and sank a wheel there at 30 m/s. Its
// kicker line's table tops without the riders' mark are sized for a
// take-off at the park's speed, 23.5 m/s: at full throttle up their faces
// the riders left them faster and the fastest came down past the landing's
// foot. Racing at the top level until every rider has come to the kicker
// twice (the first time off the drop-in, the fastest), the riders leave the
// kicker's lip near the racing speed (their median from 20 % below it to
// 15 % above, where the knoll still lands them along its landing), none
// faster than the landing's slope takes, and the tables' lips within half a
// metre a second of the park's speed (their median; 24.9 m/s at full
// throttle), none faster than it (eased only from 10 m before the face's
// foot, some left at up to 26 m/s and came down at the landing's foot,
// where a wheel sank); none crashes from the kicker's face to its climb out.
TEST(AiRace, RidersLeaveTheParksJumpsWithinTheirLandingsReach) {
  ConsoleCapture console;
  const tracks::TrackKind& kind = *tracks::trackKindOf("f03");
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  constexpr float kRacing = float(tracks::kKickerSpeed) / 100.0f;  // m/s, off the kicker
  constexpr float kParkSpeed = 23.5f;                               // m/s, the tables are sized for
  const tracks::JumpPlan* kicker = nullptr;
  std::vector<const tracks::JumpPlan*> jumps;
  for (const tracks::JumpPlan& j : plan.jumps) {
    if (j.shape == tracks::JumpShape::knoll) kicker = &j;
    if (j.shape == tracks::JumpShape::knoll || (j.shape == tracks::JumpShape::tableTop && !j.aiMarked))
      jumps.push_back(&j);
  }
  ASSERT_NE(kicker, nullptr);
  ASSERT_GE(jumps.size(), 2u) << "the kicker and a table without the mark";
  ResetRandom();
  AiRaceRig race("f03", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  const size_t n = race.ai.size();
  LineWatch watch(plan, n);
  std::vector<int> passes(n, 0);
  std::vector<std::vector<float>> speeds(jumps.size());
  int crashes = 0, allPassed = 0;
  for (int k = 0; k < 120 * 30 && allPassed < 2; ++k) {
    race.picture();
    watch.look(race, [&](const LineWatch::Racer& r) {
      if (r.crossed(kicker->face0)) ++passes[r.i];
      for (size_t j = 0; j < jumps.size(); ++j) {
        const tracks::JumpPlan& jp = *jumps[j];
        if (r.tookOff && r.s >= jp.table0 - 500.0 && r.s < jp.table0 + 500.0)
          speeds[j].push_back(r.bike.linearVelocityMag);
        if (jumps[j] == kicker && r.startedCrash && r.s >= jp.face0 && r.s < jp.end) {
          ++crashes;
          ADD_FAILURE() << "racer " << r.i << " crashed " << (r.s - jp.table0) / 100.0
                        << " m past the kicker's lip at " << race.raceTime() << " s";
        }
      }
    });
    allPassed = *std::min_element(passes.begin(), passes.end());
  }
  EXPECT_EQ(allPassed, 2) << "every rider came to the kicker twice";
  for (size_t j = 0; j < jumps.size(); ++j) {
    SCOPED_TRACE(testing::Message() << "jump " << j << (jumps[j] == kicker ? ", the kicker" : ", a table top"));
    std::vector<float>& v = speeds[j];
    ASSERT_GE(v.size(), n - 1) << "riders flew off the lip";
    std::sort(v.begin(), v.end());
    const float median = v[v.size() / 2], fastest = v.back();
    std::printf("jump %zu: %zu take-offs, median %.1f m/s, fastest %.1f\n", j, v.size(), median, fastest);
    if (jumps[j] == kicker) {
      EXPECT_LE(median, 1.15f * kRacing);
      EXPECT_GE(median, 0.8f * kRacing) << "a crawl off the lip is no mend: the kicker carries stunts";
      EXPECT_LE(fastest, 1.3f * kRacing);
    } else {
      EXPECT_LE(median, kParkSpeed + 0.5f);
      EXPECT_LE(fastest, kParkSpeed) << "faster, a rider comes down at the landing's foot";
    }
  }
  EXPECT_EQ(crashes, 0);
}

// A park's spine lands its riders down its far face when they leave the lip at less than the park's
// speed, 23.5 m/s, at which they reach the far face's foot. Ridden at full throttle as plain track, f02's
// riders left it at 24-25 m/s at the top level, a third to four fifths of them came down past the foot
// onto flat ground, and some sank a wheel there (3 crashes in a race). Racing at the top level until every
// rider has taken the spine twice, their median take-off lies at least 1 m/s under the park's speed, and
// none crashes from its face to 20 m past the far face's foot.
TEST(AiRace, RidersComeDownTheParksSpineAlongItsFarFace) {
  ConsoleCapture console;
  const tracks::TrackPlan& plan = tracks::trackPlan(*tracks::trackKindOf("f02"));
  constexpr float kParkSpeed = 23.5f;  // m/s
  const tracks::JumpPlan* spine = nullptr;
  for (const tracks::JumpPlan& j : plan.jumps)
    if (j.shape == tracks::JumpShape::spine) spine = &j;
  ASSERT_NE(spine, nullptr);
  ResetRandom();
  AiRaceRig race("f02", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  const size_t n = race.ai.size();
  LineWatch watch(plan, n);
  std::vector<uint8_t> tookOff(n, 0);  // take-offs off the spine
  std::vector<float> speeds;
  int crashes = 0;
  for (int k = 0; k < 240 * 30 && speeds.size() < 2 * n; ++k) {
    race.picture();
    watch.look(race, [&](const LineWatch::Racer& r) {
      if (r.tookOff && tookOff[r.i] < 2 && r.s >= spine->table0 - 500.0 && r.s < spine->table0 + 500.0) {
        speeds.push_back(r.bike.linearVelocityMag);
        ++tookOff[r.i];
      }
      if (r.startedCrash && r.s >= spine->face0 && r.s < spine->landing1 + 2000.0) {
        ++crashes;
        ADD_FAILURE() << "racer " << r.i << " crashed " << (r.s - spine->landing1) / 100.0
                      << " m past the far face's foot at " << race.raceTime() << " s";
      }
    });
  }
  ASSERT_EQ(speeds.size(), 2 * n) << "every rider flew off the spine's lip twice";
  std::sort(speeds.begin(), speeds.end());
  const float median = speeds[n];
  std::printf("%zu take-offs off the spine: median %.1f m/s, fastest %.1f\n", 2 * n, median, speeds.back());
  EXPECT_LE(median, kParkSpeed - 1.0f);
  EXPECT_EQ(crashes, 0);
}

// An outdoor world's last jump (o01) lies round a long bend from a straight of nitro ground: from the
// straight the face lies a little off the bike's heading, and a nitro fired there burns on round the bend
// and carries the bike to the face's foot at 35-40 m/s, far over the take-off help's speed, into the face.
// An easiest-level rider at 30 m/s on any of that nitro ground within 110 m of the face's foot, riding
// near its line (up to 1.5 m aside, its heading up to 6 degrees off the line's), holds its nitro. The
// straight look along the heading alone missed the face from some of them, as from where a rider fired
// the nitro that crashed it at the face in a 3-lap race.
TEST(AiRace, NoNitroOnTheNitroGroundRoundABendBeforeAJumpsFace) {
  ConsoleCapture console;
  const tracks::TrackKind& kind = *tracks::trackKindOf("o01");
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  const tracks::JumpPlan* last = nullptr;
  for (const tracks::JumpPlan& j : plan.jumps)
    if (last == nullptr || j.face0 > last->face0) last = &j;
  ASSERT_NE(last, nullptr);
  constexpr float kBefore = 11000.0f;  // units of way time before the face's foot
  constexpr float kStep = 300.0f;
  constexpr float kSpeed = 30.0f;  // m/s
  constexpr int32_t kNitroGround = 121;
  constexpr float kAsides[] = {-150.0f, 0.0f, 150.0f};
  constexpr float kTurns[] = {-0.105f, 0.0f, 0.105f};  // radians off the line's heading
  ResetRandom();
  AiRaceRig race("o01", 1, 1);
  PhysBike& b = *race.rig.bikes[0];
  int onNitro = 0, held = 0;
  std::string firstFired;
  for (float t = static_cast<float>(last->face0) - kBefore; t < static_cast<float>(last->face0); t += kStep) {
    qmVector3d p, d;
    if (!race.splines->getPoint(t, WayPoint, p, d)) continue;
    const float heading = std::atan2(d.x, d.z);
    for (float aside : kAsides)
      for (float turn : kTurns) {
        race.ai[0]->startPos(t, aside);
        b.linearVelocity = qmVector3d(std::sin(heading + turn), 0.0f, std::cos(heading + turn)) * kSpeed;
        b.linearVelocityMag = kSpeed;
        CAIPreCalc pre;
        pre.difficulty = 1;
        pre.setBike(race.rig.ids[0]);
        if (pre.inAir() || pre.terrTypeStorage != kNitroGround) continue;
        ++onNitro;
        if ((pre.preFlags & CAIPreCalc::kFaceInNitroReach) != 0 && (pre.preFlags & CAIPreCalc::kNitroLands) == 0) {
          ++held;
        } else if (firstFired.empty()) {
          firstFired = testing::PrintToString((static_cast<float>(last->face0) - t) / 100.0f) + " m before the face, " +
                       testing::PrintToString(aside / 100.0f) + " m aside, " + testing::PrintToString(turn) +
                       " rad off the line";
        }
      }
  }
  EXPECT_GT(onNitro, 0) << "some of the way lies on nitro ground";
  EXPECT_EQ(held, onNitro) << "the first nitro fired: " << firstFired;
}

// A jump whose landing is short for a fast rider's throw (b05's second: a 30 m table, a 13 m landing
// falling at 19 in 100). No take-off help sets the speed on Baja, and its gentle faces keep it: riders
// reached the foot at 27-28 m/s, a fifth of them came down past the landing's foot onto the flat at some
// 15 m/s, and a front wheel sank into the ground there (3-4 % of the passes crashed). Elsewhere the same
// under the help's speed, off a jump no mark names: f01's fifth (a 27 m table, a 13 m landing, a 30 degree
// face), which riders climbed on the throttle at 24 m/s and left 11 m/s up, flying onto its foot (2 of 24
// passes crashed at seed 33). On the line from 60 m (f01: 30 m, where its fifth's run-up starts past its
// fourth's landing) to 10 m before the face's foot a rider is told off the throttle (the orders' speed 0)
// at every point, or at none: not when slower, not before a landing that holds the throw (b05's first,
// 34 m; f01's second, 35 m), not before f01's fourth (the fifth's shape, but marked: its riders ease off
// on the face on their own and leave its lip low).
TEST(AiRace, RidersEaseOffForAJumpWhoseLandingTheirThrowOvershoots) {
  ConsoleCapture console;
  struct Case {
    const char* kind;
    size_t jump;   // lap order
    float speed;   // m/s
    float before;  // units before the face's foot the points start
    bool told;
  };
  const Case cases[] = {
      {"b05", 1, 28.0f, 6000.0f, true},  {"b05", 1, 24.0f, 6000.0f, false}, {"b05", 0, 28.0f, 6000.0f, false},
      {"f01", 4, 24.5f, 3000.0f, true},  {"f01", 4, 22.0f, 3000.0f, false}, {"f01", 3, 24.5f, 3000.0f, false},
      {"f01", 1, 24.5f, 3000.0f, false},
  };
  const tracks::TrackPlan& park = tracks::trackPlan(*tracks::trackKindOf("f01"));
  ASSERT_GT(park.jumps.size(), 4u);
  ASSERT_TRUE(park.jumps[3].aiMarked && !park.jumps[4].aiMarked);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " jump " + std::to_string(c.jump) + " at " + std::to_string(c.speed));
    const tracks::TrackPlan& plan = tracks::trackPlan(*tracks::trackKindOf(c.kind));
    ASSERT_GT(plan.jumps.size(), c.jump);
    const tracks::JumpPlan& jump = plan.jumps[c.jump];
    ResetRandom();
    AiRaceRig race(c.kind, 1, 1);
    PhysBike& b = *race.rig.bikes[0];
    int told = 0, points = 0;
    for (float before = c.before; before >= 1000.0f; before -= 500.0f) {
      const float t = static_cast<float>(jump.face0) - before;
      qmVector3d p, d;
      if (!race.splines->getPoint(t, WayPoint, p, d)) continue;
      const float heading = std::atan2(d.x, d.z);
      race.ai[0]->startPos(t, 0.0f);
      b.linearVelocity = qmVector3d(std::sin(heading), 0.0f, std::cos(heading)) * c.speed;
      b.linearVelocityMag = c.speed;
      CAIPreCalc pre;
      pre.difficulty = 1;
      pre.setBike(race.rig.ids[0]);
      if (pre.inAir()) continue;
      ++points;
      CAIControlPacket orders;
      race.ai[0]->decisionMaker.createOrders(orders, 1);
      if ((pre.preFlags & CAIPreCalc::kThrowPastLanding) != 0 && orders.speed == 0) ++told;
    }
    EXPECT_GT(points, 3);
    EXPECT_EQ(told, c.told ? points : 0);
  }
}

// o06's fourth jump (a 33 m table, a 13 m landing): a rider over the take-off help's threshold at the
// face's foot climbs the face at the help's 30.6 m/s and comes down past the landing's foot, where a wheel
// sinks (2 of 24 passes crashed at the easiest level, seed 33). Both riders had been told off the throttle
// well before the face, then power-slid some 13 m before its foot, the slide pressing the throttle; told
// off it again as the slide ended, no fall from the remembered speed (0), they held it and rode from
// 26.1 m/s to 27.8 at the foot. Set there at 26.6 m/s (the face rule holds from the first decision), its
// controls led through the same orders (off the throttle, then a slide at 62), riding on at the easiest
// level, a rider lets the throttle go, reaches the foot under the help's threshold and lands without the
// help (30.4 m/s at the foot, the help's, when the throttle stayed).
TEST(AiRace, ARiderToldOffTheThrottleAfterASlideLetsTheThrottleGo) {
  ConsoleCapture console;
  const tracks::TrackPlan& plan = tracks::trackPlan(*tracks::trackKindOf("o06"));
  ASSERT_GT(plan.jumps.size(), 3u);
  const tracks::JumpPlan& jump = plan.jumps[3];
  ASSERT_FALSE(jump.aiMarked);
  ASSERT_LT(jump.landing1 - jump.landing0, 1500.0) << "a short landing";
  constexpr double kBefore = 1300.0;  // units before the face's foot
  constexpr float kSpeed = 26.6f;     // m/s
  ResetRandom();
  AiRaceRig race("o06", 1, 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  while (race.raceTime() < AiRaceRig::kGateTime + 0.2f) race.picture();
  PhysBike& b = *race.rig.bikes[0];
  const float help = (b.attributes.maximumSpeed - b.attributes.jumpSpeedTolerance) / 2.16f;
  ASSERT_LT(kSpeed, help);
  CAIInterface& ai = *race.ai[0];
  const float t = static_cast<float>(jump.face0 - kBefore);
  ai.startPos(t, 0.0f);
  qmVector3d p, d;
  ASSERT_TRUE(race.splines->getPoint(t, WayPoint, p, d));
  const qmVector3d along = d * (1.0f / std::sqrt(d * d));
  b.chassis->m_linearVelocity = Phys::Vector3(along.x, along.y, along.z) * kSpeed;
  b.linearVelocity = along * kSpeed;
  b.linearVelocityMag = kSpeed;
  CAIControlPacket order;
  order.moveVec = along;
  order.aiFlags = kAiCoast;
  ai.bikeControl.UseTheControls(order, race.rig.ids[0], false, 1);  // off the throttle
  order.speed = 62;
  order.aiFlags = kAiPowerSlide;
  ai.bikeControl.UseTheControls(order, race.rig.ids[0], false, 1);
  ASSERT_TRUE(ai.bikeControl.buttonFlags & kAiButtonAccel);
  float foot = 0.0f;
  bool helped = false, crashed = false, landed = false, wasAir = false;
  for (int k = 0; k < 30 * 6 && !landed && !crashed; ++k) {
    race.picture();
    double s = -1.0, offset = 0.0;
    if (!plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) continue;
    s = plan.wrap(s);
    if (s < jump.face0) foot = b.linearVelocityMag;
    helped = helped || b.jumpAssist != 0;
    crashed = b.crashing != 0;
    landed = wasAir && b.inAir == 0 && s > jump.landing0 - 2000.0;
    wasAir = b.inAir != 0;
  }
  std::printf("o06's fourth jump: %.1f m/s at the face's foot (the help from %.1f)\n", foot, help);
  EXPECT_LT(foot, help);
  EXPECT_FALSE(helped) << "the take-off help set the speed on the face";
  EXPECT_TRUE(landed);
  EXPECT_FALSE(crashed);
}

// A grown stadium's hairpins (i02's 12 m 180s and the serpentine between them): riders that reach them
// too fast run wide across the tuff blocks onto the next leg and turn back for the way point they
// missed. Over the first lap, until every rider is 100 m past the last hairpin, no rider goes 10 m back
// along the line (riders that did not brake for the bends went back nine times) and the riders spend
// under a quarter of their riding off the track (some 29 % when they did not brake; 15 % when the
// easiest riders did not power-slide, 22 % now that they slide wide through the 180s as the other
// levels do: eight riders bunched on the first lap).
TEST(AiRace, RidersBrakeForAGrownStadiumsHairpinsAndStayOnTheTrack) {
  ConsoleCapture console;
  const tracks::TrackKind& kind = *tracks::trackKindOf("i02");
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  constexpr double kPastTheHairpins = 44000.0;  // s along line 0, 100 m past the serpentine's end
  ResetRandom();
  AiRaceRig race("i02", 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  const size_t n = race.ai.size();
  std::vector<double> along(n, 0.0), farthest(n, 0.0), lastS(n, -1.0);
  std::vector<int> wentBack(n, 0);
  std::vector<uint8_t> goingBack(n, 0), done(n, 0);
  float riding = 0.0f, offTrack = 0.0f;
  size_t home = 0;
  for (int k = 0; k < 90 * 30 && home < n; ++k) {
    race.picture();
    if (race.raceTime() < AiRaceRig::kGateTime) continue;
    for (size_t i = 0; i < n; ++i) {
      if (done[i]) continue;
      const PhysBike& b = *race.rig.bikes[i];
      double s = -1.0, offset = 0.0;
      if (!plan.line.projectNear(b.position.x, b.position.z, 2000.0, s, offset)) continue;
      s = plan.wrap(s);
      if (lastS[i] >= 0.0) {
        double step = s - lastS[i];
        if (step > plan.length / 2) step -= plan.length;
        if (step < -plan.length / 2) step += plan.length;
        along[i] += step;
      }
      lastS[i] = s;
      if (b.crashing || b.recovering || along[i] >= farthest[i]) {
        farthest[i] = along[i];
        goingBack[i] = 0;
      } else if (!goingBack[i] && farthest[i] - along[i] > 1000.0) {
        goingBack[i] = 1;
        ++wentBack[i];
        ADD_FAILURE() << "racer " << i << " went 10 m back at s " << s / 100.0 << " m, " << race.raceTime() << " s";
      }
      if (!b.crashing && !b.recovering) {
        riding += 1.0f;
        if (b.isOffTrack) offTrack += 1.0f;
      }
      if (farthest[i] > kPastTheHairpins) {
        done[i] = 1;
        ++home;
      }
    }
  }
  EXPECT_EQ(home, n) << "every rider past the hairpins within 90 s";
  ASSERT_GT(riding, 0.0f);
  EXPECT_LT(offTrack / riding, 0.25f);
  std::printf("off the track %.1f %% of the riding\n", 100.0 * offTrack / riding);
}

namespace {

// One rider of `world` at level 3, set on the line `before` units before `jump`'s face, riding over it:
// its pre-load's report as it leaves the ground past the face, its speed at the face's foot, where it
// touches down again against the landing's top (m) and whether it crashed on the way.
struct JumpRide {
  int report = -1;
  double foot = 0.0, down = -1.0e9;
  bool crashed = false;
};
JumpRide rideOverJump(const char* world, const tracks::JumpPlan& jump, double before) {
  const tracks::TrackPlan& plan = tracks::trackPlan(*tracks::trackKindOf(world));
  ResetRandom();
  AiRaceRig race(world, 3, 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  race.ai[0]->startPos(static_cast<float>(jump.face0 - before), 0.0f);
  PhysBike& b = *race.rig.bikes[0];
  JumpRide r;
  bool wasAir = false;
  for (int k = 0; k < 30 * 14 && r.down < -1.0e8 && !r.crashed; ++k) {
    race.picture();
    double s = -1.0, offset = 0.0;
    if (!plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) continue;
    s = plan.wrap(s);
    if (s < jump.face0 && s > jump.face0 - 300.0) r.foot = b.linearVelocityMag;
    r.crashed = b.crashing != 0 && s > jump.face0 - 300.0;
    if (b.inAir != 0 && !wasAir && s > jump.face0 && s < jump.landing1)
      r.report = static_cast<int>(b.preLoadReportState);
    if (b.inAir == 0 && wasAir && r.report >= 0) r.down = (s - jump.landing0) / 100.0;
    wasAir = b.inAir != 0;
  }
  return r;
}

}  // namespace

// A computer rider pre-loads under the take-off help's speed only where the bike's estimate of the
// pre-loaded flight comes down on the jump's landing. Brought to o01's first marked jump from 100 m
// before its face, a rider reaches the face's foot under the help's speed, pre-loads (its report 1 at
// take-off) and comes down on the landing, short of its foot. Brought to a stadium's big jump (i07) from
// as far and as fast, where the estimate carries a pre-loaded flight past the landing's foot (some 65 m
// from the lip against 54), it takes the jump without.
TEST(AiRace, RidersPreLoadOnlyWhereTheFlightComesDownOnTheLanding) {
  ConsoleCapture console;
  const tracks::TrackPlan& outdoor = tracks::trackPlan(*tracks::trackKindOf("o01"));
  const tracks::JumpPlan* marked = nullptr;
  for (const tracks::JumpPlan& j : outdoor.jumps)
    if (j.aiMarked && (marked == nullptr || j.face0 < marked->face0)) marked = &j;
  ASSERT_NE(marked, nullptr);
  constexpr double kBefore = 10000.0;
  constexpr float kHelpSpeed = (68.0f - 8.0f) / 2.16f;  // m/s: the take-off help's threshold for these bikes
  const JumpRide own = rideOverJump("o01", *marked, kBefore);
  EXPECT_LT(own.foot, kHelpSpeed);
  EXPECT_EQ(own.report, 1) << "the rider pre-loaded";
  EXPECT_FALSE(own.crashed);
  EXPECT_GT(own.down, 0.0) << "on the landing";
  EXPECT_LT(own.down, (marked->landing1 - marked->landing0) / 100.0) << "short of its foot";

  const tracks::TrackPlan& stadium = tracks::trackPlan(*tracks::trackKindOf(kBigJumpWorld));
  const tracks::JumpPlan* big = nullptr;
  for (const tracks::JumpPlan& j : stadium.jumps)
    if (j.aiMarked && j.skill == 4) big = &j;
  ASSERT_NE(big, nullptr);
  const JumpRide held = rideOverJump(kBigJumpWorld, *big, kBefore);
  std::printf("o01: foot %.1f m/s, down %.1f m past the landing's top; i07: foot %.1f m/s, report %d\n", own.foot,
              own.down, held.foot, held.report);
  EXPECT_LT(held.foot, kHelpSpeed);
  EXPECT_NE(held.report, 1) << "the rider held its pre-load";
  EXPECT_FALSE(held.crashed);
}
