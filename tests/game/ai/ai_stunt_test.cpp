// The stunt module on hand-built pre-computations (no bike: the in-air
// height is 5 units and the time to landing is the fixture's own), and its
// stunts carried end to end through the AI bike control and the real bike
// controller on an airborne bike double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ai/ai_bike_control.h"
#include "game/ai/ai_precalc.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/model/random.h"
#include "game/records/bike_controller.h"
#include "game/records/racer_bike.h"
#include "game/records/stunt_motions.h"
#include "game/records/stunt_table.h"
#include "tests/game/records/racer_double.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

constexpr int32_t kJumpFace = 123;
constexpr int32_t kPreLoadGround = 122;

CAIPreCalc riderOn(int32_t ground, bool aloft, int difficulty = 2, int frames = 1) {
  CAIPreCalc pre;
  pre.bikeInfo.bikeFor = qmVector3d(0.0f, 0.0f, 1.0f);
  pre.bikeInfo.bikeVel = qmVector3d(0.0f, 300.0f, 400.0f);
  pre.terrTypeStorage = ground;
  pre.aboveGround = aloft ? 400.0f : 0.0f;
  pre.difficulty = difficulty;
  pre.level = difficulty;
  pre.numFrames = frames;
  return pre;
}

// Puts the shared generator just before a draw with which a rider of
// `difficulty` with `ticks` to landing picks `stunt` (chooseStunt), and whose
// next draw (the stunt tree's path seed) has the lowest bit `seed`.
void positionRandomFor(stuntName stunt, unsigned seed, int difficulty, int32_t ticks) {
  ResetRandom();
  uint32_t prev = GetRandom32Bits();
  int n = 0;
  for (;; ++n) {
    const uint32_t next = GetRandom32Bits();
    if (chooseStunt(difficulty, stuntMargin(difficulty), ticks, prev) == stunt && (next & 1u) == seed) break;
    prev = next;
    ASSERT_LT(n, 1000000);
  }
  ResetRandom();
  for (int k = 0; k < n; ++k) GetRandom32Bits();
}

// The stunt tree of the common master file, for a race of the given bikes.
class StuntTree {
 public:
  explicit StuntTree(int bikeId) {
    const std::vector<uint8_t> tree = qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree());
    const int bikes[] = {bikeId};
    CStuntMgr::initialize(tree.data(), static_cast<uint32_t>(tree.size()), 1, bikes);
  }
  ~StuntTree() {
    delete CStuntMgr::theStuntMgr;
    CStuntMgr::theStuntMgr = nullptr;
  }
};

// A module that took off from a jump face on the previous decision, then its first decision aloft.
float takeOffWith(CAIStuntDM& m, stuntName stunt, int32_t ticks, int difficulty, CAIControlPacket& p) {
  CAIPreCalc ground = riderOn(kJumpFace, false, difficulty);
  m.createOrders(p, ground);
  positionRandomFor(stunt, 0, difficulty, ticks);
  CAIPreCalc air = riderOn(0, true, difficulty);
  air.ticksToLand = static_cast<uint32_t>(ticks);
  p = CAIControlPacket{};
  return m.createOrders(p, air);
}

