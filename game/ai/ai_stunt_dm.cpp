#include "game/ai/ai_stunt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/ai/ai_precalc.h"
#include "game/model/random.h"
#include "game/records/bike_controller.h"
#include "game/records/race_state.h"
#include "game/records/stunt_motions.h"
#include "game/records/stunt_table.h"

namespace {

constexpr int32_t kPreLoadGround = 122;  // aiPreLoad
constexpr int32_t kJumpFaceGround = 123;  // jumpLand
constexpr int32_t kWheelieCheckDecisions = 3600;
constexpr uint32_t kWheelieOdds = 5;
constexpr int32_t kWheelieMin = 60;
constexpr uint32_t kWheelieSpread = 120;
constexpr float kAirBid = 0.1f;  // above the spline module's bid in the air
constexpr int32_t kShortStuntTime = 10;
constexpr int32_t kHeldStuntTime = 75;  // also the longest a stunt is held, leaving long air for another
// Ticks a rider keeps a stunt's buttons after its directions are in while its
// rider view has not yet started it: a blend running in the view can take the
// five pictures the stunt is asked for.
constexpr int32_t kShowWaitTicks = 16;
// Air a rider fills with stunts off a jump no mark names (the outdoor and Baja worlds' other jumps of 1.4 s
// and more, the parks' big kicker), weighed with kUnmarkedMargin at least: from kLongAirTicks at the middle level.
// The easiest level leaves the shorter of that air alone (kNoviceLongAirTicks, 1.5 s): off the marked jumps it
// stunts as often as the middle level, and its stunts off the rest set the two levels apart on the outdoor, Baja
// and park worlds (from 85 at both levels the middle level landed fewer than the easiest outdoors on two seeds of
// three, 1.81 a rider-lap against 1.82, and on Baja on one, 2.27 against 2.35). Every world keeps it at one landed
// stunt a rider-lap at least: a park's big kicker flies 2 s and more.
constexpr int32_t kNoviceLongAirTicks = 90;
constexpr int32_t kLongAirTicks = 85;
// A skilled rider fills shorter air off such a jump too, from kSkilledLongAirTicks (where its quickest stunts fit
// with the wider margin and then some): from 78 it crashed onto the stadiums' table-top landings, some of whose
// flights, 1.3 s, land flat and hard on the table. From 81 it landed fewer stunts a rider-lap than the middle
// level outdoors and on the stadiums on one seed of three each (1.86 against 1.92, 0.89 against 0.90); from 79,
// 1.95-2.00 and 0.99-1.04 (the middle level's 1.81-1.92 and 0.85-0.90).
constexpr int32_t kSkilledLongAirTicks = 79;
int32_t longAirTicks(int level) {
  return level >= 3 ? kSkilledLongAirTicks : level == 2 ? kLongAirTicks : kNoviceLongAirTicks;
}
constexpr int32_t kUnmarkedMargin = 32;
// A stunt played whole as a link of a chain costs its motion and kLinkTicks before the next link is picked:
// its entry (the stick moves and the stunt tree's hold) and the view's blend into it (five pictures), less
// the five frames before its end at which the view lets the chain go on. The next link, asked for as the
// motion ends, waits kChainWaitTicks more than a stunt asked for from riding: the view first blends back to
// riding (five pictures), and only then takes it.
constexpr int32_t kLinkTicks = 15;
constexpr int32_t kChainWaitTicks = 6;
constexpr int32_t kLeastChain = 3;  // the fewest links a rider plans a chain for
// Degrees the bike's nose may point off a steep landing's slope when a stunt is picked (the stunt holds the
// pitch as it is to touchdown): the landing crashes a bike some 50-60 degrees off, and every degree pitched
// before the stunt is air lost to stunts (waiting for 25 degrees cost the parks' top-level riders some 15 %
// of their points a stunt, for no fewer crashes).
constexpr float kSquarePick = 30.0f;
// The margin onto a steep landing, at most: the bike is square to it before the stunt starts, so the rider
// needs no time after the stunt to pitch it.
constexpr int32_t kSquaredMargin = 18;

enum class Need { Margin, Never };
enum class Time { Short, Held, Less };

struct NeedRow {
  Need need;
  int32_t needTicks;  // above the margin, or fixed
  bool hold;
  Time time;
  int32_t timeTicks;  // ticks taken from the time to landing (above the margin, or fixed)
  int32_t motionTicks;  // the rider motion's length (a frame a tick)
};

// By stuntName. A stunt's need is the time the rider takes to enter it (the
// stick moves and the stunt tree's hold), to wait for the rider view to start
// it (a blend of five pictures may be running) and to play its motion to
// where it may land (its middle for a stunt that can land, else five frames
// before its end), above the level's margin. Its motion's length says what it
// costs played whole, as a link of a chain.
constexpr NeedRow kNeeds[STUNT_NUM_STUNTS] = {
    {Need::Margin, 38, true, Time::Held, 0, 60},      // BARHOP
    {Need::Margin, 42, true, Time::Held, 0, 50},      // CAN_CAN
    {Need::Margin, 72, false, Time::Short, 0, 60},    // SARAN_WRAP
    {Need::Margin, 72, true, Time::Less, 36, 50},     // WHIP
    {Need::Margin, 98, true, Time::Less, 49, 70},     // SUPERMAN
    {Need::Margin, 72, true, Time::Less, 36, 60},     // FENDER_GRAB
    {Need::Margin, 72, true, Time::Less, 36, 60},     // NOTHING
    {Need::Margin, 100, false, Time::Short, 0, 80},   // DRAVIK
    {Need::Margin, 72, false, Time::Short, 0, 60},    // NAC_NAC
    {Need::Margin, 80, false, Time::Short, 0, 60},    // HEEL_CLICKER
    {Need::Margin, 106, true, Time::Less, 53, 70},    // KELVASK
    {Need::Margin, 84, false, Time::Short, 0, 80},    // CATWALK
    {Need::Margin, 72, false, Time::Short, 0, 60},    // CAT_NAC
    {Need::Margin, 98, true, Time::Less, 49, 60},     // SEAT_GRAB
    {Need::Margin, 72, true, Time::Less, 36, 70},     // LAZY_BOY
    {Need::Margin, 38, true, Time::Held, 0, 50},      // NO_HANDS (lands past its middle, as the barhop)
    {Need::Margin, 106, false, Time::Short, 0, 60},   // INDIAN_AIR
    {Need::Margin, 106, true, Time::Less, 53, 70},    // VORN_ATTACK
    {Need::Margin, 76, true, Time::Less, 38, 70},     // CLIFFHANGER
    {Need::Margin, 80, true, Time::Less, 40, 60},     // CRACKNAC
    {Need::Margin, 84, false, Time::Short, 0, 80},    // KISS_OF_DEATH
    {Need::Margin, 110, false, Time::Short, 0, 90},   // BACKFLIP
    {Need::Margin, 104, false, Time::Short, 0, 80},   // BARREL_ROLL
    {Need::Margin, 104, false, Time::Short, 0, 80},   // 360
    {Need::Margin, 114, false, Time::Short, 0, 90},   // SWITCHBLADE
    {Need::Never, 0, false, Time::Short, 0, 60},      // 1H_SUPERMAN
};

// A stunt's size: the points the racers' statistics give its rider motion.
int32_t stuntPoints(stuntName s) {
  if (s < 0 || s >= STUNT_NUM_STUNTS) return 0;
  const int row = int(kStuntMotions[s][0]) - kStuntFirstAnimation;
  return row >= 0 && row < kStuntRows ? stuntPointValue[row] : 0;
}

// What a stunt scores a rider who has scored it `before` times already: the racers' statistics take
// kRepeatPoints off for each earlier scoring, down to kLeastPoints.
constexpr int32_t kRepeatPoints = 100;
constexpr int32_t kLeastPoints = 100;
int32_t freshPoints(stuntName s, int32_t before) {
  return std::max(stuntPoints(s) - kRepeatPoints * before, kLeastPoints);
}

}  // namespace

