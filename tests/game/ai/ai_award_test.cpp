// Every award of every track kind's bonus block, won by computer riders
// choosing for themselves in a race on a world that offers it. The race is
// the AI race rig's (eight computer riders, headless, virtual time, the
// shared generator reset), with each racer's bike and rider views built over
// the common master's models and motions as the race builds them: the rider
// view is what records a stunt in the racer's statistics and crashes a stunt
// landed too early, so stunts count as in a player's race. Each racer's own
// CTrackBonus judges the kind's award set, read from the bonus block qmbuild
// writes into the world, after every picture.
//
// The riders pick and perform their stunts themselves (the stunt module),
// and fire their nitros and pre-load themselves where the bike's estimate of
// the flight that gives still comes down on the jump's landing
// (CAIPreCalc::kNitroLands, kPreLoadLands): the outdoor's 2.5 s comes off
// such a take-off. Where a rule holds a computer rider back from a move a
// player makes, the racers make it as a player does, and only there:
// - the nitro and the pre-load on the stadium worlds, whose Backflip asks for
//   long air (its pick more than 128 ticks before touchdown, 126 at level 2: a
//   flight of some 2.3 s). A stadium's big jump meets its riders at 23-25 m/s:
//   a nitro fired onto it pushes on up its face (27.5 m/s or more at the
//   face's foot, where the front wheel goes into it), and the bike's estimate
//   of a pre-loaded flight comes down 62-74 m from the lip, past the landing's
//   foot (54 m), so the riders' own rules (kNitroLands, kPreLoadLands) hold
//   both back there, and their flights off it last 2.3 s at the most (1.27 s
//   the median; track_races, seeds 0, 11 and 33, every stadium world and
//   level). The holding back is sound, and no landing the stadium has room for
//   lifts it. The real pre-loaded flight is shorter than the estimate (the
//   ground takes some of the push) and lands on the landing, 36-43 m out at
//   the median, but one long enough for the Backflip comes down at 15 m/s or
//   more into the ground, where the bike sinks a wheel (sunkIntoTheGround)
//   about every other time: let pre-load there at level 3, the riders crashed
//   24 times in nine races (every stadium world), 22 of the 55 touchdowns at
//   15 m/s or more and none of the 136 under 14; of their flights of 2.3 s and
//   more, 20 of 37. Tried, the riders pre-loading there: a landing whose foot
//   lies 65-70 m out (the straights' layouts move and the hand-laid stadium
//   loses its pit; 12-17 % of the big jump's passes crashed on four of six
//   worlds; with the riders' own rule, which then approves the slower of them,
//   the flights still last 2.4 s at the most, and one race crashed four
//   times); the rider squaring the bike to the slope as onto a steep landing
//   (28 crashes in the nine races at level 3); a 6 m pit under a landing of 27
//   in 100, the floor raised for it (the flight only falls the deeper: 38);
//   the take-off help taking the big jump from 20 m/s (its flights last 2.0 s
//   at the most, and the help's speed puts the front wheel into the face: 33).
//   So the racers fire them as a player does (playerControls). Let fire their
//   nitro onto a stadium's big jump, the riders meet its face at up to 46 m/s
//   and crash there in 12-21 % of its passes (1.6-3.5 crashes a race against
//   0.0-0.1, track_races on i02-i09);
// - the stadium's three stunts in one jump, in races of their own: a
//   level-3 rider plans a chain of the quickest stunts only where three fit
//   (chainLinks: some 3.3 s of air with its margin), and the other levels
//   pick one stunt at a time; none chains three on any stadium world at any
//   level (two at most), so ChainScript presses them. The rider view sets
//   the cost, not the plan: it starts a stunt only from a pose that is
//   neither a stunt's nor a blend's, so a link that ends in the air blends
//   back to riding (five pictures) and the next blends in over five more,
//   its motion then at its fourth frame; a stunt asked for before the one
//   shown has ended only holds that one at its last frame. Links of the
//   quickest (50-frame) stunts so run 34 pictures from one motion's end to
//   the next's, the last needs 22 to pass its middle, and the first, from
//   the pick (the stick's entry, a node the tree gives after its hold, the
//   blend in, the motion), 34 at these races' stride (the AI decides every
//   other picture; 31 deciding every picture): three take 90 pictures of
//   air after the first pick, which comes the picture after the lip at the
//   earliest (the bike controller walks the stunt tree only from 0.75 m
//   up). Measured at level 3 on the nine stadium worlds, 150 s each, the
//   stunts the riders' own: the big jump's longest flights last 70-89
//   pictures, once 99 (i06, the pick seeing 194 ticks to landing, 196 real:
//   room for three, but its rider led the race, and the catch-up rule had
//   it deciding at level 2 then, which plans no chain); deciding every
//   picture, nine whole races, 86 at most. With a chain margin of 8 ticks
//   in place of the level's 18 (chainLinks counts the 180 ticks of three
//   exactly), and the first link's stunt taken off the stunt tree at once
//   (a press off the path one decision after its node, where the tree's
//   hold takes two more), no rider chained three in this test's races
//   either (the nine stadium worlds at levels 3, 2 and 1, the longest
//   flights of each level 3.45-3.75 s). ChainScript's presses skip the
//   stick's entry and start the third as late as its middle still passes
//   0.1 s before touchdown.
//
// For each kind, the worlds that offer its awards are raced in turn at the
// AI's levels 3, 2 and 1 until every award but the pressed ones has been won
// by some rider, each race ending as soon as the awards it rides for are
// won; then the pressed awards, at levels 3 and 2. The test prints, per award, where
// it was first won, and for an award no world gave, the best value reached.
// Every award must be won.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/base/heap.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/bike/rider_model.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model_object.h"
#include "game/model/random.h"
#include "game/model/resource_storage.h"
#include "game/records/race_stats.h"
#include "game/records/stunt_motions.h"
#include "game/records/stunt_table.h"
#include "game/records/track_bonus.h"
#include "game/render/racer_views.h"
#include "game/render/rider_states.h"
#include "rigs/game/ai_race_rig.h"
#include "rigs/game/ai_race_views.h"
#include "tests/game/model/console_capture.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/records/bonus_block_writer.h"

