// Whole races of eight computer riders on the AI race rig: the oval at each
// level and at the slowest stride, each kind's first world at level 2 and two grown worlds.
// Each race checks the finish bound (6 L / v_top + 10 s from the gate, L the
// way-point line's lap and v_top a computer bike's settled top speed on the
// grid's surface), steady progress, finite positions, one packet at most per
// decision, no two riders riding into each other for long, and that every
// stunt pick keeps the need table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "game/ai/ai_stunt_dm.h"
#include "game/model/random.h"
#include "rigs/game/ai_race_rig.h"
#include "tests/game/model/console_capture.h"

namespace {

using ai_test::AiRaceRig;

constexpr int kLaps = 3;
constexpr int kPicturesPerSecond = 30;
constexpr float kPicture = 1.0f / kPicturesPerSecond;
constexpr size_t kStuntModule = 2;  // load index

float topSpeedOn(uint8_t surface, TrackType type) {
  static std::map<std::pair<uint8_t, TrackType>, float> known;
  auto it = known.find({surface, type});
  if (it == known.end()) it = known.emplace(std::make_pair(surface, type), ai_test::settledTopSpeed(surface, type)).first;
  return it->second;
}

struct Pick {
  stuntName stunt;
  int32_t ticks, margin;
  bool performed;
};

// Watches every decision of a race.
class RaceWatch : public IAIDecisionObserver {
 public:
  explicit RaceWatch(AiRaceRig& race) : race_(race), picksSeen_(race.ai.size(), 0) { aiDecisionObserver = this; }
  ~RaceWatch() override { aiDecisionObserver = nullptr; }
  void onDecision(const AIDecisionRecord& d) override {
    ++decisions;
    if (d.packetsSent > 1) ++overfull;
    for (size_t i = 0; i < race_.ai.size(); ++i) {
      if (race_.rig.ids[i] != d.bikeID) continue;
      auto* m = dynamic_cast<CAIStuntDM*>(race_.ai[i]->decisionMaker.decisionModules[kStuntModule]);
      if (m == nullptr || m->picks == picksSeen_[i]) return;
      picksSeen_[i] = m->picks;
      picks.push_back({m->airType, m->pickTicks, m->pickMargin, m->pickPerformed});
    }
  }

  int decisions = 0, overfull = 0;
  std::vector<Pick> picks;

 private:
  AiRaceRig& race_;
  std::vector<uint32_t> picksSeen_;
};

struct RaceSetup {
  const char* world;  // a kind's code, or AiRaceRig::kOval
  int level;
  int32_t performance;
  bool stunts;  // the world has AI-marked jumps: picks must come
  float offTrack = 1.0f;  // the most of the riders' riding (not crashing) spent off the track
};

void race(const RaceSetup& c) {
  ConsoleCapture console;
  ResetRandom();
  const bool oval = std::strcmp(c.world, AiRaceRig::kOval) == 0;
  const tracks::TrackKind* kind = oval ? nullptr : tracks::trackKindOf(c.world);
  const TrackType type = oval ? TRACKTYPE_OUTDOOR : kind->type;
  const uint8_t surface = oval ? uint8_t(loam) : kind->startSurface;
  const float vTop = topSpeedOn(surface, type);
  ASSERT_GT(vTop, 1000.0f);
  AiRaceRig race(oval ? ovalBuilder() : ai_test::generatedWorld(*kind), type,
                 oval ? AiRaceRig::kOvalTiles : kind->tilesASide, c.level);
  CQmGame::performance = c.performance;
  RaceWatch watch(race);
  const float L = race.lapLength();
  ASSERT_GT(L, 0.0f);
  const float bound = 6.0f * L / vTop + 10.0f;

  const size_t n = race.ai.size();
  std::vector<float> finish(n, -1.0f), windowStart(n, AiRaceRig::kGridWayTime);
  std::map<std::pair<size_t, size_t>, float> close;
  float riding = 0.0f, offTrack = 0.0f;
  float windowEnd = AiRaceRig::kGateTime + 10.0f;
  bool everyoneHome = false;
  while (!everyoneHome && race.raceTime() < AiRaceRig::kGateTime + bound + 5.0f) {
    race.picture();
    race.trackWraps();
    const float t = race.raceTime();
    everyoneHome = true;
    for (size_t i = 0; i < n; ++i) {
      const PhysBike& b = *race.rig.bikes[i];
      ASSERT_TRUE(std::isfinite(b.position.x) && std::isfinite(b.position.y) && std::isfinite(b.position.z))
          << "racer " << i << " at " << t << " s";
      if (finish[i] < 0.0f && b.curLap >= kLaps) finish[i] = t - AiRaceRig::kGateTime;
      if (finish[i] < 0.0f) everyoneHome = false;
      if (finish[i] < 0.0f && t > AiRaceRig::kGateTime && !b.crashing && !b.recovering) {
        riding += 1.0f;
        if (b.isOffTrack) offTrack += 1.0f;
      }
    }
    if (t >= windowEnd) {
      for (size_t i = 0; i < n; ++i) {
        if (finish[i] >= 0.0f) continue;
        EXPECT_GE(race.progress(i) - windowStart[i], 1000.0f) << "racer " << i << " in the 10 s up to " << t << " s";
        windowStart[i] = race.progress(i);
      }
      windowEnd += 10.0f;
    }
    if (t < AiRaceRig::kGateTime + 5.0f) continue;
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = i + 1; j < n; ++j) {
        const PhysBike& a = *race.rig.bikes[i];
        const PhysBike& b = *race.rig.bikes[j];
        const bool riding = a.crashing == 0 && a.recovering == 0 && b.crashing == 0 && b.recovering == 0;
        const qmVector3d d = a.position - b.position;
        float& together = close[{i, j}];
        together = riding && std::sqrt(d * d) < 150.0f ? together + kPicture : 0.0f;
        EXPECT_LE(together, 2.0f) << "racers " << i << " and " << j << " at " << t << " s";
        if (together > 2.0f) together = -1000.0f;  // one failure per meeting
      }
    }
  }

  float slowest = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "racer " << i);
    EXPECT_GE(finish[i], 0.0f) << "no third lap within " << bound << " s";
    EXPECT_LE(finish[i], bound);
    slowest = std::max(slowest, finish[i]);
  }
  ASSERT_GT(riding, 0.0f);
  EXPECT_LE(offTrack / riding, c.offTrack) << "of the riding off the track";
  EXPECT_GT(watch.decisions, 0);
  EXPECT_EQ(watch.overfull, 0) << "decisions that sent more than one packet";
  int performed = 0;
  for (const Pick& p : watch.picks) {
    SCOPED_TRACE(testing::Message() << "stunt " << p.stunt << " at " << p.ticks << " ticks, margin " << p.margin);
    EXPECT_EQ(stuntNeed(p.stunt, p.margin, p.ticks).performed, p.performed);
    if (p.stunt == STUNT_1H_SUPERMAN) {
      EXPECT_FALSE(p.performed);
    }
    performed += p.performed ? 1 : 0;
  }
  if (c.stunts) {
    EXPECT_GT(watch.picks.size(), 0u);
  }
  std::printf(
      "%s level %d stride %d: L %.0f, v_top %.0f, bound %.1f s, slowest %.1f s, stunt picks %zu (%d performed), %.1f %% "
      "off the track\n",
      c.world, c.level, AiRaceRig::strideOf(c.performance), L, vTop, bound, slowest, watch.picks.size(), performed,
      100.0 * offTrack / riding);
}

