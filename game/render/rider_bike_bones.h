// The bones of the rider and bike skeletons that code outside the models
// names: the views that drive or read them, and the build tool that writes
// the models and motions on these skeletons. Plain constants only, so the
// build tool may read this header without linking the game.
//
// Model space is what the views turn by the fixed pre-rotation below before
// placing a bike or rider: x to the rider's left, y up, z forward, in
// centimetres (5 units make 5 cm).
#pragma once

#include <cstdint>

namespace rider_bones {

constexpr uint32_t kCount = 27;

constexpr uint32_t kRoot = 0;
constexpr uint32_t kWaist = 1;
constexpr uint32_t kLeftHand = 8;
constexpr uint32_t kRightHand = 13;
constexpr uint32_t kHead = 15;
constexpr uint32_t kLeftFoot = 20;
constexpr uint32_t kRightFoot = 25;

// Mirror pairs: bones kLeftArmFirst..+4 swap with kRightArmFirst..+4, kLeftLegFirst..+4 with
// kRightLegFirst..+4; every other bone is its own partner.
constexpr uint32_t kLeftArmFirst = 5, kRightArmFirst = 10, kLeftLegFirst = 17, kRightLegFirst = 22;
constexpr uint32_t kMirrorRun = 5;

// The mirror partner of bone `i` (0-26).
constexpr uint32_t mirrorOf(uint32_t i) {
  if ((i >= kLeftArmFirst && i < kLeftArmFirst + kMirrorRun) || (i >= kLeftLegFirst && i < kLeftLegFirst + kMirrorRun))
    return i + kMirrorRun;
  if ((i >= kRightArmFirst && i < kRightArmFirst + kMirrorRun) ||
      (i >= kRightLegFirst && i < kRightLegFirst + kMirrorRun))
    return i - kMirrorRun;
  return i;
}

}  // namespace rider_bones

namespace bike_bones {

constexpr uint32_t kCount = 12;

constexpr uint32_t kRoot = 0;
constexpr uint32_t kFork = 3;
constexpr uint32_t kFrontWheel = 4;
constexpr uint32_t kLeftPeg = 8;
constexpr uint32_t kRightPeg = 9;
constexpr uint32_t kSwingArm = 10;
constexpr uint32_t kRearWheel = 11;

// The fork's offset from its parent (the steering head) slides along the line at this angle in
// model (y, z): offset = d (sin a, cos a). kForkRestD is the d the bike view computes for a bike
// resting on flat ground (suspension rest length 0.4, settled to 0.28: d = 25 f / 40 - 25 with
// f = -20 + 1.2 x 12); the models' bind pose has the fork there, so the wheel sits on the axle.
constexpr float kForkLineAngle = -4.23f;
constexpr float kForkRestD = -28.5f;

}  // namespace bike_bones

// The fixed turn (about X, then Y, then Z, radians) that takes model space to the body's
// frame before the model is placed: model (x, y, z) becomes the body's (-x, z, y).
constexpr float kModelPreRotation[3] = {1.57079633f, 0.0f, 3.14159265f};