bool squareToLanding(CAIPreCalc& pre) {
  const CAIPreCalc::Landing& land = pre.landing();
  return !land.foreseen || !land.steep || std::fabs(land.noseAbove) <= kSquarePick;
}

// Most of a margin is the wait for the stunt to show (the stunt tree's hold on the last direction, the rider
// view's blends: some 16-20 ticks), so that with the quickest stunts' need a stunt picked at kStuntMargin ticks
// above it is barely past its middle at touchdown. The outdoor worlds' small marked jumps give 0.9-1.0 s of
// air, 55-62 ticks once the bike is high enough for the stunt tree, and with wider margins at the easier levels
// (28 and 24) none of the quickest fitted there (o05 landed 0.6 stunts a rider-lap at the easiest level). So
// the easiest level takes kStuntMargin, and the middle level cuts it two ticks closer (kMiddleMargin): with one
// margin at both, they differed only by the chooser's pool, and the middle level landed no more stunts a
// rider-lap than the easiest (o05, whose second marked jump gives 0.93 s of air: 0.92 a rider-lap). The hardest
// level keeps kStuntMargin: its chains are planned with it, and it lands more than the middle level through
// them and through the shorter unmarked air it fills (kSkilledLongAirTicks). With kMiddleMargin at the hardest
// level a rider of the AI race test's park (f03) left an unmarked table 1.4 m/s faster than the table is built
// for; from 14 stunts showed too late for the landing (b03's big table crashed 7 % of its passes mid-stunt at
// the hardest level; at the two harder levels five worlds' jumps crashed 2 of their passes in a race).
// A stadium's jumps give short air, nearly all of it off marked jumps, and no chain fits there: the margin alone
// sets the levels' stunting apart, and with kStuntMargin there the easiest level landed more than the middle level, whose line
// gives it less air off those jumps, on two seeds of three (0.87-0.90 a rider-lap against 0.85-0.90). There the
// easiest level lets its stunts go kStadiumNoviceMargin before landing (0.82-0.87 a rider-lap,
// none under 0.6).
constexpr int32_t kStuntMargin = 18;
constexpr int32_t kMiddleMargin = 16;
constexpr int32_t kStadiumNoviceMargin = 22;
int32_t stuntMargin(int level, bool stadium) {
  if (level == 2) return kMiddleMargin;
  return level <= 1 && stadium ? kStadiumNoviceMargin : kStuntMargin;
}