namespace {

using ai_test::AiRaceRig;

constexpr int kLaps = 3;

// The common master file, built once (the views' models and motions).
const std::vector<uint64_t>& commonMaster() { return ai_test::AiRaceViews::commonMaster(); }

// What each award's statistic reached: the best over the riders.
struct Reached {
  float air = 0.0f, fastestLap = 1.0e8f, fastestRace = 1.0e8f;
  int32_t combo = 0, stunts = 0, score = 0;
  bool holeShot = false;
  std::vector<int32_t> stuntCounts = std::vector<int32_t>(STUNT_NUM_STUNTS, 0);
  void add(const CStats& s) {
    air = std::max(air, s.biggestAirTime);
    fastestLap = std::min(fastestLap, s.fastestLapTime);
    if (s.raceCompleted != 0) fastestRace = std::min(fastestRace, s.raceTime);
    combo = std::max(combo, s.biggestStuntCombo);
    stunts = std::max(stunts, s.numStuntsPerformed);
    score = std::max(score, s.stuntScore);
    holeShot = holeShot || s.holeShot == 1;
    for (int k = 0; k < STUNT_NUM_STUNTS; ++k) stuntCounts[size_t(k)] += s.stuntsPerformed[k];
  }
  std::string of(const qmbuild::TrackAward& a) const {
    char text[64];
    switch (a.type) {
      case STAT_HOLE_SHOT:
        return holeShot ? "taken" : "not taken";
      case STAT_FASTEST_LAP:
        std::snprintf(text, sizeof text, "fastest lap %.1f s", double(fastestLap));
        break;
      case STAT_FASTEST_RACE:
        std::snprintf(text, sizeof text, "fastest race %.1f s", double(fastestRace));
        break;
      case STAT_BIGGEST_AIR:
        std::snprintf(text, sizeof text, "biggest air %.2f s", double(air));
        break;
      case STUNT_SPECIFIC:
        std::snprintf(text, sizeof text, "landed %d times", stuntCounts[size_t(int(a.value))]);
        break;
      case STUNT_NUMBER:
        std::snprintf(text, sizeof text, "%d stunts", stunts);
        break;
      case STUNT_COMBO:
        std::snprintf(text, sizeof text, "%d in one jump", combo);
        break;
      case STUNT_SCORE:
        std::snprintf(text, sizeof text, "%d points", score);
        break;
      default:
        return "?";
    }
    return text;
  }
};

// Where the racers fire their nitros and pre-loads as a player does: the stadium, whose Backflip and three
// stunts in one jump ask for flights the riders' own rules rightly hold back from there (a flight long enough
// for a Backflip comes down too hard for the bike about every other time: the file's head).
bool pressesFor(TrackType type) { return type == TRACKTYPE_INDOOR; }

// The awards won with the stunts pressed: three stunts in one jump (ChainScript).
constexpr uint32_t kPressedAwards = 1u << STUNT_COMBO;

// A computer rider's bike as its award judge sees it: the bike's statistics,
// and flags of its own (the game judges only players' bikes, whose award
// flags the heads-up display and the sounds take up).
class Judged : public IRacerBike {
 public:
  explicit Judged(PhysBike& bike) : bike_(&bike) {}
  const qmVector3d& racerPosition() const override { return bike_->racerPosition(); }
  uint32_t& racerFlags() override { return flags_; }
  bool racerIsCPU() const override { return false; }
  int32_t& racerNitrosAvailable() override { return bike_->racerNitrosAvailable(); }
  uint32_t racerCurrentCheckPoint() const override { return bike_->racerCurrentCheckPoint(); }
  float racerCurWayTime() const override { return bike_->racerCurWayTime(); }
  float racerStuntAdvantageScale() const override { return bike_->racerStuntAdvantageScale(); }
  float getDistToGround() override { return bike_->getDistToGround(); }
  CStats& racerStats() override { return bike_->racerStats(); }