TEST(AiRigRace, OvalLevel1) { race({AiRaceRig::kOval, 1, PERFORMANCE_VERY_FAST, false}); }
TEST(AiRigRace, OvalLevel2) { race({AiRaceRig::kOval, 2, PERFORMANCE_VERY_FAST, false}); }
TEST(AiRigRace, OvalLevel3) { race({AiRaceRig::kOval, 3, PERFORMANCE_VERY_FAST, false}); }
TEST(AiRigRace, OvalLevel2AtTheSlowestStride) { race({AiRaceRig::kOval, 2, PERFORMANCE_VERY_SLOW, false}); }
TEST(AiRigRace, Baja) { race({"b01", 2, PERFORMANCE_VERY_FAST, true}); }
TEST(AiRigRace, Indoor) { race({"i04", 2, PERFORMANCE_VERY_FAST, true}); }
TEST(AiRigRace, Outdoor) { race({"o01", 2, PERFORMANCE_VERY_FAST, true}); }
TEST(AiRigRace, Freestyle) { race({"f01", 2, PERFORMANCE_VERY_FAST, true}); }
// Grown worlds where riders side by side on the grid (i03), or picking
// themselves up together after a crash (f03), once braked for each other
// every other picture and were left behind for the rest of the race. On i03
// the riders keep to the track for all but 6.2 % of their riding (6.7 % when
// their lines ran 1.5 m left of the centre and their swings about them took
// them off the left edge three times as often as off the right). The stunts'
// timing moves the share: 5.5 % while a rider behind its chase target
// stunted at the middle level's margin, 6.05 % with its own level's (22
// ticks on a stadium).
TEST(AiRigRace, GrownStadiumLevel1) { race({"i03", 1, PERFORMANCE_VERY_FAST, true, 0.062f}); }
TEST(AiRigRace, GrownFreestyleLevel2) { race({"f03", 2, PERFORMANCE_VERY_FAST, true}); }

// Every rider's position after 20 s of a level-2 oval race.
std::vector<qmVector3d> ovalPositionsAfter20s() {
  std::vector<qmVector3d> out(AiRaceRig::kRacers);
  ResetRandom();
  AiRaceRig race(ovalBuilder(), TRACKTYPE_OUTDOOR, AiRaceRig::kOvalTiles, 2);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  for (int k = 0; k < 20 * kPicturesPerSecond; ++k) race.picture();
  for (size_t i = 0; i < out.size(); ++i) out[i] = race.rig.bikes[i]->position;
  return out;
}

TEST(AiRigRace, TwoOvalRunsEndInBitIdenticalPositions) {
  ConsoleCapture console;
  const std::vector<qmVector3d> first = ovalPositionsAfter20s();
  const std::vector<qmVector3d> second = ovalPositionsAfter20s();
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(qmVector3d)), 0);
  }
}

}  // namespace