StuntNeed stuntNeed(stuntName stunt, int32_t margin, int32_t ticks) {
  if (stunt < 0 || stunt >= STUNT_NUM_STUNTS) return {false, false, 0};
  const NeedRow& row = kNeeds[stunt];
  if (row.need == Need::Never || !(ticks > margin + row.needTicks)) return {false, false, 0};
  int32_t time = kShortStuntTime;
  switch (row.time) {
    case Time::Short:
      break;
    case Time::Held:
      // Let go the margin before landing: the stick steers the bike's pitch again only once the buttons are up.
      time = std::min(kHeldStuntTime, ticks - margin);
      break;
    case Time::Less:
      time = std::min(ticks - (margin + row.timeTicks), kHeldStuntTime);
      break;
  }
  return {true, row.hold, time};
}

namespace {

bool performable(int s) { return kNeeds[s].need != Need::Never; }

// The least need of a stunt that ends a chain.
int32_t quickestNeed() {
  int32_t least = INT32_MAX;
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s)
    if (performable(s)) least = std::min(least, kNeeds[s].needTicks);
  return least;
}

// Ticks `links` stunts of the quickest take, all but the last played whole, above the margin.
int32_t chainTicks(int32_t links) { return (links - 1) * quickestLinkTicks() + quickestNeed(); }

}  // namespace

int32_t stuntLinkTicks(stuntName stunt) {
  if (stunt < 0 || stunt >= STUNT_NUM_STUNTS) return 0;
  return kNeeds[stunt].motionTicks + kLinkTicks + kChainWaitTicks;
}

int32_t quickestLinkTicks() {
  int32_t least = INT32_MAX;
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s)
    if (performable(s)) least = std::min(least, stuntLinkTicks(static_cast<stuntName>(s)));
  return least;
}

int32_t chainLinks(int difficulty, int32_t margin, int32_t ticks, int32_t done) {
  if (!(margin + chainTicks(1) < ticks)) return 0;
  if (difficulty < 3) return 1;
  int32_t links = 1;
  while (links < CAIStuntDM::kMaxStuntsAJump && margin + chainTicks(links + 1) < ticks) ++links;
  // Two links of the quickest score about what one big stunt does: the rider plans a chain of three or more.
  return done + links >= kLeastChain ? links : 1;
}