 private:
  PhysBike* bike_;
  uint32_t flags_ = 0;
};

// Three stunts in one jump, pressed: a computer rider never chains them (see
// the file's head), so in the races that try for that award alone a racer
// whose flight's throw at take-off is kChainThrow or more presses that
// flight's stunts itself (its computer rider's own stunt presses go unheard,
// as a player's bike has none), its other flights' stunts being its
// computer rider's own (they earn it the nitros the long flights need), and
// chains the quickest stunt that can land: one after another, each started only while the throw then still
// says it passes its middle 0.1 s before touchdown, the third held down to
// the landing. A stunt that ends in the air blends back to riding over five
// pictures, and the next one blends in over five more while its motion moves
// only a sixtieth of a second a picture (rider_states.cpp; a picture is a
// thirtieth), so each link costs its stunt's length and ~0.29 s more: three
// of the 0.84 s stunts take ~2.8 s of air, which the big jump into its pit
// gives only to a rider taking off under a nitro boost. The throw over flat
// ground runs short of such a flight by 0.2-0.5 s at take-off (the pit falls
// away under it), so flights that may hold three are tried: the links are
// landable stunts, so one that has no time for a third lands with two.
class ChainScript {
 public:
  explicit ChainScript(void* master) {
    CFileManager* fm = CFileManager::getFileManager();
    for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
      const auto* block = static_cast<const _animation*>(fm->loadSubFile(master, kStuntMotions[s][0]));
      length_[s] = block != nullptr ? ovAnimGetAnimationLength(block) : 1.0e9f;
      if (landable(s) && (quick_ < 0 || length_[s] < length_[quick_])) quick_ = s;
    }
  }
  // Before the rider view's update: asks for a link of the chain where one fits (the ask lasts this picture).
  void ask(PhysBike& bike, const CRiderView& view) {
    asked_ = false;
    constexpr float kG = 15.1073999f;
    const float up = bike.linearVelocity * bike.fUpDir, height = std::max(0.0f, bike.distToGround[0] / 100.0f);
    const float thrown = (up + std::sqrt(std::max(0.0f, up * up + 2.0f * kG * height))) / kG;
    if (bike.inAir != 0 && !flying_) {
      flying_ = true;
      chaining_ = quick_ >= 0 && thrown >= kChainThrow;
    } else if (bike.inAir == 0 && flying_) {
      flying_ = false;
      chaining_ = holding_ = false;
    }
    if (!chaining_) return;  // the rider's own stunts
    bike.bikePacket &= ~bikeActionBit(BIKEACTION_STUNT);
    if (bike.crashState != 0) return;
    if (holding_) {
      press(bike);  // the third, held at its middle down to the landing
      return;
    }
    // From any pose the game starts a stunt from (any but a stunt's or a blend: CRiderView::doStunt), so that
    // the whip its computer rider throws in the air does not hold it off.
    const bool free =
        view.riderState != RIDER_STUNT && view.riderState != RIDER_STUNT_WITH_BIKE && view.riderState != RIDER_BLENDING;
    if (view.holdStunt != 1 || view.doTransition != 0 || !free) return;
    const int n = bike.bikeStats.numStuntsThisJump;
    if (n >= 3 || !(length_[quick_] / 2.0f < thrown - 0.1f)) return;
    holding_ = n == 2;
    press(bike);
  }
  // After it: the press is let go.
  void release(PhysBike& bike) {
    if (asked_) bike.bikePacket &= ~bikeActionBit(BIKEACTION_STUNT);
  }