TEST(StuntModule, AStuntFitsWhenTheTimeToLandingExceedsItsNeed) {
  struct Case {
    const char* what;
    stuntName stunt;
    int32_t margin, ticks;
    bool performed, hold;
    int32_t stuntTime;
  };
  const std::vector<Case> cases = {
      {"backflip 142 off an unmarked jump", STUNT_BACKFLIP, 32, 142, false, false, 0},
      {"backflip 143 off an unmarked jump", STUNT_BACKFLIP, 32, 143, true, false, 10},
      {"backflip 128", STUNT_BACKFLIP, 18, 128, false, false, 0},
      {"backflip 129", STUNT_BACKFLIP, 18, 129, true, false, 10},
      {"whip 100", STUNT_WHIP, 18, 100, true, true, 46},
      {"whip 90", STUNT_WHIP, 18, 90, false, false, 0},
      {"360 122", STUNT_360, 18, 122, false, false, 0},
      {"360 123", STUNT_360, 18, 123, true, false, 10},
      {"barhop 57", STUNT_BARHOP, 18, 57, true, true, 39},
      // Held until the margin before landing, at most 75 ticks.
      {"barhop 200", STUNT_BARHOP, 18, 200, true, true, 75},
      // Held no longer than 75 ticks, so that long air leaves room for another stunt.
      {"kelvask 1000", STUNT_KELVASK, 18, 1000, true, true, 75},
      {"cracknac 130", STUNT_CRACKNAC, 18, 130, true, true, 72},
      {"one-handed superman never", STUNT_1H_SUPERMAN, 18, 100000, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StuntNeed n = stuntNeed(c.stunt, c.margin, c.ticks);
    EXPECT_EQ(n.performed, c.performed);
    if (!c.performed) continue;
    EXPECT_EQ(n.hold, c.hold);
    EXPECT_EQ(n.stuntTime, c.stuntTime);
  }
}

TEST(StuntModule, TheRiderPicksAStuntThatFitsOrNone) {
  StuntTree tree(0);
  struct Case {
    const char* what;
    int difficulty;
    int32_t ticks;
    stuntName stunt;  // STUNT_INVALID: none fits
    int32_t topAirTime;
  };
  const std::vector<Case> cases = {
      {"56 ticks at level 1: nothing fits", 1, 56, STUNT_INVALID, 0},
      {"57 ticks at level 1: the barhop", 1, 57, STUNT_BARHOP, 39},
      {"54 ticks at level 2: nothing", 2, 54, STUNT_INVALID, 0},
      {"55 ticks at level 2: the barhop", 2, 55, STUNT_BARHOP, 39},
      {"56 ticks at level 3: nothing", 3, 56, STUNT_INVALID, 0},
      {"57 ticks at level 3: the barhop", 3, 57, STUNT_BARHOP, 39},
      {"144 ticks at level 1: the backflip", 1, 144, STUNT_BACKFLIP, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc ground = riderOn(kJumpFace, false, c.difficulty);
    m.createOrders(p, ground);
    CAIPreCalc air = riderOn(0, true, c.difficulty);
    air.ticksToLand = static_cast<uint32_t>(c.ticks);
    if (c.stunt != STUNT_INVALID) {
      positionRandomFor(c.stunt, 0, c.difficulty, c.ticks);
    } else {
      ResetRandom();
    }
    const float bid = m.createOrders(p, air);
    EXPECT_EQ(m.airType, c.stunt);
    EXPECT_EQ(m.picks, 1u);
    if (c.stunt != STUNT_INVALID) {
      EXPECT_TRUE(m.pickPerformed);
      EXPECT_FLOAT_EQ(bid, 0.1f);
      EXPECT_EQ(m.topAirTime, c.topAirTime);
      EXPECT_EQ(m.airTime, c.topAirTime - 2);
      EXPECT_EQ(p.aiFlags & kAiStunt, kAiStunt);
      EXPECT_EQ(p.stuntInfo, DIR_NEUTRAL);
    } else {
      EXPECT_FALSE(m.pickPerformed);
      EXPECT_EQ(bid, 0.0f);
      EXPECT_EQ(m.airTime, 0);
      EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
      // No second pick in the same jump.
      CAIPreCalc later = riderOn(0, true, c.difficulty);
      later.ticksToLand = 100000;
      EXPECT_EQ(m.createOrders(p, later), 0.0f);
      EXPECT_EQ(m.picks, 1u);
    }
  }
}

// A stunt's points as the statistics give them: its rider motion's row.
int32_t pointsOf(stuntName s) {
  return s == STUNT_INVALID ? 0 : stuntPointValue[kStuntMotions[s][0] - kStuntFirstAnimation];
}

// The jump a rider of `difficulty` plans into `ticks` of air: each link picked
// with the air its chain leaves, until the rider plans no more (a level-1 or -2
// rider's later stunts come only from what is left after its hold, not
// counted here); its stunts and the points it scores landed. The draws step
// by a prime above the largest pool, so that each pool is drawn from evenly.
struct PlannedJump {
  int stunts = 0;
  int32_t score = 0;
};
PlannedJump planJump(int difficulty, int32_t ticks, uint32_t draw) {
  PlannedJump j;
  int32_t sum = 0;
  for (int32_t left = ticks;;) {
    const int32_t links = chainLinks(difficulty, stuntMargin(difficulty), left, j.stunts);
    const stuntName s =
        chooseStunt(difficulty, stuntMargin(difficulty), left, draw * 29 + uint32_t(j.stunts), j.stunts);
    if (s == STUNT_INVALID) break;
    ++j.stunts;
    sum += pointsOf(s);
    if (links <= 1) break;
    left -= stuntLinkTicks(s);
  }
  j.score = sum * (j.stunts + 1);
  return j;
}

TEST(StuntModule, TheHigherTheLevelAndTheLongerTheAirTheBiggerTheJump) {
  const auto mean = [&](int difficulty, int32_t ticks) {
    double sum = 0.0;
    for (uint32_t draw = 0; draw < 300; ++draw) sum += planJump(difficulty, ticks, draw).score;
    return sum / 300.0;
  };
  for (int32_t ticks : {100, 140, 200}) {
    SCOPED_TRACE(ticks);
    EXPECT_LT(mean(1, ticks), mean(2, ticks));
    EXPECT_LT(mean(2, ticks), mean(3, ticks));
  }
  for (int difficulty : {1, 2, 3}) {
    SCOPED_TRACE(difficulty);
    EXPECT_LT(mean(difficulty, 80), mean(difficulty, 120));
    EXPECT_LT(mean(difficulty, 120), mean(difficulty, 200));
  }
  EXPECT_EQ(chooseStunt(3, 18, 56, 7), STUNT_INVALID);
}

// A skilled rider chains where the air allows: at level 3, three stunts or more where three of the quickest
// fit (each link leaving room for the rest, so the first of three is one of the quickest), else one big
// one. The other levels plan one (they chain only where the air after their hold allows).
TEST(StuntModule, SkilledRidersChainStuntsWhereTheAirAllows) {
  struct Case {
    int difficulty;
    int32_t ticks, links;
  };
  const std::vector<Case> cases = {
      {3, 56, 0}, {3, 57, 1}, {3, 198, 1}, {3, 199, 3}, {3, 269, 3}, {3, 270, 4},
      {2, 54, 0}, {2, 55, 1}, {2, 400, 1}, {1, 56, 0}, {1, 57, 1}, {1, 400, 1},
  };
  // With one link of the chain played, two more of the quickest still make it a chain.
  EXPECT_EQ(chainLinks(3, 18, 128, 1), 2);
  EXPECT_EQ(chainLinks(3, 18, 128, 0), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.difficulty << ", " << c.ticks << " ticks");
    EXPECT_EQ(chainLinks(c.difficulty, stuntMargin(c.difficulty), c.ticks), c.links);
  }
  for (uint32_t draw = 0; draw < 100; ++draw) {
    SCOPED_TRACE(draw);
    const stuntName first = chooseStunt(3, 18, 199, draw);
    EXPECT_EQ(stuntLinkTicks(first), quickestLinkTicks()) << first;
    EXPECT_EQ(planJump(3, 199, draw).stunts, 3);
  }
}

// A skilled rider weighs a stunt by what the racers' statistics score it now: 100 points less for each time it
// played it before (100 at least). Without that its top third held the same few stunts, played over at a
// fraction of their points (off a short jump always the same one), and the hardest level scored fewer points a
// rider-lap than the one below it.
TEST(StuntModule, ASkilledRiderWeighsAStuntByWhatItScoresNow) {
  // At 100 ticks the top third of the 13 stunts that fit is five.
  const auto pool = [](int difficulty, const uint8_t* repeats) {
    std::vector<stuntName> drawn;
    for (uint32_t draw = 0; draw < 60; ++draw) {
      const stuntName s = chooseStunt(difficulty, stuntMargin(difficulty), 100, draw, 0, repeats);
      if (std::find(drawn.begin(), drawn.end(), s) == drawn.end()) drawn.push_back(s);
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<stuntName, uint8_t>> played;
    std::vector<stuntName> pool;
  };
  const std::vector<Case> cases = {
      {"none played: the five biggest",
       {},
       {STUNT_NAC_NAC, STUNT_CAT_NAC, STUNT_LAZY_BOY, STUNT_CLIFFHANGER, STUNT_CRACKNAC}},
      {"the two 900s played three times: worth 600, the 700s come in",
       {{STUNT_CAT_NAC, 3}, {STUNT_LAZY_BOY, 3}},
       {STUNT_NAC_NAC, STUNT_HEEL_CLICKER, STUNT_CAT_NAC, STUNT_CLIFFHANGER, STUNT_CRACKNAC}},
      {"a 900 played once is worth an 800: kept",
       {{STUNT_CAT_NAC, 1}},
       {STUNT_NAC_NAC, STUNT_CAT_NAC, STUNT_LAZY_BOY, STUNT_CLIFFHANGER, STUNT_CRACKNAC}},
      {"played past their worth: the small ones lead",
       {{STUNT_CAT_NAC, 9}, {STUNT_LAZY_BOY, 9}, {STUNT_CLIFFHANGER, 9}, {STUNT_CRACKNAC, 9}, {STUNT_NAC_NAC, 9}},
       {STUNT_BARHOP, STUNT_CAN_CAN, STUNT_SARAN_WRAP, STUNT_HEEL_CLICKER, STUNT_FENDER_GRAB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t repeats[STUNT_NUM_STUNTS] = {};
    for (const auto& [stunt, times] : c.played) repeats[stunt] = times;
    std::vector<stuntName> want = c.pool;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(pool(3, repeats), want);
    // The levels below rank by the stunts' points alone.
    for (int difficulty : {1, 2})
      for (uint32_t draw = 0; draw < 30; ++draw)
        EXPECT_EQ(chooseStunt(difficulty, stuntMargin(difficulty), 100, draw, 0, repeats),
                  chooseStunt(difficulty, stuntMargin(difficulty), 100, draw));
  }
  // Off the short jumps of a race (70 ticks: the barhop, the can-can and no hands fit, its top third the one
  // biggest) a skilled rider played the barhop every time, down to 100 points; weighing the repeats, it takes
  // them in turn.
  const auto race = [](const uint8_t* weigh, uint8_t* repeats) {
    int32_t score = 0;
    for (uint32_t jump = 0; jump < 12; ++jump) {
      const stuntName s = chooseStunt(3, stuntMargin(3), 70, jump, 0, weigh);
      score += std::max(pointsOf(s) - 100 * int32_t(repeats[s]), 100);
      ++repeats[s];
    }
    return score;
  };
  uint8_t played[STUNT_NUM_STUNTS] = {};
  EXPECT_EQ(race(nullptr, played), 500 + 400 + 300 + 200 + 8 * 100);
  EXPECT_EQ(played[STUNT_BARHOP], 12);
  std::fill(std::begin(played), std::end(played), uint8_t{0});
  EXPECT_EQ(race(played, played), 2 * 500 + 3 * 400 + 3 * 300 + 3 * 200 + 100);
  EXPECT_EQ(played[STUNT_BARHOP], 5);
  EXPECT_EQ(played[STUNT_CAN_CAN], 4);
  EXPECT_EQ(played[STUNT_NO_HANDS], 3);
}

// The module counts the stunts it performs, not those it refuses, into what its chooser weighs.
TEST(StuntModule, ItCountsTheStuntsItPerformsForItsChooser) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIControlPacket p;
  ASSERT_FLOAT_EQ(takeOffWith(m, STUNT_CAT_NAC, 100, 3, p), 0.1f);
  EXPECT_EQ(m.repeats[STUNT_CAT_NAC], 1);
  // Landing, then a jump too short for any stunt.
  CAIPreCalc ground = riderOn(kJumpFace, false, 3);
  m.createOrders(p, ground);
  CAIPreCalc air = riderOn(0, true, 3);
  air.ticksToLand = 40;
  m.createOrders(p, air);
  EXPECT_FALSE(m.pickPerformed);
  int counted = 0;
  for (uint8_t r : m.repeats) counted += r;
  EXPECT_EQ(counted, 1);
}

// Off a marked jump's face a rider who power-slid into it flies some 1.4 s (84 ticks): every level fits a stunt
// into that. The outdoor worlds' small marked jumps give 0.9-1.0 s, of which 55-62 ticks are left once the bike
// is high enough for the stunt tree: from 57 every level fits one of the quickest there (with margins of 28
// and 24 the two easier levels fitted none below 67 and 63 ticks, and landed 0.6-0.7 stunts a rider-lap on
// o05). The middle level cuts it two ticks closer, from 55: with one margin at every level it landed no more
// stunts than the easiest (o05, whose second marked jump gives 0.93 s, 0.92 a rider-lap). On a stadium, where
// the margin alone sets the levels' stunting apart, the easiest level keeps a wider one, from 61.
TEST(StuntModule, EveryLevelFitsAStuntIntoAMarkedJumpsAirTheMiddleOneIntoLess) {
  struct Case {
    int level;
    bool stadium;
    int32_t least;  // the fewest ticks to landing into which the level fits a stunt
  };
  const std::vector<Case> cases = {{1, false, 57}, {2, false, 55}, {3, false, 57},
                                   {1, true, 61},  {2, true, 55},  {3, true, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << (c.stadium ? " on a stadium" : ""));
    const int32_t margin = stuntMargin(c.level, c.stadium);
    for (uint32_t draw = 0; draw < 20; ++draw) {
      EXPECT_NE(chooseStunt(c.level, margin, 84, draw), STUNT_INVALID);
      EXPECT_NE(chooseStunt(c.level, margin, 62, draw), STUNT_INVALID);
      EXPECT_NE(chooseStunt(c.level, margin, c.least, draw), STUNT_INVALID);
    }
    EXPECT_EQ(chooseStunt(c.level, margin, c.least - 1, 0), STUNT_INVALID);
  }
}

// The bike controller walks the stunt tree only from kAirborneDistance above the ground and forgets the
// directions given lower. Off a low take-off the AI counts the rider aloft from a few units up: the pick waits
// for the height the tree is walked from, and weighs the air left then.
TEST(StuntModule, ThePickWaitsForTheHeightTheStuntTreeIsWalkedFrom) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIControlPacket p;
  CAIPreCalc ground = riderOn(kJumpFace, false, 2);
  m.createOrders(p, ground);
  for (float above : {30.0f, 74.0f}) {
    SCOPED_TRACE(above);
    CAIPreCalc low = riderOn(0, true, 2);
    ASSERT_TRUE(low.inAir());
    low.aboveGround = above;
    low.ticksToLand = 70;
    p = CAIControlPacket{};
    EXPECT_EQ(m.createOrders(p, low), 0.0f);
    EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
    EXPECT_EQ(m.picks, 0u);
  }
  CAIPreCalc high = riderOn(0, true, 2);
  high.aboveGround = kAirborneDistance;
  high.ticksToLand = 66;
  p = CAIControlPacket{};
  EXPECT_FLOAT_EQ(m.createOrders(p, high), 0.1f);
  EXPECT_EQ(m.picks, 1u);
  EXPECT_EQ(m.pickTicks, 66);
  EXPECT_TRUE(m.pickPerformed);
}

TEST(StuntModule, TheNeedTableAsAWhole) {
  // Every stunt at the margin of level 2 (24): the least ticks that perform it.
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    SCOPED_TRACE(s);
    int32_t least = -1;
    for (int32_t ticks = 0; ticks <= 400 && least < 0; ++ticks)
      if (stuntNeed(static_cast<stuntName>(s), 24, ticks).performed) least = ticks;
    if (s == STUNT_1H_SUPERMAN) {
      EXPECT_EQ(least, -1);
      continue;
    }
    ASSERT_GT(least, 0);
    const StuntNeed n = stuntNeed(static_cast<stuntName>(s), 24, least);
    // Every performed stunt has at least the time to be entered.
    EXPECT_GE(n.stuntTime, 10);
  }
  EXPECT_EQ(stuntMargin(1), 18);
  EXPECT_EQ(stuntMargin(2), 16);
  EXPECT_EQ(stuntMargin(3), 18);
  EXPECT_EQ(stuntMargin(1, true), 22) << "the easiest level on a stadium";
  EXPECT_EQ(stuntMargin(2, true), 16);
  EXPECT_EQ(stuntMargin(3, true), 18);
  EXPECT_FALSE(stuntNeed(STUNT_INVALID, 24, 1000).performed);
}

TEST(StuntModule, TwoEqualDirectionsReachTheControlWithANeutralBetween) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIControlPacket p;
  ASSERT_FLOAT_EQ(takeOffWith(m, STUNT_360, 250, 2, p), 0.1f);
  std::vector<stuntDir> fed = {p.stuntInfo};
  for (int k = 0; k < 4; ++k) {
    CAIPreCalc air = riderOn(0, true);
    p = CAIControlPacket{};
    EXPECT_FLOAT_EQ(m.createOrders(p, air), 0.1f);
    EXPECT_EQ(p.aiFlags & kAiStunt, kAiStunt);
    EXPECT_EQ(p.stuntI2, STUNT_TYPE_A);
    fed.push_back(p.stuntInfo);
  }
  EXPECT_EQ(fed, (std::vector<stuntDir>{DIR_NEUTRAL, DIR_UP, DIR_NEUTRAL, DIR_UP, DIR_NUM_DIRS}));
  // The bike shows the stunt: the buttons go at the next decision, and no more stunt orders follow.
  CAIPreCalc shown = riderOn(0, true);
  shown.preFlags |= CAIPreCalc::kStuntShown;
  p = CAIControlPacket{};
  EXPECT_FLOAT_EQ(m.createOrders(p, shown), 0.1f);
  EXPECT_EQ(p.stuntInfo, DIR_NUM_DIRS);
  EXPECT_FALSE(m.sequenceRunning);
  p = CAIControlPacket{};
  EXPECT_EQ(m.createOrders(p, shown), 0.0f);
  EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
}

