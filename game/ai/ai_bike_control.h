// CAIBikeControl: holds a computer rider's virtual buttons as a player holds
// pad buttons, from the winning orders of each decision, and hands them to
// the rider's own CBikeController, so computer and human riders reach their
// bikes through identical packets. Steering and nitro presses are spaced at
// least JITTER_CONTROL pictures apart.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/packet.h"
#include "game/records/bike_controller.h"

struct CAIControlPacket;

// Virtual buttons (buttonFlags).
constexpr uint32_t kAiButtonLeft = 0x0001;
constexpr uint32_t kAiButtonRight = 0x0002;
constexpr uint32_t kAiButtonAccel = 0x0004;
constexpr uint32_t kAiButtonStuntA = 0x0008;  // wheelie/stoppie on the ground
constexpr uint32_t kAiButtonStuntB = 0x0010;
constexpr uint32_t kAiButtonDown = 0x0020;
constexpr uint32_t kAiButtonUp = 0x0040;
constexpr uint32_t kAiButtonNitro = 0x0080;
constexpr uint32_t kAiButtonCamera = 0x0100;  // only ever released
constexpr uint32_t kAiButtonBrake = 0x0200;
constexpr uint32_t kAiButtonSlide = 0x0400;  // power slide on the ground, whip in the air
constexpr uint32_t kAiButtonPreLoad = 0x0800;
constexpr uint32_t kAiButtonInStunt = 0x1000;  // marker: a stunt is in progress

class CAIBikeControl {
 public:
  static constexpr int32_t JITTER_CONTROL = 10;
  // Bike-controller calls (one per decision) a stunt-tree node must be held
  // to give its stunt. Two equal directions in a row hold their first node
  // for the press and for the centred stick between them, so a node gives
  // its stunt only on a third call; at two, up-up would stop at up's stunt.
  static constexpr uint32_t kStuntHoldDecisions = 3;

  CAIBikeControl() = default;
  ~CAIBikeControl();
  CAIBikeControl(const CAIBikeControl&) = delete;
  CAIBikeControl& operator=(const CAIBikeControl&) = delete;

  void initWithBikeID(int bikeID);
  // Holds the buttons the orders ask for and appends the bike's packet when
  // its controls changed. `altLine`: the alternative line was just asked for
  // (steering may change at once). Returns the number of packets appended.
  int TranslateAndAppend(const CAIControlPacket& orders, std::vector<CPacket>& packets, bool altLine, int frames);
  void UseTheControls(const CAIControlPacket& orders, int bikeID, bool altLine, int frames);

  int32_t buttonTime = JITTER_CONTROL;
  int32_t brakeTime = 0;
  uint32_t buttonFlags = 0;
  uint32_t controlFlags = 0;
  int32_t lastSpeed = 0;
  // The highest wanted speed of the power slide under way, which pressed the throttle at it without
  // moving lastSpeed; 0 out of a slide. An order off the throttle (kAiCoast) on the decision that ends the
  // slide falls from it too: otherwise a rider told off the throttle before the slide, told it again after
  // it, saw no fall and kept the throttle the slide pressed (o06: on over the take-off help's speed into a
  // jump's face, and the help's speed up the face flew it past a short landing).
  int32_t slideSpeed = 0;
  int32_t brakeSpeed = 0;  // not used
  uint8_t analogControl[PARM_COUNT] = {};
  CBikeController* pBikeController = nullptr;

 private:
  // Returns true when the button was newly pressed.
  bool press(uint32_t button);
  void release(uint32_t buttons);
  // A steering or nitro press: newly pressed restarts the jitter timer.
  void pressTimed(uint32_t button);
};