 private:
  static constexpr float kChainThrow = 2.2f;  // s

  static bool landable(int s) {
    const int row = stuntRowOfMotion(kStuntMotions[s][0]);
    return row >= 0 && stuntCanLand[row] != 0;
  }
  void press(PhysBike& bike) {
    bike.bikePacket |= bikeActionBit(BIKEACTION_STUNT);
    bike.pressed[BIKEACTION_STUNT] = quick_;
    asked_ = true;
  }

  float length_[STUNT_NUM_STUNTS] = {};
  int quick_ = -1;  // the quickest stunt that can land
  bool asked_ = false, flying_ = false, chaining_ = false, holding_ = false;
};

// A race of eight computer riders with their views, judged against the kind's awards.
class AwardRace {
 public:
  // With `presses`, every racer fires its nitros and pre-loads as a player does (playerControls); with `chain`,
  // it presses its stunts itself, chaining three where the air allows (ChainScript).
  AwardRace(const tracks::TrackKind& kind, int level, bool presses, bool chain)
      : race_(kind.code, level), views_(race_), presses_(presses) {
    for (PhysBike* bike : race_.rig.bikes) judged_.emplace_back(*bike);
    judges_.resize(judged_.size());
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(qmbuild::bonusBlockBytes(qmbuild::trackAwardSet(kind.type), 0, block, &error)) << error;
    CTrackBonus::numTrackBonuses = 0;
    EXPECT_EQ(CTrackBonus::addTrackBonusBlock(block.data(), int32_t(block.size())),
              int32_t(qmbuild::trackAwardSet(kind.type).size()));
    CStats::numLaps = kLaps;
    if (chain) chains_.assign(race_.rig.bikes.size(), ChainScript(const_cast<uint64_t*>(commonMaster().data())));
  }
  ~AwardRace() {
    CTrackBonus::numTrackBonuses = 0;
    CStats::numLaps = 0;
  }
  AwardRace(const AwardRace&) = delete;
  AwardRace& operator=(const AwardRace&) = delete;

  // Rides until every award of `wanted` (bits of their types) has been won
  // by some rider, every rider has ended lap 3 (in a `session`, as the park's
  // timed freestyle session, on) or `limit` seconds have passed; the awards
  // won by any rider.
  uint32_t ride(float limit, bool session, uint32_t wanted) {
    bool started = false, home = false;
    uint32_t won = 0;
    while (!home && (won & wanted) != wanted && race_.raceTime() < limit) {
      race_.decide();
      if (presses_) playerControls();
      race_.stepModel();
      race_.advance();
      if (race_.gateOpen && !started) {
        // The gate: the race clock and every racer's first lap start.
        started = true;
        CStats::startTime = globalTime;
        for (PhysBike* b : race_.rig.bikes) b->bikeStats._currentLapTimeStamp = globalTime;
      }
      home = true;
      for (size_t i = 0; i < race_.rig.bikes.size(); ++i) {
        PhysBike* b = race_.rig.bikes[i];
        if (!chains_.empty()) chains_[i].ask(*b, *views_.riderViews[i]);
        views_.bikeViews[i]->update(nullptr, 0.0f);
        views_.riderViews[i]->update(nullptr, 0.0f);
        if (!chains_.empty()) chains_[i].release(*b);
        judges_[i].update(&judged_[i]);
        won |= judges_[i].awardRecieved;
        if (b->curLap < kLaps || session) home = false;
      }
    }
    for (size_t i = 0; i < race_.rig.bikes.size(); ++i) reached.add(race_.rig.bikes[i]->bikeStats);
    return won;
  }