TEST(StuntModule, TheButtonsWaitForTheBikeToShowTheStuntButNotForEver) {
  StuntTree tree(0);
  struct Case {
    const char* what;
    int showAt;  // the decision after the list's end at which the bike shows the stunt; -1 never
    int stunted;  // decisions from the list's end on with the buttons down
  };
  // The 16-tick wait: eight decisions of two ticks, and the ninth lets go.
  const std::vector<Case> cases = {{"shown at once", 0, 2}, {"shown after a blend", 5, 7}, {"never shown", -1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    ASSERT_FLOAT_EQ(takeOffWith(m, STUNT_360, 250, 2, p), 0.1f);
    for (int k = 0; k < 4; ++k) {  // up, neutral, up, the end
      CAIPreCalc air = riderOn(0, true);
      p = CAIControlPacket{};
      m.createOrders(p, air);
    }
    int stunted = 0;
    for (int k = 0; k < 20; ++k) {
      CAIPreCalc air = riderOn(0, true);
      if (c.showAt >= 0 && k >= c.showAt) air.preFlags |= CAIPreCalc::kStuntShown;
      p = CAIControlPacket{};
      if (m.createOrders(p, air) > 0.0f && (p.aiFlags & kAiStunt)) ++stunted;
    }
    // Counted from the end marker's own decision, which already waits.
    EXPECT_EQ(stunted + 1, c.stunted);
    EXPECT_EQ(m.picks, 1u);  // no chain for a stunt never seen, nor while it is still shown
  }
}

TEST(StuntModule, AStuntShownToItsMotionsEndIsFollowedByAnotherWhileTheAirAllows) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIControlPacket p;
  ASSERT_FLOAT_EQ(takeOffWith(m, STUNT_360, 250, 3, p), 0.1f);
  // The stunt shows until its motion nears the end, 45 decisions on; then the air left decides.
  struct Step {
    int32_t ticksToLand;
    uint32_t picks;
    bool performed;
  };
  int decision = 0;
  auto fly = [&](int decisions, bool shown, int32_t ticks) {
    for (int k = 0; k < decisions; ++k, ++decision) {
      CAIPreCalc air = riderOn(0, true, 3);
      if (shown) air.preFlags |= CAIPreCalc::kStuntShown;
      air.ticksToLand = static_cast<uint32_t>(ticks);
      p = CAIControlPacket{};
      m.createOrders(p, air);
    }
  };
  fly(45, true, 160);
  EXPECT_EQ(m.picks, 1u);
  fly(1, false, 160);  // near the end: 160 ticks left, a second stunt
  EXPECT_EQ(m.picks, 2u);
  EXPECT_TRUE(m.pickPerformed);
  EXPECT_EQ(m.stuntsThisJump, 2);
  fly(20, true, 100);
  fly(1, false, 50);  // too little air for any stunt: refused, and no more picks this jump
  EXPECT_EQ(m.picks, 3u);
  EXPECT_FALSE(m.pickPerformed);
  fly(30, false, 400);
  EXPECT_EQ(m.picks, 3u);
  // A new jump starts the count again.
  CAIPreCalc ground = riderOn(kJumpFace, false, 3);
  m.createOrders(p, ground);
  fly(1, false, 100);
  EXPECT_EQ(m.stuntsThisJump, 1);
}

