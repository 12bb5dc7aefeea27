#include "tools/qmbuild/common/motions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "engine/base/quaternion.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace qmbuild {
namespace {

constexpr float kPi = 3.14159265f;

enum class Shape { kRamp, kUpAndBack, kLoop, kHeldSway, kToMiddle, kCrouchPop };

struct Turn {
  uint8_t bone;
  float x, y, z;  // radians about model x (pitch), y (yaw), z (roll); X first
};

struct MotionDef {
  uint32_t index;
  MotionSkeleton skeleton;
  uint32_t frames;  // the length is (frames + 0.5) / 60
  Shape shape;
  std::vector<Turn> turns;
  float shift[3];  // root shift at full weight (cm)
  bool spins;      // the whole body turns about the pivot
  float spin[3];   // that turn at full weight, about x, y, z (X first); a full turn runs on over the motion
  float pivot[3];  // model space
  // Turns added on top at the shape's weight times sin(2 pi cycles f): legs that walk or scissor while a
  // stunt is held. A whole number and a half of cycles puts a full swing at the middle.
  std::vector<Turn> swing;
  float cycles;
};

constexpr MotionSkeleton R = MotionSkeleton::kRider, B = MotionSkeleton::kBike;
constexpr Shape kRamp = Shape::kRamp, kUp = Shape::kUpAndBack, kLoop = Shape::kLoop, kHeldSway = Shape::kHeldSway,
                kToMiddle = Shape::kToMiddle, kCrouchPop = Shape::kCrouchPop;
constexpr float kRearAxle[3] = {0, -4, -9}, kMid[3] = {0, 40, 70}, kGroundMid[3] = {0, -40, 75};

// The riding sway of the rider (0, and 11, 16, 67 which no view reads) and of the bike (18, 68): the
// attack stance working over the bumps: the body pumps forward and down over the bars (elbows and knees
// give, the hands and feet stay on the grips and pegs) and back up, the head kept level to see ahead.
const std::vector<Turn> kRiding = {{1, 0.14f, 0, 0}, {3, 0.06f, 0, 0}, {15, -0.16f, 0.05f, 0}};
const std::vector<float> kRidingBob = {0, -4.0f, 3.0f};
const std::vector<Turn> kBikeRiding = {{0, 0.01f, 0, 0}};

// The Superman family: the whole body lifted off the seat and pitched forward about the hips until it
// lies level behind the bars, legs straight out behind, head up to see ahead; variants add a look back
// over the left shoulder, the right hand reaching back for the fender, or the right arm out to the side.
const std::vector<Turn> kSuperman = {{0, 1.0f, 0, 0},  {1, 0.2f, 0, 0},   {17, 1.4f, 0, 0.1f},
                                     {22, 1.4f, 0, -0.1f}, {18, -1.6f, 0, 0}, {23, -1.6f, 0, 0},
                                     {15, -0.8f, 0, 0}};
const std::vector<Turn> kLookBack = {{4, 0, 0.6f, 0}, {15, 0, 0.9f, 0}, {1, 0, 0.3f, 0}};
const std::vector<Turn> kFenderReach = {{1, 0, -0.3f, 0}};
const std::vector<Turn> kArmOut = {{11, 0.6f, 0, -1.3f}, {12, 0, 0, -0.3f}};
const std::vector<float> kSupermanLift = {0, 32, -12};

// The whip: rider and bike turn together about the pivot, the tail kicked out to the right and the bike
// laid nearly flat on its side; the rider twists and rolls back against it at the waist, so the body stays
// nearer upright over the flat bike, head turned to look down at the landing; the bars turn a little the
// way the nose went.
constexpr float kWhipSpin[3] = {0.1f, -0.55f, 1.25f};
const std::vector<Turn> kWhipRider = {{1, 0, 0.15f, -0.3f}, {3, 0, 0.05f, -0.1f}, {15, 0.2f, -0.3f, -0.45f}};
const std::vector<Turn> kWhipBike = {{2, 0, -0.15f, 0}};

std::vector<Turn> operator+(std::vector<Turn> a, const std::vector<Turn>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MotionDef def(uint32_t index, MotionSkeleton s, uint32_t frames, Shape shape, const std::vector<Turn>& turns,
              const std::vector<float>& shift = {0, 0, 0}) {
  MotionDef d{index, s, frames, shape, turns, {0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, {}, 0};
  int k = 0;
  for (float v : shift) d.shift[k++] = v;
  return d;
}

MotionDef spun(MotionDef d, std::initializer_list<float> angles, const float pivot[3]) {
  d.spins = true;
  int k = 0;
  for (float a : angles) d.spin[k++] = a;
  for (k = 0; k < 3; ++k) d.pivot[k] = pivot[k];
  return d;
}
MotionDef swung(MotionDef d, std::initializer_list<Turn> swing, float cycles) {
  d.swing = swing;
  d.cycles = cycles;
  return d;
}

MotionDef spun(MotionDef d, int axis, float angle, const float pivot[3]) {
  float angles[3] = {0, 0, 0};
  angles[axis] = angle;
  return spun(d, {angles[0], angles[1], angles[2]}, pivot);
}

// Rider bones: 0 root (the whole body, about the hips), 1 waist, 2 spine, 3 chest, 4 neck, 6/11 upper
// arms, 7/12 forearms, 15 head, 16 pelvis, 17/22 hips, 18/23 knees. Bike bones: 0 root, 2 steering head.
// In model space (x left, y up, z forward) a positive turn about x takes up toward forward and down toward
// back (a leg swings back, the torso leans forward, the bike's nose dips); about y forward toward left;
// about z left toward up (the body rolls right, either leg swings to the left, the left arm rises).
// At rest the thigh points 51 degrees forward of straight down and the knee is bent 105 degrees: a knee
// turn of -1.8 straightens the leg, a hip turn of -0.7 lifts the thigh level ahead, +2.4 level behind.
const std::vector<MotionDef>& motionTable() {
  static const std::vector<MotionDef> table = {
      def(0, R, 60, kLoop, kRiding, kRidingBob),                      // riding
      spun(def(1, R, 30, kRamp, {}), 2, -0.12f, kGroundMid),          // stop: the bike leans on the left foot
      spun(def(2, B, 30, kRamp, {}), 2, -0.12f, kGroundMid),          // stop lean
      def(3, R, 30, kRamp, {{3, 0, -0.25f, 0}, {15, 0, -0.3f, 0}}),   // wheel right
      def(4, B, 30, kRamp, {{2, 0, -0.5f, 0}}),                       // wheel right
      def(5, R, 30, kRamp, {{3, 0, 0.25f, 0}, {15, 0, 0.3f, 0}}),     // wheel left
      def(6, B, 30, kRamp, {{2, 0, 0.5f, 0}}),                        // wheel left
      // In-air whip, shown up to its middle at the bike's whip amount: the bike kicked sideways and laid
      // flat, the rider's body kept upright against it, holding on.
      spun(def(7, R, 40, kToMiddle, kWhipRider), {kWhipSpin[0], kWhipSpin[1], kWhipSpin[2]}, kMid),
      spun(def(8, B, 40, kToMiddle, kWhipBike), {kWhipSpin[0], kWhipSpin[1], kWhipSpin[2]}, kMid),
      // Turn lean: the body hangs off into the turn over the inside (left) peg, chest down to the bars and
      // the outside elbow up, the head kept level, the inside leg out ahead for the ground.
      def(9, R, 40, kRamp,
          {{1, 0.25f, 0.1f, -0.45f}, {3, 0.1f, 0, -0.15f}, {15, -0.15f, 0, 0.5f}, {17, -0.8f, 0, 0.7f},
           {18, -0.9f, 0, 0}},
          {7, -4, 4}),
      def(10, R, 30, kUp, {{1, 0.45f, 0, 0}, {15, -0.3f, 0, 0}}, {0, -3, 6}),  // accelerate: over the bars
      def(11, R, 60, kLoop, kRiding, kRidingBob),                              // the riding pose, read by no view
      // Crashes: thrown clear, tumbling (arms and legs flung about), lying on the front, curled, standing.
      swung(def(12, R, 45, kLoop, {{6, 0, 0, 1.2f}, {11, 0, 0, -1.2f}, {17, 0.6f, 0, 0}, {22, -0.6f, 0, 0}}),
            {{6, 0.6f, 0, 0}, {11, -0.6f, 0, 0}, {18, -0.8f, 0, 0}, {23, 0.6f, 0, 0}, {1, 0.3f, 0, 0}}, 2),
      def(13, R, 40, kRamp,
          {{1, 0.8f, 0, 0}, {17, -1.2f, 0, 0}, {22, -1.2f, 0, 0}, {6, -1.0f, 0, 0}, {11, -1.0f, 0, 0}}),
      // Lying on the front: held at its end in the resting crash states, looped in the moving ones, so it
      // sways about the pose.
      def(14, R, 40, kHeldSway,
          {{1, -0.6f, 0, 0}, {6, 0, 0, 1.3f}, {11, 0, 0, -1.3f}, {17, -0.5f, 0, 0}, {22, 0.3f, 0, 0.2f}, {15, 0.4f, 0, 0}}),
      // Rolling (looped as the body tumbles): tucked into a ball, chin down, knees to the chest, arms
      // wrapped round the shins, rocking a little in the tuck.
      swung(def(15, R, 40, kHeldSway,
                {{1, 0.9f, 0, 0}, {2, 0.3f, 0, 0}, {15, 0.5f, 0, 0}, {17, -1.6f, 0, 0}, {22, -1.6f, 0, 0},
                 {18, 0.5f, 0, 0}, {23, 0.5f, 0, 0}, {6, -1.0f, 0, -0.3f}, {11, -1.0f, 0, 0.3f}}),
            {{1, 0.15f, 0, 0}, {15, 0.1f, 0, 0}}, 1),
      def(16, R, 60, kLoop, kRiding, kRidingBob),  // the riding pose
      // Crash standing, the way back to the bike: up on straight legs, a little hunched and dazed, walking
      // (looped while the body moves, held where it stops): a stride a loop, each arm swinging against
      // its leg, the knee of the leg going forward bent.
      swung(def(17, R, 40, kHeldSway,
                {{1, 0.25f, 0, 0}, {15, -0.2f, 0, 0}, {17, 0.85f, 0, 0}, {22, 0.85f, 0, 0}, {18, -1.5f, 0, 0},
                 {23, -1.5f, 0, 0}, {6, 1.1f, 0, -0.2f}, {11, 1.1f, 0, 0.2f}},
                {0, 18, 0}),
            {{17, -0.45f, 0, 0}, {22, 0.45f, 0, 0}, {18, 0.3f, 0, 0}, {23, -0.3f, 0, 0}, {6, 0.5f, 0, 0},
             {11, -0.5f, 0, 0}, {1, 0, 0.12f, 0}},
            1),
      def(18, B, 60, kLoop, kBikeRiding),                                             // riding
      def(19, R, 30, kRamp, {{1, 0, 0, 0.3f}, {15, 0, 0, -0.2f}}),        // side shift
      def(20, B, 30, kRamp, {{0, 0, 0, -0.08f}}),                                     // side shift
      def(21, R, 30, kRamp, {{1, 0.55f, 0, 0}, {15, -0.35f, 0, 0}}, {0, 2, 10}),      // forward shift
      def(22, B, 30, kRamp, {{0, 0.03f, 0, 0}}),                                      // forward shift
      // Stunts (rows 0-39 of the stunt tables), held at their middle while the button is held.
      def(23, R, 70, kUp, kSuperman + kLookBack, kSupermanLift),                                        // Superman Look Back
      def(24, R, 70, kUp, {{0, -0.25f, 0, 0}, {1, -0.2f, 0, 0}, {6, -0.3f, 0, 2.2f}, {11, -0.3f, 0, -2.2f},
                           {15, -0.3f, 0, 0}}, {0, 40, 18}),                                             // Cliffhanger
      def(25, R, 60, kUp, {{1, 0.3f, -0.5f, 0}, {17, 1.0f, 0, 0.3f}, {22, 1.0f, 0, -0.3f}, {18, -0.6f, 0, 0},
                           {23, -0.6f, 0, 0}}, {0, 20, 0}),                                              // Fender Grab
      swung(def(26, R, 80, kUp, {{1, -0.3f, 0, 0}, {17, -0.9f, 0, 0}, {22, -0.9f, 0, 0}, {18, -0.6f, 0, 0},
                                 {23, -0.6f, 0, 0}}, {0, 18, 0}),
            {{17, 0.9f, 0, 0}, {22, -0.9f, 0, 0}}, 1.5f),                                                // Cat Walk
      def(27, R, 60, kUp, {{0, -0.2f, 0, 0}, {6, 0, 0, 1.6f}, {11, 0, 0, -1.6f}, {17, 1.2f, 0, 0.5f},
                           {22, 1.2f, 0, -0.5f}, {18, -1.0f, 0, 0}, {23, -1.0f, 0, 0}, {15, -0.3f, 0, 0}},
          {0, 30, 0}),                                                                                   // Look Ma, Nothing
      def(28, R, 60, kUp, {{1, -0.3f, 0, 0}, {17, -1.5f, 0, -0.5f}, {18, -0.9f, 0, 0}}, {0, 12, 0}),      // Saran Wrap
      def(29, R, 70, kUp, {{1, -1.6f, 0, 0}, {6, -1.0f, 0, 0.3f}, {11, -1.0f, 0, -0.3f}, {7, -0.5f, 0, 0},
                           {12, -0.5f, 0, 0}, {15, 0.3f, 0, 0}}, {0, 12, 0}),                            // Lazy Boy
      def(30, R, 80, kUp, {{0, 0.6f, 0, 0}, {17, 0.9f, 0, 1.1f}, {22, 0.9f, 0, -1.1f}, {18, -1.5f, 0, 0},
                           {23, -1.5f, 0, 0}, {15, -0.5f, 0, 0}}, {0, 35, 0}),                           // Dravik
      def(31, R, 50, kUp, {{1, -0.3f, 0, 0}, {6, -0.4f, 0, 2.0f}, {11, -0.4f, 0, -2.0f}, {7, 0, 0, 0.3f},
                           {12, 0, 0, -0.3f}, {15, -0.3f, 0, 0}}, {0, 6, 0}),                            // Look Ma, No Hands
      def(32, R, 60, kUp, {{1, -0.5f, 0, 0}, {17, -1.2f, 0, 0.35f}, {22, -1.2f, 0, -0.35f}, {18, -1.5f, 0, -0.5f},
                           {23, -1.5f, 0, 0.5f}}, {0, 18, -4}),                                          // Heel Clicker
      spun(def(33, R, 50, kUp, kWhipRider), {kWhipSpin[0], kWhipSpin[1], kWhipSpin[2]}, kMid),  // Whip It Good
      spun(def(34, B, 50, kUp, kWhipBike), {kWhipSpin[0], kWhipSpin[1], kWhipSpin[2]}, kMid),
      def(35, R, 60, kUp, {{1, 0, 0.5f, 0}, {15, 0, 0.4f, 0}, {22, 1.3f, 0, 1.3f}, {23, -1.2f, 0, 0}},
          {8, 6, 0}),                                                                                    // Nac Nac
      def(36, B, 60, kUp, {{0, 0, 0.2f, 0}}),
      def(37, R, 50, kUp, {{1, 0, 0, -0.2f}, {17, -0.4f, 0, 1.3f}, {22, -0.6f, 0, 1.6f}, {18, -1.0f, 0, 0},
                           {23, -1.0f, 0, 0}}, {6, 12, 0}),                                              // No Foot CanCan
      def(38, B, 50, kUp, {{0, 0, 0, 0.15f}}),
      spun(def(39, R, 90, kUp, {{1, 0.4f, 0, 0}, {15, -0.3f, 0, 0}}), 0, -2 * kPi, kMid),              // Backflip
      spun(def(40, B, 90, kUp, {}), 0, -2 * kPi, kMid),
      spun(def(41, R, 80, kUp, {{17, -0.3f, 0, 1.3f}, {18, -1.0f, 0, 0}, {15, 0, 0.4f, 0}}), 1, 2 * kPi, kMid),  // Kickin 360
      spun(def(42, B, 80, kUp, {}), 1, 2 * kPi, kMid),
      spun(def(43, R, 80, kUp, {{1, 0.3f, 0, 0}}), 2, 2 * kPi, kMid),  // Barrel Roll
      spun(def(44, B, 80, kUp, {}), 2, 2 * kPi, kMid),
      def(45, R, 70, kUp, {{0, 0.6f, 0, 0}, {17, 1.6f, 0, 0.3f}, {22, 1.6f, 0, -0.3f}, {18, -1.2f, 0, 0},
                           {23, -1.2f, 0, 0}, {15, -0.5f, 0, 0}}, {0, 25, -6}),                          // Vornattack
      def(46, B, 70, kUp, {{0, 0.3f, 0, 0}}),
      def(47, R, 80, kUp, {{0, 2.6f, 0, 0}, {17, 1.4f, 0, 0.15f}, {22, 1.4f, 0, -0.15f}, {18, -1.8f, 0, 0},
                           {23, -1.8f, 0, 0}, {15, -0.6f, 0, 0}}, {0, 58, 38}),                          // Kiss Of Death
      def(48, B, 80, kUp, {{0, 0.6f, 0, 0}}),
      def(49, R, 60, kUp, {{1, -0.4f, 0, 0}, {17, -1.3f, 0, -0.1f}, {22, -1.3f, 0, 0.1f}, {18, -1.2f, 0, 0},
                           {23, -1.2f, 0, 0}}, {0, 28, 10}),                                             // Barhop
      def(50, B, 60, kUp, {{0, 0.1f, 0, 0}}),                                                            // BarHop - BIKE
      def(51, R, 70, kUp, {{0, 0, 0, 0.5f}, {1, 0, 0, 0.3f}, {17, 0.3f, 0, 0.8f}, {22, 0.3f, 0, 1.0f}},
          {35, 10, 0}),                                                                                  // Kelvask
      def(52, B, 70, kUp, {{0, 0, 0, -0.4f}}),
      swung(def(53, R, 60, kUp, {{17, 0.9f, 0, 0}, {22, -1.1f, 0, 0}, {18, -1.0f, 0, 0}, {23, -1.0f, 0, 0}},
                {0, 15, 0}),
            {{17, 0.7f, 0, 0}, {22, -0.7f, 0, 0}}, 1.5f),  // Indian Air
      def(54, B, 60, kUp, {{0, 0, 0.3f, 0}}),
      def(55, R, 60, kUp, {{1, -0.4f, 0, 0}, {22, -0.5f, 0, 1.5f}, {23, -1.0f, 0, 0}}, {4, 10, 0}),        // Cat Nac
      def(56, B, 60, kUp, {{0, 0, 0, 0.2f}}),
      def(57, R, 60, kUp, kSuperman + kFenderReach, kSupermanLift),  // Superman Fender Grab
      def(58, B, 60, kUp, {{0, 0.2f, 0, 0}}),
      def(59, R, 60, kUp, kSuperman + kArmOut, kSupermanLift),  // 1 hand Superman
      def(60, B, 60, kUp, {{0, 0.2f, 0, 0}}),
      def(61, R, 60, kUp, {{1, 0.3f, 0, 0}, {22, 1.6f, 0, 1.0f}, {17, 1.2f, 0, 0}, {18, -1.2f, 0, 0},
                           {23, -1.2f, 0, 0}}, {0, 20, 0}),  // Crack Nac
      def(62, B, 60, kUp, {{0, 0, -0.3f, 0}}),
      // Pre-load: down into a deep crouch over the bike (held at the middle while the button is held),
      // then the spring off the lip: legs pushed straight, the body up and back, and back to riding. The
      // bike sinks on its springs under the crouch and rises with the spring.
      def(63, R, 30, kCrouchPop,
          {{1, 0.55f, 0, 0}, {3, 0.15f, 0, 0}, {15, -0.45f, 0, 0}},
          {0, -18, 4}),
      def(64, B, 30, kCrouchPop, {{0, -0.02f, 0, 0}}, {0, -7, 0}),
      def(65, R, 50, kRamp, {{17, -0.8f, 0, 0.7f}, {1, 0, 0, -0.4f}}),  // powerslide
      def(66, B, 50, kRamp, {{0, 0, 0.3f, 0}, {2, 0, -0.3f, 0}}),
      def(67, R, 60, kLoop, kRiding, kRidingBob),                           // the riding pose
      def(68, B, 60, kLoop, kBikeRiding),                                   // the riding pose
      spun(def(69, R, 40, kRamp, {{1, 0.2f, 0, 0}}), 0, -0.3f, kRearAxle),  // wheelie
      spun(def(70, B, 40, kRamp, {}), 0, -0.3f, kRearAxle),
  };
  return table;
}

float weightAt(Shape shape, float f) {
  switch (shape) {
    case Shape::kRamp:
      return f;
    case Shape::kUpAndBack:
      return std::sin(kPi * f);
    case Shape::kLoop:
      return std::sin(2 * kPi * f);
    case Shape::kHeldSway:
      // The whole pose at both ends, easing off a little between: it loops
      // without a jump, and its last frame, which a view holds, is the pose.
      return 1.0f - 0.15f * std::sin(kPi * f) * std::sin(kPi * f);
    case Shape::kToMiddle:
      // The whole pose by the middle, held after it: the in-air whip is shown up to its middle, at the
      // bike's whip amount.
      return f < 0.5f ? std::sin(kPi * f) : 1.0f;
    case Shape::kCrouchPop:
      // Down into the crouch by the middle (held there while the button is), then the spring: through
      // the riding pose into a stretch of 0.4 the crouch's size the other way (legs pushed straight,
      // the body up and back) and back to the riding pose.
      // The spring is over at 0.92 of the length, so the last frames are the riding pose.
      if (f < 0.5f) return std::sin(kPi * f);
      {
        const float c = std::cos(1.5f * kPi * std::min((f - 0.5f) / 0.42f, 1.0f));
        return c >= 0.0f ? c : 0.4f * c;
      }
  }
  return 0;
}

const MotionDef& defOf(uint32_t index) { return motionTable()[index]; }

}  // namespace

MotionSkeleton motionSkeleton(uint32_t index) {
  return index < kCommonMotions ? defOf(index).skeleton : MotionSkeleton::kRider;
}

uint32_t motionBoneCount(uint32_t index) {
  return motionSkeleton(index) == MotionSkeleton::kRider ? kRiderBones : kBikeBones;
}

namespace {

// The authored pose of motion `d` at t seconds into its `length`: the turns and the root shift at the
// shape's weight, then the whole-body spin about the pivot.
AnimPoseKey authoredKey(const MotionDef& d, const std::vector<_bone>& bones, float t, float length) {
  const float f = std::clamp(t / length, 0.0f, 1.0f);
  const float w = weightAt(d.shape, f);
  AnimPoseKey key;
  key.time = t;
  key.rotations.assign(bones.size(), _quaternion{});
  for (_quaternion& q : key.rotations) Q_Identity(&q);
  // A bone named twice takes the sum of its turns; the swing rides on the held pose.
  std::vector<std::array<float, 3>> angles(bones.size(), {0, 0, 0});
  const float swing = w * std::sin(2 * kPi * d.cycles * f);
  const auto addTurn = [&angles](const Turn& turn, float by) {
    if (turn.bone >= angles.size()) return;  // refused by commonMotionBytes
    angles[turn.bone][0] += turn.x * by;
    angles[turn.bone][1] += turn.y * by;
    angles[turn.bone][2] += turn.z * by;
  };
  for (const Turn& turn : d.turns) addTurn(turn, w);
  for (const Turn& turn : d.swing) addTurn(turn, swing);
  for (size_t b = 0; b < bones.size(); ++b)
    if (angles[b][0] != 0 || angles[b][1] != 0 || angles[b][2] != 0)
      Q_SetupFromAngles(&key.rotations[b], angles[b][0], angles[b][1], angles[b][2]);
  const _vector3d g0 = bones[0].globalPos;
  key.rootPosition = {g0.x + d.shift[0] * w, g0.y + d.shift[1] * w, g0.z + d.shift[2] * w};
  if (d.spins) {
    // The whole body turns about the pivot: the root's turn follows the spin, its position (g0 - P) S + P.
    // A full turn (flips and spins) runs on with the time; a part turn follows the shape's weight.
    const bool full = std::fabs(d.spin[0]) >= kPi || std::fabs(d.spin[1]) >= kPi || std::fabs(d.spin[2]) >= kPi;
    const float amount = full ? f : w;
    const float angles[3] = {d.spin[0] * amount, d.spin[1] * amount, d.spin[2] * amount};
    _quaternion spin;
    Q_SetupFromAngles(&spin, angles[0], angles[1], angles[2]);
    _matrix4 spinM, turnM, both;
    Q_SetupMatrix(&spin, &spinM);
    Q_SetupMatrix(&key.rotations[0], &turnM);
    M4_Mult(&both, &spinM, &turnM);  // the root's own turn first, then the spin
    Q_SetupFromMatrix(&key.rotations[0], &both);
    M4_ClearTranslations(&spinM);
    _vector3d rel = {key.rootPosition.x - d.pivot[0], key.rootPosition.y - d.pivot[1], key.rootPosition.z - d.pivot[2]};
    M4_TransformVerts(&spinM, &rel, &rel, 1);
    key.rootPosition = {rel.x + d.pivot[0], rel.y + d.pivot[1], rel.z + d.pivot[2]};
  }
  return key;
}

float lengthOf(const MotionDef& d) { return (static_cast<float>(d.frames) + 0.5f) / 60.0f; }

// --- Holding the bike --------------------------------------------------------------------------
// Rider motions keep the hands on the grips and the feet on the pegs of the bike motion played with
// them, unless the pose lets a limb go: after the authored turns, each held arm (shoulder 6/11, elbow
// 7/12, hand 8/13) and leg (hip 17/22, knee 18/23, foot 20/25) is bent in its own plane so that its end
// reaches the bike's point, as far as the limb reaches.

_vector3d vsub(_vector3d a, _vector3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
_vector3d vadd(_vector3d a, _vector3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
_vector3d vscale(_vector3d a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float vdot(_vector3d a, _vector3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
_vector3d vcross(_vector3d a, _vector3d b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float vlen(_vector3d a) { return std::sqrt(vdot(a, a)); }

_vector3d rotate(const _quaternion& q, _vector3d v) {
  _vector3d out;
  Q_TransformVect(&q, &out, &v);
  return out;
}
_quaternion times(const _quaternion& a, const _quaternion& b) {  // b first, then a
  _quaternion out;
  Q_Mult(&out, &a, &b);
  return out;
}
_quaternion inverse(const _quaternion& q) { return {q.S, {-q.Axis.x, -q.Axis.y, -q.Axis.z}}; }
// The shortest turn taking direction a to direction b.
_quaternion turnBetween(_vector3d a, _vector3d b) {
  _quaternion q;
  Q_Identity(&q);
  const float la = vlen(a), lb = vlen(b);
  if (la < 1e-6f || lb < 1e-6f) return q;
  const _vector3d axis = vcross(a, b);
  const float sine = vlen(axis) / (la * lb), cosine = vdot(a, b) / (la * lb);
  if (sine < 1e-7f) return q;  // parallel (the limbs never need the half turn)
  const _vector3d unit = vscale(axis, 1.0f / vlen(axis));
  Q_SetupFromAxisAngle(&q, &unit, std::atan2(sine, cosine));
  return q;
}

// Each bone's turn and position in model space, as the views' palette builder places them.
struct Placed {
  std::vector<_quaternion> turn;
  std::vector<_vector3d> at;
};
Placed place(const AnimPoseKey& key, const std::vector<_bone>& bones) {
  Placed p{std::vector<_quaternion>(bones.size()), std::vector<_vector3d>(bones.size())};
  p.turn[0] = key.rotations[0];
  p.at[0] = key.rootPosition;
  for (size_t b = 1; b < bones.size(); ++b) {
    const uint32_t parent = bones[b].parentID;
    p.turn[b] = times(p.turn[parent], key.rotations[b]);
    p.at[b] = vadd(p.at[parent], rotate(p.turn[parent], bones[b].parentToBone));
  }
  return p;
}

// Bends the limb whose upper bone is `upper` (its child `mid`, the end `end` in mid's frame) so the
// end reaches `target`.
void reach(AnimPoseKey& key, const std::vector<_bone>& bones, uint32_t upper, uint32_t mid, _vector3d end,
           _vector3d target) {
  const Placed p = place(key, bones);
  const uint32_t parent = bones[upper].parentID;
  const _vector3d root = p.at[upper], elbow = p.at[mid];
  const _vector3d tip = vadd(elbow, rotate(p.turn[mid], end));
  const float a = vlen(bones[mid].parentToBone), b = vlen(end);
  _vector3d toTarget = vsub(target, root);
  float d = vlen(toTarget);
  if (d < 1e-4f) return;
  const _vector3d dir = vscale(toTarget, 1.0f / d);
  d = std::clamp(d, std::fabs(a - b) + 0.01f, a + b - 0.01f);
  // The bend keeps the side the elbow (knee) stands on now.
  _vector3d side = vsub(vsub(elbow, root), vscale(dir, vdot(vsub(elbow, root), dir)));
  if (vlen(side) < 1e-3f) side = vsub(vsub(tip, root), vscale(dir, vdot(vsub(tip, root), dir)));
  if (vlen(side) < 1e-3f) return;
  side = vscale(side, 1.0f / vlen(side));
  const float along = (a * a - b * b + d * d) / (2.0f * d);
  const float out = std::sqrt(std::max(0.0f, a * a - along * along));
  const _vector3d wantElbow = vadd(root, vadd(vscale(dir, along), vscale(side, out)));
  const _vector3d wantTip = vadd(root, vscale(dir, d));
  // Upper bone: turn its world frame so the elbow lands on wantElbow.
  const _quaternion upperWorld = times(turnBetween(vsub(elbow, root), vsub(wantElbow, root)), p.turn[upper]);
  key.rotations[upper] = times(inverse(p.turn[parent]), upperWorld);
  // Mid bone: from the new elbow, turn the end onto the target.
  const _quaternion midWorld0 = times(upperWorld, key.rotations[mid]);
  const _quaternion midWorld = times(turnBetween(rotate(midWorld0, end), vsub(wantTip, wantElbow)), midWorld0);
  key.rotations[mid] = times(inverse(upperWorld), midWorld);
  Q_Normalize(&key.rotations[upper]);
  Q_Normalize(&key.rotations[mid]);
}

// Where each limb of a rider motion goes: free (the authored turns alone), or bent to a point of the bike
// motion played with it: a grip, a peg, the handlebar inside the grips (feet hooked under it), the rear
// of the seat (a hand grabbing the fender), or, for the stop, from the peg down to the ground.
enum class Reach : uint8_t { kFree, kGrip, kPeg, kBar, kFender, kGround };
struct Holding {
  Reach hand[2], foot[2];  // left, right
  int bike;                // the bike motion played with it; -1 none
};
constexpr Reach F = Reach::kFree, G = Reach::kGrip, P = Reach::kPeg;

Holding holdingOf(uint32_t index) {
  const auto next = static_cast<int>(index) + 1;
  switch (index) {
    case 0:
    case 10:
    case 11:
    case 16:
    case 67:
      return {{G, G}, {P, P}, 18};
    case 1:
      return {{G, G}, {Reach::kGround, P}, 2};  // the left foot goes down
    case 9:
      return {{G, G}, {F, P}, 18};  // the inside leg out
    case 65:
      return {{G, G}, {F, P}, 66};
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
      return {{F, F}, {F, F}, -1};  // crashes: thrown clear
    case 23:
      return {{G, G}, {F, F}, 18};  // Superman Look Back
    case 24:
      return {{F, F}, {Reach::kBar, Reach::kBar}, 18};  // Cliffhanger: toes under the bars, arms up
    case 25:
      return {{G, Reach::kFender}, {F, F}, 18};  // Fender Grab
    case 26:
    case 30:
    case 32:
      return {{G, G}, {F, F}, 18};  // Cat Walk, Dravik, Heel Clicker
    case 27:
      return {{F, F}, {F, F}, 18};  // Look Ma, Nothing
    case 28:
      return {{G, G}, {F, P}, 18};  // Saran Wrap: the left leg round the bars
    case 29:
      return {{F, F}, {Reach::kBar, Reach::kBar}, 18};  // Lazy Boy: lying back, feet under the bars
    case 31:
      return {{F, F}, {P, P}, 18};  // Look Ma, No Hands
    case 35:
    case 55:
      return {{G, G}, {P, F}, next};  // Nac Nac, Cat Nac: the right leg over
    case 37:
      return {{G, G}, {F, F}, next};  // No Foot CanCan
    case 41:
      return {{G, G}, {F, P}, next};  // Kickin 360
    case 45:
    case 47:
    case 49:
    case 51:
    case 53:
    case 61:
      return {{G, G}, {F, F}, next};  // legs off the pegs
    case 57:
      return {{G, Reach::kFender}, {F, F}, next};  // Superman Fender Grab
    case 59:
      return {{G, F}, {F, F}, next};  // 1 hand Superman: the right arm out
    default:
      break;
  }
  // The rest hold everything on the bike motion that follows them (3/4, 5/6, 7/8, 19/20, 21/22, 33/34,
  // 39/40, 43/44, 63/64, 69/70).
  return {{G, G}, {P, P}, next};
}

// Where the left foot goes down at a stop, in model space: on the ground beside the bike.
constexpr _vector3d kFootDown = {36, -36, 52};
// On the handlebar bone, where a hooked foot goes (+x the left); on the frame, where a hand takes the
// fender (the seat's rear corner, on the right).
constexpr _vector3d kBarHook = {14, -2, 2}, kFenderGrab = {-10, 52, 4};

void holdTheBike(AnimPoseKey& key, uint32_t index, float t) {
  const Holding h = holdingOf(index);
  if (h.bike < 0) return;
  const std::vector<_bone>& rider = riderSkeleton();
  const std::vector<_bone>& bike = bikeSkeleton();
  const MotionDef& bd = motionTable()[static_cast<uint32_t>(h.bike)];
  if (bd.skeleton != MotionSkeleton::kBike) return;
  const float bikeLength = lengthOf(bd);
  const Placed b = place(authoredKey(bd, bike, std::min(t, bikeLength), bikeLength), bike);
  const auto onBone = [&](uint32_t bone, _vector3d bindPoint) {
    const _vector3d at = bike[bone].globalPos;
    return vadd(b.at[bone], rotate(b.turn[bone], vsub(bindPoint, at)));
  };
  const _vector3d bar = bike[5].globalPos;
  // A point off the riding pose's (the bar, the fender, the ground) is reached with the motion's weight,
  // from the grip or peg the rest pose holds.
  const MotionDef& rd = motionTable()[index];
  const float w = weightAt(rd.shape, std::clamp(t / lengthOf(rd), 0.0f, 1.0f));
  const auto toward = [w](_vector3d from, _vector3d to) { return vadd(vscale(from, 1.0f - w), vscale(to, w)); };
  // Arms: upper arm 6/11, forearm 7/12, the hand at the forearm's end.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    const _vector3d grip = onBone(5, {bar.x + x * kBikeGripX, bar.y, bar.z});
    _vector3d target;
    switch (h.hand[side]) {
      case Reach::kGrip:
        target = grip;
        break;
      case Reach::kFender:
        target = toward(grip, onBone(1, {x * -kFenderGrab.x, kFenderGrab.y, kFenderGrab.z}));
        break;
      default:
        continue;
    }
    const uint32_t upper = side == 0 ? 6 : 11;
    reach(key, rider, upper, upper + 1, rider[upper + 2].parentToBone, target);
  }
  // Legs: hip 17/22, knee 18/23; the foot (20/25) hangs from the ankle (19/24) on the knee's end.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    const _vector3d peg = b.at[side == 0 ? 8 : 9];
    _vector3d target;
    switch (h.foot[side]) {
      case Reach::kPeg:
        target = peg;
        break;
      case Reach::kBar:
        target = toward(peg, onBone(5, {bar.x + x * kBarHook.x, bar.y + kBarHook.y, bar.z + kBarHook.z}));
        break;
      case Reach::kGround:
        target = toward(peg, kFootDown);
        break;
      default:
        continue;
    }
    const uint32_t hip = side == 0 ? 17 : 22;
    const _vector3d foot =
        vadd(rider[hip + 2].parentToBone, rotate(key.rotations[hip + 2], rider[hip + 3].parentToBone));
    reach(key, rider, hip, hip + 1, foot, target);
  }
}

}  // namespace

AnimMotion commonMotion(uint32_t index) {
  const MotionDef& d = defOf(index);
  const std::vector<_bone>& bones = d.skeleton == MotionSkeleton::kRider ? riderSkeleton() : bikeSkeleton();
  AnimMotion m;
  m.boneCount = static_cast<uint32_t>(bones.size());
  m.length = lengthOf(d);
  // A key on every stored frame, so the reader plays the authored (and held) poses as they stand.
  const uint32_t last = d.frames + 1;
  for (uint32_t i = 0; i <= last; ++i) {
    const float t = static_cast<float>(i) / 60.0f;
    AnimPoseKey key = authoredKey(d, bones, t, m.length);
    if (d.skeleton == MotionSkeleton::kRider) holdTheBike(key, index, t);
    // q and -q are the same turn, but the reader blends neighbouring frames component by component: a
    // turn whose sign flipped from the last frame (as a flip or spin passes a half turn) would blend into
    // a short quaternion and draw the model shrunk. Each turn keeps the last frame's side.
    if (!m.poseKeys.empty()) {
      const std::vector<_quaternion>& before = m.poseKeys.back().rotations;
      for (size_t b = 0; b < key.rotations.size(); ++b) {
        _quaternion& q = key.rotations[b];
        const _quaternion& p = before[b];
        if (q.S * p.S + q.Axis.x * p.Axis.x + q.Axis.y * p.Axis.y + q.Axis.z * p.Axis.z < 0)
          q = {-q.S, {-q.Axis.x, -q.Axis.y, -q.Axis.z}};
      }
    }
    m.poseKeys.push_back(std::move(key));
  }
  return m;
}

bool checkCommonMotion(const AnimMotion& m, MotionSkeleton skeleton, std::string* error) {
  const uint32_t bones = skeleton == MotionSkeleton::kRider ? kRiderBones : kBikeBones;
  if (m.boneCount != bones)
    return fail(error, std::to_string(m.boneCount) + " bones, not the skeleton's " + std::to_string(bones));
  const float n = 60.0f * m.length - 0.5f;
  if (!std::isfinite(m.length) || std::fabs(n - std::round(n)) > 1e-3f || n < 14.5f || n > 179.5f)
    return fail(error, "length " + std::to_string(m.length) + " s is not (n + 0.5) / 60 for n of 15 to 179");
  const size_t frames = static_cast<size_t>(std::floor(60.0f * m.length)) + 2;
  if (m.poseKeys.size() != frames)
    return fail(error, std::to_string(m.poseKeys.size()) + " keys, not one on each of " + std::to_string(frames) +
                           " frames");
  for (size_t i = 0; i < frames; ++i) {
    const AnimPoseKey& k = m.poseKeys[i];
    const std::string at = "key " + std::to_string(i);
    if (std::fabs(k.time - static_cast<float>(i) / 60.0f) > 1e-4f) return fail(error, at + " is not at its frame's time");
    if (k.rotations.size() != bones) return fail(error, at + " turns " + std::to_string(k.rotations.size()) + " bones");
    if (!std::isfinite(k.rootPosition.x) || !std::isfinite(k.rootPosition.y) || !std::isfinite(k.rootPosition.z))
      return fail(error, at + ": the root position is not finite");
    for (size_t b = 0; b < bones; ++b) {
      const _quaternion& q = k.rotations[b];
      const float norm = q.S * q.S + q.Axis.x * q.Axis.x + q.Axis.y * q.Axis.y + q.Axis.z * q.Axis.z;
      if (!std::isfinite(norm) || std::fabs(norm - 1.0f) > 1e-3f)
        return fail(error, at + ": bone " + std::to_string(b) + "'s turn is not of unit length");
      if (i > 0) {
        const _quaternion& p = m.poseKeys[i - 1].rotations[b];
        if (q.S * p.S + q.Axis.x * p.Axis.x + q.Axis.y * p.Axis.y + q.Axis.z * p.Axis.z < 0.0f)
          return fail(error, at + ": bone " + std::to_string(b) + "'s turn changed side from the frame before");
      }
    }
  }
  return true;
}

bool commonMotionBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  if (index >= kCommonMotions || defOf(index).index != index)
    return fail(error, "sub-file " + std::to_string(index) + " is not a motion");
  const MotionDef& d = defOf(index);
  const uint32_t bones = motionBoneCount(index);
  for (const std::vector<Turn>* turns : {&d.turns, &d.swing})
    for (const Turn& t : *turns)
      if (t.bone >= bones)
        return fail(error, "motion " + std::to_string(index) + " turns bone " + std::to_string(t.bone) +
                               ", past its skeleton's " + std::to_string(bones));
  const AnimMotion m = commonMotion(index);
  std::string reason;
  if (!checkCommonMotion(m, d.skeleton, &reason))
    return fail(error, "motion " + std::to_string(index) + ": " + reason);
  if (!animWriteMotion(m, AnimFormat::kQuaternionFrames, out, &reason))
    return fail(error, "motion " + std::to_string(index) + ": " + reason);
  return true;
}

}  // namespace qmbuild