  Reached reached;

 private:
  // Each racer uses its nitros and its pre-load as a player does: it fires each nitro its stunts earn as it
  // rides onto the nitro stretch, and on ground marked for the pre-load it holds the pre-load for four pictures
  // and lets go. The computer riders hold both back where they would carry the bike into a jump's face or past
  // its landing (the file's head names the rules), but the flights the stadium's big stunts and the outdoor's
  // long air ask for come off a boosted or pre-loaded take-off.
  void playerControls() {
    constexpr uint32_t kNitroGround = 121;    // nitroOK
    constexpr uint32_t kPreLoadGround = 122;  // aiPreLoad
    constexpr int kPreLoadPictures = 4;
    constexpr float kPreLoadSpeed = 10.0f;  // m/s: the computer riders' pre-load module's least
    preLoadPictures_.resize(race_.rig.bikes.size(), 0);
    for (size_t i = 0; i < race_.rig.bikes.size(); ++i) {
      const PhysBike& b = *race_.rig.bikes[i];
      uint32_t press = 0;
      const bool riding = b.inAir == 0 && b.crashState == 0;
      if (riding && b.terrainType == kNitroGround && b.nitrosAvailable != 0 && b.nitroState == NO_NITRO)
        press |= bikeActionBit(BIKEACTION_NITRO);
      if (riding && b.terrainType == kPreLoadGround && b.linearVelocityMag > kPreLoadSpeed) {
        if (++preLoadPictures_[i] <= kPreLoadPictures) press |= bikeActionBit(BIKEACTION_PRELOAD);
      } else if (b.terrainType != kPreLoadGround) {
        preLoadPictures_[i] = 0;
      }
      if (press == 0) continue;
      for (CPacket& p : race_.packets)
        if (p._affectedObject == race_.rig.ids[i]) p._action |= static_cast<int32_t>(press);
    }
  }

  AiRaceRig race_;
  ai_test::AiRaceViews views_;  // over race_: built after it, gone before it
  bool presses_;
  std::vector<ChainScript> chains_;
  std::vector<int> preLoadPictures_;  // pictures each scripted rider has been on pre-load ground
  std::vector<Judged> judged_;
  std::vector<CTrackBonus> judges_;  // each racer's, as a player's bike has its own
};

class Awards : public testing::TestWithParam<TrackType> {};