TEST(StuntModule, AJumpGetsOnePickEvenWhenAnOddStuntTimeRunsOutAtALargeStride) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIPreCalc ground = riderOn(kJumpFace, false, 1, 4);
  CAIControlPacket p;
  m.createOrders(p, ground);
  positionRandomFor(STUNT_BARHOP, 0, 1, 1000);
  std::vector<float> bids;
  for (int k = 0; k < 25; ++k) {  // all within 30 decisions of the jump face
    CAIPreCalc air = riderOn(0, true, 1, 4);
    air.ticksToLand = 1000;
    p = CAIControlPacket{};
    bids.push_back(m.createOrders(p, air));
    EXPECT_GE(m.airTime, 0);
  }
  EXPECT_EQ(m.picks, 1u);
  EXPECT_EQ(m.airType, STUNT_BARHOP);
  // 75 ticks at 8 a decision: ten decisions of stunt orders, then none.
  EXPECT_FLOAT_EQ(bids[9], 0.1f);
  EXPECT_EQ(bids[10], 0.0f);
  EXPECT_EQ(bids.back(), 0.0f);
}

TEST(StuntModule, ARiderWithoutTheStuntInItsTreePerformsNothing) {
  // No stunt tree: no stunt has a list.
  ASSERT_EQ(CStuntMgr::theStuntMgr, nullptr);
  for (stuntName s : {STUNT_BACKFLIP, STUNT_WHIP}) {
    SCOPED_TRACE(s);
    CAIStuntDM m;
    CAIControlPacket p;
    EXPECT_EQ(takeOffWith(m, s, 250, 1, p), 0.0f);
    EXPECT_FALSE(m.pickPerformed);
    EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
    EXPECT_EQ(m.airTime, 0);
  }
}

