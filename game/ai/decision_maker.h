// A computer rider's decision: every loaded module writes its orders into a
// shared working packet and bids a priority; the highest bid's orders win
// (the earlier module on a tie). CAIDecisionMaker runs the modules, marks the
// in-air state and applies the catch-up adjustment that bends the winning
// speed towards the chase target's race progress. Last, a rider on the ground
// too fast for a jump's face ahead (the pre-computation's kFaceTooFast) gets
// no nitro and no throttle until it is under the take-off help's speed, and
// likewise one whose throw would carry it past a jump's short landing
// (kThrowPastLanding) until its speed comes down onto it; no nitro either
// while a jump's face lies within the nitro's reach (kFaceInNitroReach),
// unless the flight the nitro gives still lands (kNitroLands), which the
// face rule then leaves the rider too.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/records/stunt_tree.h"

class CAIPreCalc;

// aiFlags: the extra orders of a CAIControlPacket.
constexpr uint32_t kAiNitro = 0x001;       // fire the nitro (when the bike has one)
constexpr uint32_t kAiAltLine = 0x002;     // ride the way-point line from the next decision on
constexpr uint32_t kAiWheelie = 0x008;     // hold the wheelie/stoppie control
constexpr uint32_t kAiStunt = 0x010;       // press stuntI2's button(s), then hold stuntInfo
constexpr uint32_t kAiPreLoad = 0x020;     // hold the pre-load control
constexpr uint32_t kAiPowerSlide = 0x040;  // hold the power-slide control
constexpr uint32_t kAiSlideBrake = 0x080;  // brake in the slide above 500 speed units
constexpr uint32_t kAiInAir = 0x100;       // the bike is in the air (set by the decision maker)
constexpr uint32_t kAiBrake = 0x200;       // brake: the bike is too fast for a bend ahead
constexpr uint32_t kAiCoast = 0x400;       // off the throttle for a jump (CAIBikeControl::slideSpeed)

// The orders of one decision. Speeds are in speed units: the bike's linear
// velocity length times 100; a wanted speed of 100 is full throttle.
struct CAIControlPacket {
  qmVector3d moveVec{0.0f, 0.0f, 0.0f};  // world direction the rider wants to move in
  int32_t speed = 0;
  float tolerance = 0.2f;  // dead zone of the steering and pitch tests
  stuntDir stuntInfo = DIR_LEFT;
  stuntType stuntI2 = STUNT_TYPE_A;
  uint32_t aiFlags = 0;
};

class CAIDecisionModule {
 public:
  // Writes orders into the working packet and returns the bid; -1.0 or less never wins.
  virtual float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) = 0;
  virtual ~CAIDecisionModule() = default;
};

class CAIDecisionMaker {
 public:
  static constexpr int kMaxModules = 8;

  CAIDecisionMaker() = default;
  ~CAIDecisionMaker();
  CAIDecisionMaker(const CAIDecisionMaker&) = delete;
  CAIDecisionMaker& operator=(const CAIDecisionMaker&) = delete;

  // Takes ownership; a module beyond the eighth is refused (and freed).
  void loadModule(CAIDecisionModule* module);
  // Frees the modules; unbinds the bike.
  void reset();
  // One decision covering `frames` pictures; the winning orders go to `out`.
  void createOrders(CAIControlPacket& out, int frames);

  CAIDecisionModule* decisionModules[kMaxModules] = {};
  int32_t numModules = 0;
  int32_t bikeID = -1;
  int32_t chaseID = -1;  // 0 or below: no lead-dependent catch-up
  int16_t difficulty = 2;
  int16_t useDifficulty = 2;
  uint8_t bAltLine = 0;
  int32_t lastWinner = -1;  // load index of the last decision's winning module; -1 none
};

// The no-winner packet: tolerance 0.2, everything else zero.
inline CAIControlPacket freshControlPacket() { return CAIControlPacket{}; }
