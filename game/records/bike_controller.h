// CBikeController: turns one racer's control state (a mask of virtual
// controls and ten analog bytes) into the PKT_ACTION packets its bike reads,
// and drives the racer's stunt-tree walk while the bike is in the air. The
// race controller fills it from a player's pad and the AI's bike control
// fills the same fields, so human and computer riders make identical packets.
// A packet goes out only when the action word or an analog byte changes; the
// bike keeps acting on the last one. One call per half-step.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/packet.h"
#include "game/records/stunt_tree.h"

// Virtual controls (bit = 1 << control) the bike controller reads.
constexpr uint32_t kControlUp = 0x1;
constexpr uint32_t kControlDown = 0x2;
constexpr uint32_t kControlLeft = 0x4;
constexpr uint32_t kControlRight = 0x8;
constexpr uint32_t kControlPreload = 0x10;
constexpr uint32_t kControlStuntA = 0x20;  // first stunt button: wheelie or stoppie on the ground
constexpr uint32_t kControlWhip = 0x40;    // whip in the air, power slide on the ground
constexpr uint32_t kControlStuntB = 0x80;  // second stunt button
constexpr uint32_t kControlAccel = 0x100;
constexpr uint32_t kControlCamera = 0x200;
constexpr uint32_t kControlBrake = 0x400;
constexpr uint32_t kControlNitro = 0x800;

// Analog bytes of a bike packet's _parms.
enum BikeParm : int {
  PARM_UP = 0,
  PARM_DOWN = 1,
  PARM_LEFT = 2,
  PARM_RIGHT = 3,
  PARM_ACCEL = 4,
  PARM_BRAKE = 5,
  PARM_NITRO = 6,
  PARM_CAMERA = 7,
  PARM_STUNT = 8,           // a stuntName, written when a stunt is sent
  PARM_STUNT_REVERSED = 9,  // its reversed flag
  PARM_COUNT = 10
};

constexpr float kAirborneDistance = 75.0f;  // game units to the ground from which the bike is in the air
constexpr uint8_t kStickCrossing = 181;     // a direction byte reaching this feeds the stunt tree
constexpr uint8_t kStickCentre = 120;       // all four below this: the stick is back at the centre

class CBikeController {
 public:
  CBikeController();

  // analogControl from controlFlags and the caller's ten bytes: a set control
  // takes its byte (255 when that is 0), a clear one 0; bytes 8 and 9 stay.
  void DtoA(const unsigned char* pressed);
  // At most one packet per call, for the bike at bikeID; nothing without a bike.
  void fillPackets(std::vector<CPacket>& packets);
  // Feeds the stick to the racer's stunt walk; the stunt it gives, or STUNT_INVALID.
  stuntName getStuntName();

  int32_t bikeID;  // the bike's object index; -1 no bike
  uint8_t analogControl[PARM_COUNT];
  uint8_t oldAnalogControl[PARM_COUNT];
  uint32_t controlFlags;
  uint32_t oldControlFlags;
  uint32_t oldBikePacket;
  uint32_t lastDir;     // the last stunt direction fed, a stuntDir (DIR_NEUTRAL when none)
  uint32_t stuntDelay;  // calls a stunt node must be held to give its stunt

 private:
  uint32_t groundActions(uint32_t word) const;
  uint32_t airActions(uint32_t word, bool& steer);
  uint32_t steering(uint32_t word) const;
  void takeStunt(uint32_t& word, stuntName stunt, int32_t reversed);
};