TEST(StuntModule, OnTheGroundItBidsNothingButLeavesHeadingAndFullSpeed) {
  CAIStuntDM m;
  CAIPreCalc ground = riderOn(0, false);
  CAIControlPacket p;
  p.speed = 37;
  EXPECT_EQ(m.createOrders(p, ground), 0.0f);
  EXPECT_EQ(p.speed, 100);
  EXPECT_FLOAT_EQ(p.moveVec.y, 0.6f);
  EXPECT_FLOAT_EQ(p.moveVec.z, 0.8f);
  EXPECT_EQ(m.airTime, -1);
  // A still rider's heading is its velocity as it stands.
  CAIPreCalc still = riderOn(0, false);
  still.bikeInfo.bikeVel = qmVector3d(0.0f, 0.0f, 0.05f);
  EXPECT_EQ(m.createOrders(p, still), 0.0f);
  EXPECT_FLOAT_EQ(p.moveVec.z, 0.05f);
}

TEST(StuntModule, AJumpFarFromMarkedGroundGetsNoStunt) {
  struct Case {
    const char* what;
    int32_t ground;
    uint32_t preFlags;
    int between;  // ground decisions on unmarked ground before take-off
    uint32_t picks;
  };
  const std::vector<Case> cases = {
      {"face, 28 decisions on", kJumpFace, 0, 27, 1},
      {"face, 29 decisions on", kJumpFace, 0, 28, 0},
      {"pre-load ground in the window", kPreLoadGround, CAIPreCalc::kPreLoadWindow, 0, 1},
      {"pre-load ground without the window", kPreLoadGround, 0, 0, 0},
      {"unmarked ground", 0, CAIPreCalc::kPreLoadWindow, 0, 0},
  };
  // Below the long air that any jump's rider fills with stunts.
  const uint32_t kShortAir = 84;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc marked = riderOn(c.ground, false);
    m.createOrders(p, marked);
    for (int k = 0; k < c.between; ++k) {
      CAIPreCalc plain = riderOn(0, false);
      m.createOrders(p, plain);
    }
    CAIPreCalc air = riderOn(0, true);
    air.preFlags = c.preFlags;
    air.ticksToLand = kShortAir;
    m.createOrders(p, air);
    EXPECT_EQ(m.picks, c.picks);
  }
}

