#include "game/ai/ai_stunt_dm.h"

#include <algorithm>
#include <cmath>

#include "game/ai/ai_precalc.h"
#include "game/model/random.h"

namespace {

constexpr int32_t kPreLoadGround = 122;  // aiPreLoad
constexpr int32_t kJumpFaceGround = 123;  // jumpLand
constexpr int32_t kWheelieCheckDecisions = 3600;
constexpr uint32_t kWheelieOdds = 5;
constexpr int32_t kWheelieMin = 60;
constexpr uint32_t kWheelieSpread = 120;
constexpr float kAirBid = 0.1f;  // above the spline module's bid in the air
constexpr int32_t kShortStuntTime = 10;
constexpr int32_t kHeldStuntTime = 75;
constexpr int32_t kFixedNeed = 200;  // stunts that need this many ticks whatever the margin

enum class Need { Margin, Fixed, Never };
enum class Time { Short, Held, Less, LessFixed };

struct NeedRow {
  Need need;
  int32_t needTicks;  // above the margin, or fixed
  bool hold;
  Time time;
  int32_t timeTicks;  // ticks taken from the time to landing (above the margin, or fixed)
};

// By stuntName.
constexpr NeedRow kNeeds[STUNT_NUM_STUNTS] = {
    {Need::Margin, 38, true, Time::Held, 0},      // BARHOP
    {Need::Margin, 42, true, Time::Held, 0},      // CAN_CAN
    {Need::Margin, 72, false, Time::Short, 0},    // SARAN_WRAP
    {Need::Margin, 72, true, Time::Less, 36},     // WHIP
    {Need::Margin, 98, true, Time::Less, 49},     // SUPERMAN
    {Need::Margin, 72, true, Time::Less, 36},     // FENDER_GRAB
    {Need::Margin, 72, true, Time::Less, 36},     // NOTHING
    {Need::Fixed, kFixedNeed, false, Time::Short, 0},   // DRAVIK
    {Need::Margin, 72, false, Time::Short, 0},    // NAC_NAC
    {Need::Fixed, kFixedNeed, false, Time::Short, 0},   // HEEL_CLICKER
    {Need::Margin, 106, true, Time::Less, 53},    // KELVASK
    {Need::Margin, 72, false, Time::Short, 0},    // CATWALK
    {Need::Margin, 72, false, Time::Short, 0},    // CAT_NAC
    {Need::Margin, 98, true, Time::Less, 49},     // SEAT_GRAB
    {Need::Margin, 72, true, Time::Less, 36},     // LAZY_BOY
    {Need::Fixed, kFixedNeed, true, Time::Held, 0},     // NO_HANDS
    {Need::Margin, 106, false, Time::Short, 0},   // INDIAN_AIR
    {Need::Margin, 106, true, Time::Less, 53},    // VORN_ATTACK
    {Need::Margin, 76, true, Time::Less, 38},     // CLIFFHANGER
    {Need::Fixed, kFixedNeed, true, Time::LessFixed, 25},  // CRACKNAC
    {Need::Margin, 80, false, Time::Short, 0},    // KISS_OF_DEATH
    {Need::Margin, 110, false, Time::Short, 0},   // BACKFLIP
    {Need::Fixed, kFixedNeed, false, Time::Short, 0},   // BARREL_ROLL
    {Need::Fixed, kFixedNeed, false, Time::Short, 0},   // 360
    {Need::Fixed, kFixedNeed, false, Time::Short, 0},   // SWITCHBLADE
    {Need::Never, 0, false, Time::Short, 0},      // 1H_SUPERMAN
};

}  // namespace

int32_t stuntMargin(int difficulty) {
  if (difficulty == 1) return 30;
  if (difficulty == 2) return 24;
  return 18;
}

StuntNeed stuntNeed(stuntName stunt, int32_t margin, int32_t ticks) {
  if (stunt < 0 || stunt >= STUNT_NUM_STUNTS) return {false, false, 0};
  const NeedRow& row = kNeeds[stunt];
  switch (row.need) {
    case Need::Never:
      return {false, false, 0};
    case Need::Fixed:
      if (!(ticks > row.needTicks)) return {false, false, 0};
      break;
    case Need::Margin:
      if (!(ticks > margin + row.needTicks)) return {false, false, 0};
      break;
  }
  int32_t time = kShortStuntTime;
  switch (row.time) {
    case Time::Short:
      break;
    case Time::Held:
      time = kHeldStuntTime;
      break;
    case Time::Less:
      time = ticks - (margin + row.timeTicks);
      break;
    case Time::LessFixed:
      time = ticks - row.timeTicks;
      break;
  }
  return {true, row.hold, time};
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

  const bool loadWindow = caughtALoad < kMarkedWindow && (pre.preFlags & CAIPreCalc::kPreLoadWindow) != 0;
  if (airTime < 0 && (loadWindow || caughtADouble < kMarkedWindow)) {
    airType = static_cast<stuntName>(GetRandom32Bits() % STUNT_NUM_STUNTS);
    const int32_t ticks = static_cast<int32_t>(pre.getLandTime());
    CStuntMgr* tree = CStuntMgr::theStuntMgr;
    const unsigned seed = GetRandom32Bits();
    stuntInstructions[0] = DIR_NUM_DIRS;
    if (tree == nullptr || !tree->getInstructions(airType, stuntInstructions, stuntI2, seed))
      stuntInstructions[0] = DIR_NUM_DIRS;
    stuntIndex = 0;
    stuntFlags = 0;
    airTime = 0;
    pickTicks = ticks;
    ++picks;
    pickMargin = stuntMargin(pre.difficulty);
    const StuntNeed need = stuntNeed(airType, pickMargin, ticks);
    sequenceRunning = need.performed;
    pickPerformed = need.performed;
    if (need.performed) {
      if (need.hold) stuntFlags |= kHoldLast;
      airTime = need.stuntTime;
      topAirTime = need.stuntTime;
    }
  }

  const bool feeding = airTime > 0 || (sequenceRunning && (stuntFlags & kHoldLast) == 0);
  if (!feeding) {
    sequenceRunning = false;
    return 0.0f;
  }
  // Never below 0 in the air: -1 means ready to pick, and a jump gets one pick.
  airTime = std::max(airTime - 2 * pre.numFrames, 0);
  packet.aiFlags |= kAiStunt;
  packet.stuntI2 = stuntI2;
  const stuntDir e = stuntIndex < kStuntInstructionEntries ? stuntInstructions[stuntIndex] : DIR_NUM_DIRS;
  if (e == DIR_NUM_DIRS) {
    if (stuntFlags & kHoldLast) {
      // Hold the last direction given; a list with none holds nothing.
      packet.stuntInfo = stuntIndex > 0 ? stuntInstructions[stuntIndex - 1] : DIR_NEUTRAL;
    } else {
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