TEST_P(Awards, EveryAwardIsWonOnAWorldThatOffersIt) {
  const TrackType type = GetParam();
  // Built before any rig's heap guard: the master, and the engine heap the views' skeletons and poses come from.
  ai_test::AiRaceViews::prepare();
  const std::vector<qmbuild::TrackAward>& awards = qmbuild::trackAwardSet(type);
  uint32_t offered = 0;
  for (const qmbuild::TrackAward& a : awards) offered |= 1u << a.type;
  const uint32_t pressed = offered & kPressedAwards;
  uint32_t won = 0;
  std::map<int, std::string> firstWon;
  Reached best;
  // One race: the awards of `wanted` it won (the others it may have won are not counted).
  auto race = [&](const tracks::TrackKind& kind, int level, bool chain, uint32_t wanted) {
    SCOPED_TRACE(kind.code);
    uint32_t now = 0;
    Reached r;
    {
      ConsoleCapture console;
      ResetRandom();
      CQmGame::performance = PERFORMANCE_VERY_FAST;
      AwardRace race(kind, level, pressesFor(type), chain);
      // The park rides the longest freestyle session a player can choose (10 minutes); the others a 3-lap race.
      const bool park = type == TRACKTYPE_FREESTYLE;
      now = race.ride(park ? AiRaceRig::kGateTime + 600.0f : 400.0f, park, wanted) & wanted;
      r = race.reached;
    }
    const std::string where =
        std::string(kind.code) + " at level " + std::to_string(level) + (chain ? ", stunts pressed" : "");
    for (const qmbuild::TrackAward& a : awards)
      if ((now & (1u << a.type)) != 0 && firstWon.count(a.type) == 0) firstWon[a.type] = where;
    won |= now;
    best.air = std::max(best.air, r.air);
    best.fastestLap = std::min(best.fastestLap, r.fastestLap);
    best.fastestRace = std::min(best.fastestRace, r.fastestRace);
    best.combo = std::max(best.combo, r.combo);
    best.stunts = std::max(best.stunts, r.stunts);
    best.score = std::max(best.score, r.score);
    best.holeShot = best.holeShot || r.holeShot;
    for (size_t k = 0; k < best.stuntCounts.size(); ++k) best.stuntCounts[k] += r.stuntCounts[k];
    std::printf("%s: awards won 0x%x (%s; %s; %s)\n", where.c_str(), now, r.of({STAT_BIGGEST_AIR, 0, "", ""}).c_str(),
                r.of({STUNT_SCORE, 0, "", ""}).c_str(), r.of({STUNT_COMBO, 0, "", ""}).c_str());
    std::fflush(stdout);
  };
  // The riders' own stunts: each kind's worlds, the hardest level first.
  const uint32_t own = offered & ~pressed;
  for (int level : {3, 2, 1})
    for (const tracks::TrackKind& kind : tracks::trackKinds())
      if (kind.type == type && (won & own) != own) race(kind, level, false, own & ~won);
  // Three stunts in one jump, pressed.
  for (int level : {3, 2})
    for (const tracks::TrackKind& kind : tracks::trackKinds())
      if (kind.type == type && (won & pressed) != pressed) race(kind, level, true, pressed & ~won);
  for (const qmbuild::TrackAward& a : awards) {
    SCOPED_TRACE(a.text);
    const auto at = firstWon.find(a.type);
    const std::string where = at != firstWon.end() ? "won on " + at->second : "not won";
    std::printf("  \"%s\": %s (best: %s)\n", a.text.c_str(), where.c_str(), best.of(a).c_str());
    EXPECT_NE(won & (1u << a.type), 0u) << "not won on any world of the kind: " << best.of(a);
  }
}

// The stunt module weighs a chain's links by their rider motions' lengths (a frame a tick, 60 a second):
// each link costs its motion and the same entry and blends as any other.
TEST(ChainLinks, EachLinkCostsItsRiderMotionsLength) {
  void* master = const_cast<uint64_t*>(commonMaster().data());
  CFileManager* fm = CFileManager::getFileManager();
  auto motionTicks = [&](int s) {
    const auto* block = static_cast<const _animation*>(fm->loadSubFile(master, kStuntMotions[s][0]));
    return block != nullptr ? int32_t(std::lround(ovAnimGetAnimationLength(block) * 60.0f)) : -1;
  };
  const int32_t blends = stuntLinkTicks(STUNT_NO_HANDS) - motionTicks(STUNT_NO_HANDS);
  EXPECT_GT(blends, 0);
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    SCOPED_TRACE(s);
    if (s != STUNT_1H_SUPERMAN) {
      EXPECT_EQ(stuntLinkTicks(static_cast<stuntName>(s)) - motionTicks(s), blends);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Awards,
                         testing::Values(TRACKTYPE_BAJA, TRACKTYPE_INDOOR, TRACKTYPE_OUTDOOR, TRACKTYPE_FREESTYLE),
                         [](const testing::TestParamInfo<TrackType>& p) {
                           switch (p.param) {
                             case TRACKTYPE_BAJA:
                               return std::string("Baja");
                             case TRACKTYPE_INDOOR:
                               return std::string("Stadium");
                             case TRACKTYPE_OUTDOOR:
                               return std::string("Outdoor");
                             default:
                               return std::string("Freestyle");
                           }
                         });

}  // namespace