// A stunt leaves the bike's pitch as it is to touchdown: onto ground falling at 35 degrees a bike still
// nose-up from the lip lands some 70 degrees off it and crashes. Onto a steep landing the pick waits for the
// bike to pitch within 30 degrees of the slope, and the spline module pitches it meanwhile (the stunt module
// bids nothing); the pick then takes the least margin, the bike needing no pitching after its stunt.
TEST(StuntModule, OntoASteepLandingTheStuntWaitsForTheBikeToPitchSquareToIt) {
  const qmVector3d slope(0.0f, 0.5736f, 0.8192f);
  struct Step {
    bool steep;
    float noseAbove;
    uint32_t picks;
  };
  struct Case {
    const char* what;
    int32_t ground;  // the take-off's
    std::vector<Step> flight;
    int32_t margin;  // of the pick, at level 1
  };
  const std::vector<Case> cases = {
      {"steep, pitched down to it", kJumpFace, {{true, 70.0f, 0}, {true, 35.0f, 0}, {true, 30.0f, 1}}, 18},
      {"steep, square from the lip", kJumpFace, {{true, -5.0f, 1}}, 18},
      {"steep, nose below it", kJumpFace, {{true, -45.0f, 0}, {true, -20.0f, 1}}, 18},
      {"steep, off a jump no mark names", 0, {{true, 60.0f, 0}, {true, 10.0f, 1}}, 18},
      {"not steep, far off, off a jump no mark names", 0, {{false, 40.0f, 1}}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc ground = riderOn(c.ground, false, 1);
    m.createOrders(p, ground);
    for (const Step& s : c.flight) {
      CAIPreCalc air = riderOn(0, true, 1);
      air.ticksToLand = 200;
      air.landRead = true;
      air.land = {true, s.steep, slope, s.noseAbove};
      p = CAIControlPacket{};
      const float bid = m.createOrders(p, air);
      EXPECT_EQ(m.picks, s.picks) << "nose " << s.noseAbove;
      if (s.picks == 0) {
        EXPECT_EQ(bid, 0.0f) << "the spline module pitches the bike";
      }
    }
    EXPECT_EQ(m.pickMargin, c.margin);
  }
}

// Off a jump no mark names, air of 85 ticks or more (79 at level 3, 90 at level 1) gets a stunt (the outdoor
// and Baja worlds' other jumps of 1.4 s and more), weighed with a margin of 32 ticks at least: such a jump may
// land on its table or on flat ground past its landing's foot. A marked jump keeps the level's margin.
TEST(StuntModule, LongAirOffAnyJumpGetsAStunt) {
  struct Case {
    int32_t ground;
    uint32_t ticks;
    int difficulty;
    uint32_t picks;
    int32_t margin;
  };
  const std::vector<Case> cases = {
      {0, 84, 2, 0, 0}, {0, 85, 2, 1, 32}, {kJumpFace, 85, 3, 1, 18}, {kJumpFace, 85, 1, 1, 18},
      // A skilled rider fills shorter air too (its quickest stunts fit from 71 with the margin of 32).
      {0, 78, 3, 0, 0}, {0, 79, 3, 1, 32}, {0, 79, 2, 0, 0},
      // The easiest level leaves the shorter of it alone.
      {0, 89, 1, 0, 0}, {0, 90, 1, 1, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ground " << c.ground << ", " << c.ticks << " ticks, level " << c.difficulty);
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc ground = riderOn(c.ground, false, c.difficulty);
    m.createOrders(p, ground);
    CAIPreCalc air = riderOn(0, true, c.difficulty);
    air.ticksToLand = c.ticks;
    m.createOrders(p, air);
    EXPECT_EQ(m.picks, c.picks);
    if (c.picks > 0) {
      EXPECT_EQ(m.pickMargin, c.margin);
    }
    // One look a jump: a longer estimate later in the same flight changes nothing.
    air.ticksToLand = 1000;
    m.createOrders(p, air);
    EXPECT_EQ(m.picks, c.picks);
  }
}

// The catch-up moves a rider's riding level (difficulty) a level up or down; its stunts keep its own level: the
// margin, the long air it fills off a jump no mark names and the chooser's pool are the rider's own.
TEST(StuntModule, TheRidersOwnLevelNotTheCatchUpsSetsItsStunts) {
  struct Case {
    int riding, level;
    int32_t ground;
    uint32_t ticks, picks;
    int32_t margin;
  };
  const std::vector<Case> cases = {
      {2, 1, 0, 85, 0, 0},           // level 1 behind, riding at 2: 85 ticks off an unmarked jump are not enough
      {2, 1, kJumpFace, 85, 1, 18},  // and its margin is level 1's
      {1, 2, kJumpFace, 85, 1, 16},  // level 2 ahead, riding at 1: level 2's margin
      {3, 2, 0, 79, 0, 0},           // level 2 behind, riding at 3, leaves level 3's shorter long air alone
      {2, 3, 0, 79, 1, 32},          // level 3 ahead, riding at 2, fills it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " riding at " << c.riding << ", ground " << c.ground
                                    << ", " << c.ticks << " ticks");
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc ground = riderOn(c.ground, false, c.riding);
    ground.level = c.level;
    m.createOrders(p, ground);
    CAIPreCalc air = riderOn(0, true, c.riding);
    air.level = c.level;
    air.ticksToLand = c.ticks;
    m.createOrders(p, air);
    EXPECT_EQ(m.picks, c.picks);
    if (c.picks > 0) {
      EXPECT_EQ(m.pickMargin, c.margin);
    }
  }
}

TEST(StuntModule, WheeliesComeInRunsOf60To179DecisionsStartingAtAnHourlyCheck) {
  ResetRandom();
  CAIStuntDM m;
  constexpr int kDecisions = 3600 * 12;
  std::vector<int> runStarts, runLengths;
  int run = 0;
  for (int k = 0; k < kDecisions; ++k) {
    CAIPreCalc ground = riderOn(0, false);
    CAIControlPacket p;
    EXPECT_EQ(m.createOrders(p, ground), 0.0f);
    if (p.aiFlags & kAiWheelie) {
      if (run == 0) runStarts.push_back(k);
      ++run;
    } else if (run > 0) {
      runLengths.push_back(run);
      run = 0;
    }
  }
  ASSERT_FALSE(runLengths.empty());
  ASSERT_LT(runLengths.size(), 12u);
  for (size_t i = 0; i < runLengths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runStarts[i] % 3600, 0);
    EXPECT_GE(runLengths[i], 60);
    EXPECT_LT(runLengths[i], 180);
  }
}

