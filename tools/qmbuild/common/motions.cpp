#include "tools/qmbuild/common/motions.h"

#include <cmath>
#include <initializer_list>

#include "engine/base/quaternion.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace qmbuild {
namespace {

constexpr float kPi = 3.14159265f;

enum class Shape { kRamp, kUpAndBack, kLoop };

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
  int spinAxis;    // -1 none, 0 x, 1 y, 2 z
  float spin;      // whole-body turn over the motion (radians)
  float pivot[3];  // model space
};

constexpr MotionSkeleton R = MotionSkeleton::kRider, B = MotionSkeleton::kBike;
constexpr Shape kRamp = Shape::kRamp, kUp = Shape::kUpAndBack, kLoop = Shape::kLoop;
constexpr float kRearAxle[3] = {0, -4, -9}, kMid[3] = {0, 40, 70};

// The riding sway of the rider (0, and 11, 16, 67 which no view reads) and of the bike (18, 68).
const std::initializer_list<Turn> kRiding = {{1, 0.05f, 0, 0}, {15, -0.04f, 0.05f, 0}};
const std::initializer_list<Turn> kBikeRiding = {{0, 0.01f, 0, 0}};

MotionDef def(uint32_t index, MotionSkeleton s, uint32_t frames, Shape shape, std::initializer_list<Turn> turns,
              std::initializer_list<float> shift = {0, 0, 0}) {
  MotionDef d{index, s, frames, shape, turns, {0, 0, 0}, -1, 0, {0, 0, 0}};
  int k = 0;
  for (float v : shift) d.shift[k++] = v;
  return d;
}

MotionDef spun(MotionDef d, int axis, float angle, const float pivot[3]) {
  d.spinAxis = axis;
  d.spin = angle;
  for (int k = 0; k < 3; ++k) d.pivot[k] = pivot[k];
  return d;
}