stuntName chooseStunt(int difficulty, int32_t margin, int32_t ticks, uint32_t draw, int32_t done,
                      const uint8_t* repeats) {
  const int32_t links = chainLinks(difficulty, margin, ticks, done);
  if (links == 0) return STUNT_INVALID;
  stuntName fits[STUNT_NUM_STUNTS];
  int n = 0;
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    const auto stunt = static_cast<stuntName>(s);
    if (!stuntNeed(stunt, margin, ticks).performed) continue;
    // A link played whole leaves room for the rest of the chain.
    if (links > 1 && !(stuntLinkTicks(stunt) + chainTicks(links - 1) + margin < ticks)) continue;
    fits[n++] = stunt;
  }
  if (n == 0) return STUNT_INVALID;
  // Biggest first; equal points keep the table's order. A skilled rider weighs a stunt by what it scores
  // now: one it has played before scores less each time, so that its top third is not the same few stunts
  // played over at a fraction of their points.
  int32_t value[STUNT_NUM_STUNTS] = {};
  for (int i = 0; i < n; ++i) {
    const stuntName s = fits[i];
    value[s] = difficulty >= 3 && repeats != nullptr ? freshPoints(s, repeats[s]) : stuntPoints(s);
  }
  std::stable_sort(fits, fits + n, [&value](stuntName a, stuntName b) { return value[a] > value[b]; });
  // The top third at level 3, the top two thirds at level 2, any at level 1.
  const int pool = difficulty >= 3 ? (n + 2) / 3 : difficulty == 2 ? (2 * n + 2) / 3 : n;
  return fits[draw % static_cast<uint32_t>(pool)];
}

void CAIStuntDM::pick(CAIPreCalc& pre) {
  // A stunt after another of the jump starts only once the view has blended back from that one.
  // The air a stunt has is the flight with it: its buttons take the stick from the rider's pitch rule.
  const int32_t stuntTicks = static_cast<int32_t>(pre.getLandTime());
  const int32_t ticks = stuntTicks - (stuntsThisJump > 0 ? kChainWaitTicks : 0);
  // The rider's own level, not the catch-up's: a rider far behind its chase target rides a level up to close
  // the gap, and one far ahead a level down, but stunts as it knows how (with the catch-up's level the middle
  // level's riders stunted as the hardest behind and as the easiest ahead, and the levels' stunting blurred).
  const int level = pre.level;
  const bool stadium = CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_INDOOR;
  pickMargin = stuntMargin(level, stadium);
  // Off a jump no mark names the landing may be a table or flat ground past the landing's foot: the bike is
  // let go early enough to be lined up for it.
  if (unmarked) pickMargin = std::max(pickMargin, kUnmarkedMargin);
  if (pre.landing().foreseen && pre.landing().steep) pickMargin = std::min(pickMargin, kSquaredMargin);
  const bool link = chainLinks(level, pickMargin, ticks, stuntsThisJump) > 1;
  airType = chooseStunt(level, pickMargin, ticks, GetRandom32Bits(), stuntsThisJump, repeats);
  CStuntMgr* tree = CStuntMgr::theStuntMgr;
  const unsigned seed = GetRandom32Bits();
  stuntInstructions[0] = DIR_NUM_DIRS;
  const bool found = airType != STUNT_INVALID && tree != nullptr &&
                     tree->getInstructions(airType, stuntInstructions, stuntI2, seed);
  if (!found) stuntInstructions[0] = DIR_NUM_DIRS;
  stuntIndex = 0;
  stuntFlags = 0;
  airTime = 0;
  showWait = 0;
  shown = false;
  pickTicks = ticks;
  ++picks;
  const StuntNeed need = stuntNeed(airType, pickMargin, ticks);
  pickPerformed = need.performed && found;
  // The flight that follows: with the stunt, or ridden on by the rider's pitch rule.
  pickLandTicks = pickPerformed ? stuntTicks : static_cast<int32_t>(pre.getLandTime(true));
  sequenceRunning = pickPerformed;
  if (pickPerformed) {
    // A link with more to follow is let go as soon as it shows, so that its motion plays on to its end.
    if (need.hold && !link) stuntFlags |= kHoldLast;
    airTime = link ? kShortStuntTime : need.stuntTime;
    topAirTime = airTime;
    ++stuntsThisJump;
    if (repeats[airType] < UINT8_MAX) ++repeats[airType];
  } else {
    chaining = false;
  }
}