// The stunt carried end to end: the module's orders through the AI bike
// control into the bike controller of an airborne bike, one call per decision.
class StuntEndToEnd : public RaceTest {};

TEST_F(StuntEndToEnd, EveryStuntButTheOneHandedSupermanReachesTheBikeAsThatStunt) {
  RacerDouble& bike = addBike();
  bike.distToGround = 200.0f;
  const int id = bike.bikeStats.bikeId;
  StuntTree tree(id);
  const uint32_t stuntBit = bikeActionBit(BIKEACTION_STUNT);
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    if (s == STUNT_1H_SUPERMAN) continue;
    for (unsigned seed : {0u, 1u}) {
      for (int stride : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "stunt " << s << " seed " << seed << " stride " << stride);
        CStuntMgr::theStuntMgr->reset(id);
        CAIStuntDM m;
        CAIBikeControl control;
        control.initWithBikeID(id);
        CAIControlPacket p;
        CAIPreCalc ground = riderOn(kJumpFace, false, 1, stride);
        m.createOrders(p, ground);
        positionRandomFor(static_cast<stuntName>(s), seed, 1, 260);
        int sent = -1;
        for (int decision = 0; decision < 20 && sent < 0; ++decision) {
          CAIPreCalc air = riderOn(0, true, 1, stride);
          air.ticksToLand = 260u - 2u * static_cast<uint32_t>(decision * stride);
          CAIControlPacket orders;
          const float bid = m.createOrders(orders, air);
          if (!(bid > 0.05f)) orders = CAIControlPacket{};  // the spline module wins aloft
          orders.aiFlags |= kAiInAir;
          std::vector<CPacket> packets;
          control.TranslateAndAppend(orders, packets, false, stride);
          for (const CPacket& pk : packets)
            if (static_cast<uint32_t>(pk._action) & stuntBit) sent = pk._parms[PARM_STUNT];
        }
        EXPECT_EQ(m.airType, s);
        EXPECT_EQ(sent, s);
      }
    }
  }
}

