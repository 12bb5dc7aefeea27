// The AI race rig with its racers' views (ai_race_views.h): the stunts the
// computer riders decide on are played by the rider views and scored by the
// racers' statistics when the jump is landed, as in a race of the game;
// without the views no stunt is scored at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/model/random.h"
#include "game/records/race_stats.h"
#include "rigs/game/ai_race_rig.h"
#include "rigs/game/ai_race_views.h"
#include "tests/game/model/console_capture.h"

namespace {

using ai_test::AiRaceRig;
using ai_test::AiRaceViews;

struct Scored {
  int stunts = 0, points = 0;
};

// 40 s of a race on i04 at the AI's top level: every rider over its big jump at least once.
Scored raceOnI04(bool views) {
  Scored out;
  ConsoleCapture console;
  ResetRandom();
  AiRaceRig race("i04", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  std::unique_ptr<AiRaceViews> shown = views ? std::make_unique<AiRaceViews>(race) : nullptr;
  while (race.raceTime() < 40.0f) {
    race.decide();
    race.stepModel();
    if (shown) shown->update();
    race.advance();
  }
  for (const PhysBike* b : race.rig.bikes) {
    EXPECT_GE(b->bikeStats.stuntScore, 0);
    out.stunts += b->bikeStats.numStuntsPerformed;
    out.points += b->bikeStats.stuntScore;
  }
  return out;
}

TEST(AiRaceViews, TheRiderViewsPlayTheStuntsAndTheStatisticsScoreThoseLanded) {
  AiRaceViews::prepare();  // before the rig's heap guard
  const Scored with = raceOnI04(true), without = raceOnI04(false);
  EXPECT_GT(with.stunts, 0);
  EXPECT_GT(with.points, 0);
  EXPECT_EQ(without.stunts, 0);
  EXPECT_EQ(without.points, 0);
}

// The easiest riders power-slide into a marked jump's face as the others do, and the slide's exit boost
// up the face gives them the air to land a stunt off it. Over the first 35 s of a race on b01 at the AI's
// lowest level (both marked jumps once), every rider scores: 5 of 8 did when the easiest riders never
// slid and flew some 0.9 s off those faces, too short for any stunt at their margin.
TEST(AiRaceViews, AtTheEasiestLevelEveryRiderLandsAStuntOnTheFirstLap) {
  AiRaceViews::prepare();  // before the rig's heap guard
  ConsoleCapture console;
  ResetRandom();
  AiRaceRig race("b01", 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  AiRaceViews shown(race);
  while (race.raceTime() < 35.0f) {
    race.decide();
    race.stepModel();
    shown.update();
    race.advance();
  }
  for (size_t i = 0; i < race.rig.bikes.size(); ++i)
    EXPECT_GT(race.rig.bikes[i]->bikeStats.stuntScore, 0) << "racer " << i;
}

// o05's small marked jump (skill 2) gives its riders 0.9-1.0 s of air, 55-62 ticks once the bike is high
// enough for the stunt tree to be walked. With the easiest level's margin at 28 ticks no stunt fitted there
// (o05 landed 0.6 stunts a rider-lap at that level), and a stunt fed below the tree's height named nothing.
// At the AI's lowest level, until every rider has flown off it once (some 45 s of race), riders land stunts
// off it.
TEST(AiRaceViews, AtTheEasiestLevelRidersLandStuntsOffASmallMarkedJump) {
  AiRaceViews::prepare();  // before the rig's heap guard
  ConsoleCapture console;
  const tracks::TrackPlan& plan = tracks::trackPlan(*tracks::trackKindOf("o05"));
  const tracks::JumpPlan* small = nullptr;
  for (const tracks::JumpPlan& j : plan.jumps)
    if (j.aiMarked && j.skill == 2) small = &j;
  ASSERT_NE(small, nullptr);
  ResetRandom();
  AiRaceRig race("o05", 1);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  AiRaceViews shown(race);
  const size_t n = race.ai.size();
  // Each rider's landed stunts as it reached the face's foot, -1 before; whether it has passed the landing's end.
  std::vector<int> atFoot(n, -1);
  std::vector<uint8_t> past(n, 0);
  std::vector<double> lastS(n, -1.0);
  int landedOff = 0, passed = 0;
  for (int k = 0; k < 90 * 30 && passed < int(n); ++k) {
    race.decide();
    race.stepModel();
    shown.update();
    race.advance();
    for (size_t i = 0; i < n; ++i) {
      const PhysBike& b = *race.rig.bikes[i];
      double s = -1.0, offset = 0.0;
      if (past[i] || !plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) continue;
      s = plan.wrap(s);
      if (atFoot[i] < 0 && lastS[i] >= 0.0 && lastS[i] < small->face0 && s >= small->face0 && s - lastS[i] < 1000.0)
        atFoot[i] = b.bikeStats.numStuntsPerformed;
      if (atFoot[i] >= 0 && s >= small->landing1 + 500.0 && s - lastS[i] < 1000.0) {
        past[i] = 1;
        ++passed;
        if (b.bikeStats.numStuntsPerformed > atFoot[i]) ++landedOff;
      }
      lastS[i] = s;
    }
  }
  EXPECT_EQ(passed, int(n)) << "every rider flew off the small marked jump";
  EXPECT_GE(landedOff, 2) << landedOff << " of " << n << " riders landed a stunt off it";
}

// f01's big kicker keeps a rider up 2-3.5 s: off it the computer riders chain
// stunts, each played by the rider view before the next is asked for, and the
// statistics score them together when the jump is landed. 45 s of race at the
// AI's top level: every rider over the kicker once and on through the kicker
// line's marked jumps. A top-level rider chains only where three of the
// quickest stunts fit its air, else it takes one big stunt, so on the
// kicker's landing knoll (its air some 2.4 s at racing speed) only the
// longest flights chain.
TEST(AiRaceViews, OffTheBigKickerTheRidersChainStuntsAndLandThem) {
  AiRaceViews::prepare();
  ConsoleCapture console;
  ResetRandom();
  AiRaceRig race("f01", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  AiRaceViews shown(race);
  while (race.raceTime() < 45.0f) {
    race.decide();
    race.stepModel();
    shown.update();
    race.advance();
  }
  int scored = 0, chained = 0;
  for (const PhysBike* b : race.rig.bikes) {
    if (b->bikeStats.numStuntsPerformed > 0) ++scored;
    if (b->bikeStats.biggestStuntCombo >= 2) ++chained;
  }
  EXPECT_GE(scored, 6);
  EXPECT_GE(chained, 1);
}

// What happened at a world's jumps, the rider views playing the stunts and
// the statistics scoring them (a landed stunt's points earn nitros) (its big jump alone, the AI-marked one of
// skill 4, with `bigOnly`) while every rider came to it `passes` times, or
// 150 s went by: the crashes from 3 m before a face's foot to its lip, those
// from the lip to 5 m past the landing's end, and the riders who reached a
// face's foot under a nitro boost.
struct JumpWatch {
  int passesOfEach = 0;
  std::vector<std::string> faceCrashes, landingCrashes, nitroAtFoot;
};

JumpWatch rideTheJumps(const char* world, int level, bool bigOnly, int passes) {
  ConsoleCapture console;
  const tracks::TrackKind& kind = *tracks::trackKindOf(world);
  const tracks::TrackPlan& plan = tracks::trackPlan(kind);
  std::vector<const tracks::JumpPlan*> jumps;
  for (const tracks::JumpPlan& j : plan.jumps)
    if (!bigOnly || (j.aiMarked && j.skill == 4)) jumps.push_back(&j);
  JumpWatch w;
  if (jumps.empty()) return w;
  ResetRandom();
  AiRaceRig race(world, level);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  AiRaceViews shown(race);
  const size_t n = race.ai.size();
  std::vector<double> lastS(n, -1.0);
  std::vector<int> came(n, 0);
  std::vector<uint8_t> wasCrashing(n, 0);
  const auto where = [&](size_t i, const char* what, double s, const tracks::JumpPlan& j) {
    return "racer " + std::to_string(i) + " " + what + " " + std::to_string((s - j.face0) / 100.0) +
           " m past the face's foot at " + std::to_string(race.raceTime()) + " s";
  };
  for (int k = 0; k < 150 * 30 && w.passesOfEach < passes; ++k) {
    race.decide();
    race.stepModel();
    shown.update();
    race.advance();
    w.passesOfEach = passes;
    for (size_t i = 0; i < n; ++i) {
      const PhysBike& b = *race.rig.bikes[i];
      double s = -1.0, offset = 0.0;
      if (plan.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset)) {
        s = plan.wrap(s);
        for (const tracks::JumpPlan* j : jumps) {
          if (lastS[i] >= 0.0 && lastS[i] < j->face0 && s >= j->face0 && s - lastS[i] < 1000.0) {
            ++came[i];
            if (b.nitroState != NO_NITRO) w.nitroAtFoot.push_back(where(i, "on the nitro", s, *j));
          }
          if (b.crashing && !wasCrashing[i]) {
            if (s >= j->face0 - 300.0 && s < j->table0) w.faceCrashes.push_back(where(i, "crashed", s, *j));
            if (s >= j->table0 && s < j->landing1 + 500.0) w.landingCrashes.push_back(where(i, "crashed", s, *j));
          }
        }
        lastS[i] = s;
      }
      wasCrashing[i] = b.crashing;
      w.passesOfEach = std::min(w.passesOfEach, came[i] / int(jumps.size()));
    }
  }
  return w;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

// The nitros a rider's stunts earn are fired on the nitro stretches, some of
// which run up to a jump's face: a nitro fired within its reach of a face
// (its push and its brake back to top speed) still boosts the bike as it
// reaches the foot, at 40-46 m/s, where the front wheel digs into the face.
// Racing a stadium where riders did so until every rider has come to every
// jump three times, no rider reaches a face's foot under a boost, nor crashes
// from 3 m before it to its lip.
TEST(AiRaceViews, NoRiderReachesAJumpsFaceUnderANitroBoost) {
  AiRaceViews::prepare();  // before the rig's heap guard
  const JumpWatch w = rideTheJumps("i05", 3, false, 3);
  EXPECT_EQ(w.passesOfEach, 3) << "every rider came to every jump three times";
  EXPECT_TRUE(w.nitroAtFoot.empty()) << listed(w.nitroAtFoot);
  EXPECT_TRUE(w.faceCrashes.empty()) << listed(w.faceCrashes);
}

// A pre-load that the take-off help does not guide onto the landing (the
// bike under the help's threshold) lifts the bike 12-14 m/s up off the big
// jump's lip in place of 8-10: two seconds of air in place of one and a half,
// and a fall onto the landing's gentle slope at 16-18 m/s that sinks the
// front wheel into the ground a few updates after touchdown. Racing until
// every rider has come to the big jump three times, no rider crashes from its lip
// to 5 m past its landing's end.
TEST(AiRaceViews, RidersLandTheStadiumsBigJumpWithoutCrashing) {
  AiRaceViews::prepare();  // before the rig's heap guard
  const JumpWatch w = rideTheJumps("i04", 3, true, 3);
  EXPECT_EQ(w.passesOfEach, 3) << "every rider came to the big jump three times";
  EXPECT_TRUE(w.landingCrashes.empty()) << listed(w.landingCrashes);
}

}  // namespace
