/*
 * Builds a bike's action word from its control bits and queues a packet when the word or an analog
 * byte differs from the previous call. The caller sets controlFlags and the analog bytes, through
 * DtoA or directly, before fillPackets. That picks ground or air rules by the bike's height, then
 * adds steering unless a stunt takes the stick. The old copies saved at its end let the next call
 * detect stick crossings and released stunt buttons.
 */
#include "game/records/bike_controller.h"

#include <cstring>

#include "game/records/racer_bike.h"

namespace {

constexpr uint32_t kStuntButtons = kControlStuntA | kControlStuntB;
// Used both as the starting stuntDelay and as the count passed when the stunt buttons are let go.
constexpr unsigned kForcedHold = 15;

struct ControlByte {
  uint32_t control;
  BikeParm parm;
};
// Preload, whip and the stunt buttons have no analog byte, so they reach the bike through the
// action word alone.
constexpr ControlByte kControlBytes[] = {
    {kControlUp, PARM_UP},       {kControlDown, PARM_DOWN},     {kControlLeft, PARM_LEFT},
    {kControlRight, PARM_RIGHT}, {kControlAccel, PARM_ACCEL},   {kControlBrake, PARM_BRAKE},
    {kControlNitro, PARM_NITRO}, {kControlCamera, PARM_CAMERA},
};

// Directions in the order their crossings are taken.
struct StickDir {
  BikeParm parm;
  stuntDir dir;
};
// getStuntName stops at the first crossing, so this order decides which of two directions reached
// together counts.
constexpr StickDir kStickDirs[] = {
    {PARM_UP, DIR_UP}, {PARM_DOWN, DIR_DOWN}, {PARM_RIGHT, DIR_RIGHT}, {PARM_LEFT, DIR_LEFT}};

}  // namespace

// With bikeID -1 fillPackets does nothing until a bike is assigned. The zeroed old state means
// that a bike on the ground with no control set sends no first packet.
CBikeController::CBikeController()
    : bikeID(-1), controlFlags(0), oldControlFlags(0), oldBikePacket(0), lastDir(DIR_NEUTRAL), stuntDelay(kForcedHold) {
  std::memset(analogControl, 0, sizeof analogControl);
  std::memset(oldAnalogControl, 0, sizeof oldAnalogControl);
}

void CBikeController::DtoA(const unsigned char* pressed) {
  for (const ControlByte& c : kControlBytes) {
    const uint8_t amount = pressed != nullptr ? pressed[c.parm] : 0;
    // A held accelerator with byte 90 gives 90, with byte 0 or a null array 255; once released it
    // gives 0 whatever the byte says.
    analogControl[c.parm] = (controlFlags & c.control) ? (amount != 0 ? amount : 255) : 0;
  }
}

void CBikeController::fillPackets(std::vector<CPacket>& packets) {
  if (bikeID < 0) return;
  IRacerBike* bike = findRacerBike(bikeID);
  if (bike == nullptr) return;
  // Exactly 75 units already counts as airborne.
  const bool airborne = !(bike->getDistToGround() < kAirborneDistance);

  uint32_t word = 0;
  if (controlFlags & kControlBrake) word |= bikeActionBit(BIKEACTION_BRAKE);
  if (controlFlags & kControlAccel) word |= bikeActionBit(BIKEACTION_ACCEL);
  if (controlFlags & kControlPreload) word |= bikeActionBit(BIKEACTION_PRELOAD);
  if (controlFlags & kControlNitro) word |= bikeActionBit(BIKEACTION_NITRO);

  bool steer = true;
  if (!airborne) {
    word = groundActions(word);
    // Landing drops a half-entered stunt, and clearing lastDir lets the next jump start with any
    // direction.
    if (CStuntMgr::theStuntMgr != nullptr) CStuntMgr::theStuntMgr->reset(bikeID);
    lastDir = DIR_NEUTRAL;
  } else {
    word = airActions(word, steer);
  }
  if (steer) word = steering(word);

  // A stick byte moving from 200 to 201 is enough to send, even with the same action word.
  if (word != oldBikePacket || std::memcmp(analogControl, oldAnalogControl, sizeof analogControl) != 0)
    packets.emplace_back(bikeID, CPacket::PKT_ACTION, static_cast<int>(word), analogControl);
  // Saved only now because airActions and getStuntName compare against the previous call's values.
  oldControlFlags = controlFlags;
  oldBikePacket = word;
  std::memcpy(oldAnalogControl, analogControl, sizeof analogControl);
}

uint32_t CBikeController::groundActions(uint32_t word) const {
  if (controlFlags & kControlStuntA) {
    // Brake is tested first, so holding both brake and accelerator gives a stoppie.
    if (controlFlags & kControlBrake)
      word |= bikeActionBit(BIKEACTION_STOPPIE);
    else if (controlFlags & kControlAccel)
      word |= bikeActionBit(BIKEACTION_WHEELIE);
  }
  return word;
}