// Off a low take-off the bike rises 15 units a decision from 40 above the ground: a list fed from the first
// decision aloft put its directions in below the height the bike controller walks the stunt tree from, which
// forgot them, and the stunt never reached the bike.
TEST_F(StuntEndToEnd, AStuntAskedOffALowTakeOffReachesTheBike) {
  RacerDouble& bike = addBike();
  const int id = bike.bikeStats.bikeId;
  StuntTree tree(id);
  const uint32_t stuntBit = bikeActionBit(BIKEACTION_STUNT);
  CAIStuntDM m;
  CAIBikeControl control;
  control.initWithBikeID(id);
  CAIControlPacket p;
  bike.distToGround = 0.0f;
  CAIPreCalc ground = riderOn(kJumpFace, false, 1);
  m.createOrders(p, ground);
  positionRandomFor(STUNT_BARHOP, 0, 1, 200);
  int sent = -1;
  for (int decision = 0; decision < 20 && sent < 0; ++decision) {
    const float above = 40.0f + 15.0f * float(decision);
    bike.distToGround = above;
    CAIPreCalc air = riderOn(0, true, 1);
    air.aboveGround = above;
    air.ticksToLand = 200;
    CAIControlPacket orders;
    if (!(m.createOrders(orders, air) > 0.05f)) orders = CAIControlPacket{};  // the spline module wins aloft
    orders.aiFlags |= kAiInAir;
    std::vector<CPacket> packets;
    control.TranslateAndAppend(orders, packets, false, 1);
    for (const CPacket& pk : packets)
      if (static_cast<uint32_t>(pk._action) & stuntBit) sent = pk._parms[PARM_STUNT];
  }
  EXPECT_EQ(m.airType, STUNT_BARHOP);
  EXPECT_EQ(sent, STUNT_BARHOP);
}

}  // namespace