// Rider bones: 1 waist, 2 spine, 4 neck, 6/11 upper arms, 7/12 forearms, 15 head, 16 pelvis, 17/22 hips,
// 18/23 knees. Bike bones: 0 root, 2 steering head. In model space (x left, y up, z forward) a positive
// turn about x takes up toward forward and down toward back (a leg swings back, the torso leans forward,
// the bike's nose dips); about y forward toward left; about z left toward up (the body rolls right, a
// left leg swings out).
const std::vector<MotionDef>& motionTable() {
  static const std::vector<MotionDef> table = {
      def(0, R, 60, kLoop, kRiding),  // riding
      def(1, R, 30, kRamp, {{17, 0.2f, 0, 0.55f}, {18, -0.3f, 0, 0}, {1, 0, 0, -0.12f}}),  // stop, foot down
      def(2, B, 30, kRamp, {{0, 0, 0, -0.12f}}),                                           // stop lean
      def(3, R, 30, kRamp, {{3, 0, -0.25f, 0}, {15, 0, -0.3f, 0}}),                        // wheel right
      def(4, B, 30, kRamp, {{2, 0, -0.5f, 0}}),                                            // wheel right
      def(5, R, 30, kRamp, {{3, 0, 0.25f, 0}, {15, 0, 0.3f, 0}}),                          // wheel left
      def(6, B, 30, kRamp, {{2, 0, 0.5f, 0}}),                                             // wheel left
      def(7, R, 40, kRamp, {{1, 0, 0.3f, 0}, {16, 0, -0.5f, 0}}),                          // in-air whip
      def(8, B, 40, kRamp, {{0, 0, -0.6f, 0.3f}}),                                         // in-air whip
      def(9, R, 40, kRamp, {{1, 0, 0, -0.3f}, {15, 0, 0, 0.2f}, {17, 0, 0, 0.4f}}),        // turn lean
      def(10, R, 30, kUp, {{1, 0.35f, 0, 0}, {15, -0.2f, 0, 0}}),                          // accelerate
      def(11, R, 60, kLoop, kRiding),  // the riding pose, read by no view
      def(12, R, 45, kLoop, {{6, 0, 0, 1.2f}, {11, 0, 0, -1.2f}, {17, 0.6f, 0, 0}, {22, -0.6f, 0, 0}}),
      def(13, R, 40, kRamp, {{1, 0.8f, 0, 0}, {17, -1.2f, 0, 0}, {22, -1.2f, 0, 0}, {6, -1.0f, 0, 0}}),
      def(14, R, 40, kRamp, {{1, -0.6f, 0, 0}, {6, 0, 0, 1.3f}, {11, 0, 0, -1.3f}, {17, -0.5f, 0, 0}}),
      def(15, R, 40, kLoop, {{1, 1.0f, 0, 0}, {17, -1.5f, 0, 0}, {18, 1.5f, 0, 0}, {6, -1.2f, 0, 0}}),
      def(16, R, 60, kLoop, kRiding),                                               // the riding pose
      def(17, R, 40, kLoop, {{6, 1.5f, 0, 0}, {11, -1.5f, 0, 0}, {1, 0.2f, 0, 0}}),  // crash standing
      def(18, B, 30, kLoop, kBikeRiding),                                            // riding
      def(19, R, 30, kRamp, {{1, 0, 0, 0.3f}, {15, 0, 0, -0.2f}}),                   // side shift
      def(20, B, 30, kRamp, {{0, 0, 0, -0.08f}}),                                    // side shift
      def(21, R, 30, kRamp, {{1, 0.45f, 0, 0}, {15, -0.3f, 0, 0}, {7, 0.4f, 0, 0}, {12, 0.4f, 0, 0}}),
      def(22, B, 30, kRamp, {{0, 0.03f, 0, 0}}),  // forward shift
      // Stunts (rows 0-39 of the stunt tables).
      def(23, R, 70, kUp, {{17, 1.3f, 0, 0}, {22, 1.3f, 0, 0}, {15, 0, 0.8f, 0}}),  // Superman Look Back
      def(24, R, 70, kUp, {{17, -1.3f, 0, 0}, {22, -1.3f, 0, 0}, {18, -1.0f, 0, 0}, {1, -0.4f, 0, 0}}),
      def(25, R, 60, kUp, {{11, 1.6f, 0, 0}, {1, 0, -0.4f, 0}, {17, 0.8f, 0, 0}, {22, 0.8f, 0, 0}}),
      def(26, R, 80, kUp, {{1, -0.5f, 0, 0}, {6, -0.5f, 0, 0}, {11, -0.5f, 0, 0}}, {0, 10, 0}),  // Cat Walk
      def(27, R, 60, kUp, {{6, 0, 0, 1.4f}, {11, 0, 0, -1.4f}, {17, 0, 0, 0.8f}, {22, 0, 0, -0.8f}}),
      def(28, R, 60, kUp, {{17, -1.6f, -0.6f, 0}, {18, -1.2f, 0, 0}}),                          // Saran Wrap
      def(29, R, 70, kUp, {{1, -1.3f, 0, 0}, {17, -1.2f, 0, 0}, {22, -1.2f, 0, 0}}),            // Lazy Boy
      def(30, R, 80, kUp, {{17, 0, 0, 1.2f}, {22, 0, 0, -1.2f}, {1, 0.4f, 0, 0}}, {0, 30, 0}),  // Dravik
      def(31, R, 50, kUp, {{6, 0, 0, 1.2f}, {11, 0, 0, -1.2f}}),                                // No Hands
      def(32, R, 60, kUp, {{17, -1.6f, 0, -0.2f}, {22, -1.6f, 0, 0.2f}, {18, -0.4f, 0, 0}}),    // Heel Clicker
      def(33, R, 50, kUp, {{1, 0, 0.5f, 0}, {16, 0, -0.6f, 0}}),                                // Whip It Good
      def(34, B, 50, kUp, {{0, 0, -0.9f, 0.5f}}),
      def(35, R, 60, kUp, {{22, 0.6f, 0, -1.3f}, {1, 0, -0.5f, 0}}),  // Nac Nac
      def(36, B, 60, kUp, {{0, 0, 0.2f, 0}}),
      def(37, R, 50, kUp, {{17, 0, 0, 1.3f}, {22, 0, 0, -1.3f}}),  // No Foot CanCan
      def(38, B, 50, kUp, {{0, 0, 0, 0.15f}}),
      spun(def(39, R, 90, kUp, {{1, -0.3f, 0, 0}}), 0, -2 * kPi, kMid),  // Backflip
      spun(def(40, B, 90, kUp, {}), 0, -2 * kPi, kMid),
      spun(def(41, R, 80, kUp, {{17, 0, 0, 0.5f}}), 1, 2 * kPi, kMid),  // Kickin 360
      spun(def(42, B, 80, kUp, {}), 1, 2 * kPi, kMid),
      spun(def(43, R, 80, kUp, {{1, 0.3f, 0, 0}}), 2, 2 * kPi, kMid),  // Barrel Roll
      spun(def(44, B, 80, kUp, {}), 2, 2 * kPi, kMid),
      def(45, R, 70, kUp, {{17, 1.5f, 0, 0}, {22, 1.5f, 0, 0}, {1, -0.3f, 0, 0}}),  // Vornattack
      def(46, B, 70, kUp, {{0, 0.3f, 0, 0}}),
      def(47, R, 80, kUp, {{1, 1.2f, 0, 0}, {16, 2.4f, 0, 0}}, {0, 40, 0}),  // Kiss Of Death
      def(48, B, 80, kUp, {{0, 0.6f, 0, 0}}),
      def(49, R, 60, kUp, {{17, -1.4f, 0, 0}, {22, -1.4f, 0, 0}}, {0, 25, 10}),  // Barhop
      def(50, B, 60, kUp, {{0, 0.1f, 0, 0}}),                                    // spare
      def(51, R, 70, kUp, {{1, 0, 0, 0.8f}}, {40, 0, 0}),                        // Kelvask
      def(52, B, 70, kUp, {{0, 0, 0, -0.4f}}),
      def(53, R, 60, kUp, {{17, 1.0f, 0, 0}, {22, -1.0f, 0, 0}}),  // Indian Air
      def(54, B, 60, kUp, {{0, 0, 0.3f, 0}}),
      def(55, R, 60, kUp, {{22, 0, 0, -1.3f}, {1, -0.4f, 0, 0}}),  // Cat Nac
      def(56, B, 60, kUp, {{0, 0, 0, 0.2f}}),
      def(57, R, 60, kUp, {{17, 1.4f, 0, 0}, {22, 1.4f, 0, 0}, {11, 1.3f, 0, 0}}),  // Superman Fender Grab
      def(58, B, 60, kUp, {{0, 0.2f, 0, 0}}),
      def(59, R, 60, kUp, {{17, 1.4f, 0, 0}, {22, 1.4f, 0, 0}, {6, 0, 0, 1.3f}}),  // 1 hand Superman
      def(60, B, 60, kUp, {{0, 0.2f, 0, 0}}),
      def(61, R, 60, kUp, {{22, 0, 0, -1.4f}, {17, 1.2f, 0, 0}}),  // Crack Nac
      def(62, B, 60, kUp, {{0, 0, -0.3f, 0}}),
      def(63, R, 30, kUp, {{17, 0.5f, 0, 0}, {22, 0.5f, 0, 0}, {18, -0.8f, 0, 0}, {23, -0.8f, 0, 0}, {1, 0.4f, 0, 0}},
          {0, -15, 0}),  // pre-load crouch
      def(64, B, 30, kUp, {}, {0, -6, 0}),
      def(65, R, 50, kRamp, {{17, -0.8f, 0, 0.7f}, {1, 0, 0, -0.4f}}),  // powerslide
      def(66, B, 50, kRamp, {{0, 0, 0.3f, -0.5f}}),
      def(67, R, 60, kLoop, kRiding),                                        // the riding pose
      def(68, B, 30, kLoop, kBikeRiding),                                    // the riding pose
      spun(def(69, R, 40, kRamp, {{1, -0.5f, 0, 0}}), 0, -0.9f, kRearAxle),  // wheelie
      spun(def(70, B, 40, kRamp, {}), 0, -0.9f, kRearAxle),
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

AnimMotion commonMotion(uint32_t index) {
  const MotionDef& d = defOf(index);
  const std::vector<_bone>& bones = d.skeleton == MotionSkeleton::kRider ? riderSkeleton() : bikeSkeleton();
  AnimMotion m;
  m.boneCount = static_cast<uint32_t>(bones.size());
  m.length = (static_cast<float>(d.frames) + 0.5f) / 60.0f;
  constexpr int kKeys = 8;
  for (int i = 0; i <= kKeys; ++i) {
    const float f = static_cast<float>(i) / kKeys;
    const float w = weightAt(d.shape, f);
    AnimPoseKey key;
    key.time = f * m.length;
    key.rotations.assign(m.boneCount, _quaternion{});
    for (_quaternion& q : key.rotations) Q_Identity(&q);
    for (const Turn& t : d.turns) Q_SetupFromAngles(&key.rotations[t.bone], t.x * w, t.y * w, t.z * w);
    const _vector3d g0 = bones[0].globalPos;
    key.rootPosition = {g0.x + d.shift[0] * w, g0.y + d.shift[1] * w, g0.z + d.shift[2] * w};
    if (d.spinAxis >= 0) {
      // The whole body turns about the pivot: the root's turn follows the spin, its position (g0 - P) S + P.
      float angles[3] = {0, 0, 0};
      angles[d.spinAxis] = d.spin * f;
      _quaternion spin;
      Q_SetupFromAngles(&spin, angles[0], angles[1], angles[2]);
      _matrix4 spinM, turnM, both;
      Q_SetupMatrix(&spin, &spinM);
      Q_SetupMatrix(&key.rotations[0], &turnM);
      M4_Mult(&both, &spinM, &turnM);  // the root's own turn first, then the spin
      Q_SetupFromMatrix(&key.rotations[0], &both);
      M4_ClearTranslations(&spinM);
      _vector3d rel = {key.rootPosition.x - d.pivot[0], key.rootPosition.y - d.pivot[1],
                       key.rootPosition.z - d.pivot[2]};
      M4_TransformVerts(&spinM, &rel, &rel, 1);
      key.rootPosition = {rel.x + d.pivot[0], rel.y + d.pivot[1], rel.z + d.pivot[2]};
    }
    m.poseKeys.push_back(std::move(key));
  }
  return m;
}

bool commonMotionBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error) {
  if (index >= kCommonMotions || defOf(index).index != index)
    return fail(error, "sub-file " + std::to_string(index) + " is not a motion");
  std::string reason;
  if (!animWriteMotion(commonMotion(index), AnimFormat::kQuaternionFrames, out, &reason))
    return fail(error, "motion " + std::to_string(index) + ": " + reason);
  return true;
}

}  // namespace qmbuild