float CAIStuntDM::createOrders(CAIControlPacket& packet, CAIPreCalc& pre) {
  --wheelieCheck;
  const qmVector3d& v = pre.bikeInfo.bikeVel;
  const float length = std::sqrt(v * v);
  packet.moveVec = length > 0.1f ? v * (1.0f / length) : v;
  packet.speed = 100;
  if (pre.terrTypeStorage == kPreLoadGround) caughtALoad = 0;
  if (pre.terrTypeStorage == kJumpFaceGround) caughtADouble = 0;
  ++caughtALoad;
  ++caughtADouble;

  if (!pre.inAir()) {
    airTime = -1;
    sequenceRunning = false;
    if (wheelieCheck <= 0) {
      wheelieCheck = kWheelieCheckDecisions;
      if (GetRandom32Bits() % kWheelieOdds == 0)
        wheelieTime = kWheelieMin + static_cast<int32_t>(GetRandom32Bits() % kWheelieSpread);
    }
    if (wheelieTime > 0) {
      --wheelieTime;
      packet.aiFlags |= kAiWheelie;
    }
    return 0.0f;
  }

  const bool shownNow = (pre.preFlags & CAIPreCalc::kStuntShown) != 0;
  // The bike controller walks the stunt tree only from kAirborneDistance above the ground, and below it
  // forgets the directions given: off a low take-off a list fed lower than that names no stunt, and its
  // held last direction never crosses again. The pick waits for that height, and weighs the air left then.
  if (airTime < 0 && pre.aboveGround < kAirborneDistance) return 0.0f;
  if (airTime < 0) {
    // The first decision aloft: a marked jump, or air long enough to fill, gets a stunt.
    airTime = 0;
    stuntsThisJump = 0;
    chaining = true;
    const bool loadWindow = caughtALoad < kMarkedWindow && (pre.preFlags & CAIPreCalc::kPreLoadWindow) != 0;
    unmarked = !(loadWindow || caughtADouble < kMarkedWindow);
    squaring = false;
    if (!unmarked || static_cast<int32_t>(pre.getLandTime()) >= longAirTicks(pre.level)) {
      if (squareToLanding(pre))
        pick(pre);
      else
        squaring = true;
    } else {
      chaining = false;
    }
  } else if (squaring) {
    // A stunt takes the bike's pitch out of the rider's hands until its motion ends: onto a steep landing the
    // rider first pitches the bike square to it (the spline module aims it there), then picks a stunt for the
    // air that is left.
    if (squareToLanding(pre)) {
      squaring = false;
      pick(pre);
    }
  } else if (!sequenceRunning && chaining && shown && !shownNow && stuntsThisJump < kMaxStuntsAJump) {
    // The stunt shown nears its motion's end (the rider view lets a new one start five frames before it):
    // another when the air left allows one.
    pick(pre);
  }

  if (!sequenceRunning) return 0.0f;
  if (shownNow) shown = true;
  const int32_t ticks = 2 * pre.numFrames;
  airTime = std::max(airTime - ticks, 0);
  packet.aiFlags |= kAiStunt;
  packet.stuntI2 = stuntI2;
  const stuntDir e = stuntIndex < kStuntInstructionEntries ? stuntInstructions[stuntIndex] : DIR_NUM_DIRS;
  if (e == DIR_NUM_DIRS) {
    const bool hold = (stuntFlags & kHoldLast) != 0;
    // Hold the last direction given; a list with none holds nothing.
    const stuntDir last = stuntIndex > 0 ? stuntInstructions[stuntIndex - 1] : DIR_NEUTRAL;
    packet.stuntInfo = hold ? last : DIR_NUM_DIRS;
    // The buttons stay down until the rider view shows the stunt (or the wait runs out), a held stunt's
    // until its time is over too.
    bool done = hold ? airTime == 0 : true;
    if (!shown) {
      showWait += ticks;
      if (showWait <= kShowWaitTicks && stuntInstructions[0] != DIR_NUM_DIRS) done = false;
      if (showWait > kShowWaitTicks) chaining = false;
    }
    if (done) {
      packet.stuntInfo = DIR_NUM_DIRS;
      airTime = 0;
      sequenceRunning = false;
    }
  } else if (stuntIndex > 0 && (stuntFlags & kNeutralInserted) == 0 && e == stuntInstructions[stuntIndex - 1]) {
    // Two equal directions in a row reach the stunt tree as two presses only with the stick centred between.
    packet.stuntInfo = DIR_NEUTRAL;
    stuntFlags |= kNeutralInserted;
  } else {
    ++stuntIndex;
    packet.stuntInfo = e;
    stuntFlags &= ~kNeutralInserted;
  }
  return kAirBid;
}