// In the air a held stunt button drives the walk and stops steering, forward,
// back and whip; letting go forces the stunt of the node reached.
uint32_t CBikeController::airActions(uint32_t word, bool& steer) {
  CStuntMgr* stunts = CStuntMgr::theStuntMgr;
  if (controlFlags & kStuntButtons) {
    steer = false;
    const stuntName stunt = getStuntName();
    if (stunt != STUNT_INVALID) {
      takeStunt(word, stunt, stunts != nullptr ? stunts->isReversed(bikeID) : 0);
      lastDir = DIR_NEUTRAL;
    }
    return word;
  }
  // Reached only when both stunt buttons are up and at least one was down last call; letting go of
  // one of two stays in the branch above.
  if (oldControlFlags & kStuntButtons) {
    steer = false;
    stuntName stunt = STUNT_INVALID;
    int32_t reversed = 0;
    if (stunts != nullptr) {
      stunt = stunts->getStunt(bikeID, 1, kForcedHold);
      // The reversed flag has to be read before reset starts the walk over.
      reversed = stunts->isReversed(bikeID);
      stunts->reset(bikeID);
    }
    if (stunt != STUNT_INVALID) takeStunt(word, stunt, reversed);
    lastDir = DIR_NEUTRAL;
    return word;
  }
  if (controlFlags & kControlDown)
    word |= bikeActionBit(BIKEACTION_BACK);
  else if (controlFlags & kControlUp)
    word |= bikeActionBit(BIKEACTION_FORWARD);
  if (controlFlags & kControlWhip) word |= bikeActionBit(BIKEACTION_WHIP);
  return word;
}

void CBikeController::takeStunt(uint32_t& word, stuntName stunt, int32_t reversed) {
  // These bytes are part of the change test in fillPackets, so a different stunt on the very next
  // call is still sent although the stunt bit was already set.
  analogControl[PARM_STUNT] = static_cast<uint8_t>(stunt);
  analogControl[PARM_STUNT_REVERSED] = static_cast<uint8_t>(reversed);
  word |= bikeActionBit(BIKEACTION_STUNT);
}

// One steering bit at most: left wins over right, then the slide combinations in order.
uint32_t CBikeController::steering(uint32_t word) const {
  const bool left = (controlFlags & kControlLeft) != 0;
  if (!left && !(controlFlags & kControlRight)) return word;
  const bool brake = (controlFlags & kControlBrake) != 0;
  const bool accel = (controlFlags & kControlAccel) != 0;
  const bool slide = (controlFlags & kControlWhip) != 0;
  // The fullest combination comes first; otherwise brake, accelerator and slide together would
  // match a two-control case. Slide alone falls through to a plain turn.
  if (brake && accel && slide)
    return word |
           bikeActionBit(left ? BIKEACTION_LEFT_POWERSLIDE_ACCEL_BRAKE : BIKEACTION_RIGHT_POWERSLIDE_ACCEL_BRAKE);
  if (brake && slide)
    return word | bikeActionBit(left ? BIKEACTION_LEFT_POWERSLIDE_BRAKE : BIKEACTION_RIGHT_POWERSLIDE_BRAKE);
  if (accel && slide)
    return word | bikeActionBit(left ? BIKEACTION_LEFT_POWERSLIDE_ACCEL : BIKEACTION_RIGHT_POWERSLIDE_ACCEL);
  return word | bikeActionBit(left ? BIKEACTION_LEFT_TURN : BIKEACTION_RIGHT_TURN);
}

stuntName CBikeController::getStuntName() {
  CStuntMgr* stunts = CStuntMgr::theStuntMgr;
  const bool a = (controlFlags & kControlStuntA) != 0, b = (controlFlags & kControlStuntB) != 0;
  if (!a && !b) return STUNT_INVALID;
  if (stunts == nullptr) return STUNT_INVALID;
  stunts->setStuntType(bikeID, a && b ? STUNT_TYPE_BOTH : (a ? STUNT_TYPE_A : STUNT_TYPE_B));

  bool crossed = false;
  stuntName stunt = STUNT_INVALID;
  for (const StickDir& s : kStickDirs) {
    // A crossing needs the byte below 181 last call and at or above it now: 150 to 200 counts, 200
    // to 255 does not.
    if (analogControl[s.parm] >= kStickCrossing && oldAnalogControl[s.parm] < kStickCrossing) {
      crossed = true;
      // A stick going 200, 150, 200 crosses again but feeds nothing, because lastDir is still that
      // direction.
      if (s.dir != static_cast<stuntDir>(lastDir)) {
        stunt = stunts->addButtonPress(bikeID, s.dir);
        lastDir = s.dir;
      }
      // One direction at most is fed per call.
      break;
    }
  }
  // The same direction twice needs the stick back near the centre in between.
  if (!crossed && analogControl[PARM_UP] < kStickCentre && analogControl[PARM_DOWN] < kStickCentre &&
      analogControl[PARM_LEFT] < kStickCentre && analogControl[PARM_RIGHT] < kStickCentre)
    lastDir = DIR_NEUTRAL;
  if (stunt != STUNT_INVALID) return stunt;
  // No new press completed a stunt, so ask whether the node reached has been held for stuntDelay
  // calls.
  return stunts->getStunt(bikeID, 0, stuntDelay);
}
