// Two-bone inverse kinematics for the rider's hands and feet: each limb's end
// (hand or foot) is pulled onto a world-space target (a grip or a foot peg of
// the bike under the animated rider) by turning the shoulder or hip and the
// elbow or knee; the result is written back into the pose's local rotations,
// from which the animation code rebuilds the bone palette.
//
// The rider view owns one process per limb, sets them up once and, each frame
// after computing the animated palette, writes each target and calls
// IK_ServiceProcess with an IKRiderPose naming its skeleton, palette and pose.
#pragma once

#include <cstdint>

#include "engine/anim/anim.h"
#include "engine/base/skeleton.h"
#include "engine/base/vector_matrix.h"
#include "game/model/game_math.h"

// What the IK reads and writes of a rider view: the skeleton, the current
// world matrix of every bone (row-vector, translation in row 3) and the pose
// whose local rotations it rewrites. Not owned.
struct IKRiderPose {
  const _skeleton* skeleton = nullptr;
  _matrix4* bonePalette = nullptr;
  _angle_array* angleArray = nullptr;
};

enum _IKType : int32_t { IK_DUMMY = -1, IK_TYPE_LIMB_TO_TARGETPOS = 0, IK_TYPE_LIMB_TO_STD = 1, IK_NUM_TYPES = 2 };

// Limb bone indices of the rider skeleton.
constexpr uint32_t kIKLeftHand = 8, kIKRightHand = 13, kIKLeftFoot = 20, kIKRightFoot = 25;

struct _ikProcess {
  int32_t type = IK_DUMMY;
  uint32_t animPart = 0;
  uint32_t limb = 0;  // the end effector's bone; its low 16 bits are read
  uint32_t opponentsID = 0;
  uint32_t bone = 0;
  uint32_t flags = 0;
  float percent = 0.0f;
  float currentPercent = 0.0f;
  qmVector3d totalDisplace{0, 0, 0}, displace{0, 0, 0};
  qmVector3d target{0, 0, 0};  // world position the end effector goes to this frame
  void (*getTargetFunc)(void* riderView, void* process, qmVector3d* out) = nullptr;
};

namespace IK {
extern qmVector3d DogNPony;
extern qmVector3d MoveTheDog;
}  // namespace IK

int IK_SetupLeftFoot(_ikProcess* process, unsigned type);
int IK_SetupLeftHand(_ikProcess* process, unsigned type);
int IK_SetupRightFoot(_ikProcess* process, unsigned type);
int IK_SetupRightHand(_ikProcess* process, unsigned type);
void IK_SetFlag(_ikProcess* process, unsigned short flag);
// out = the animated world position of the process's limb bone (riderView is an IKRiderPose).
void IK_GetStandardScaleTarget(void* riderView, void* process, qmVector3d* out);
// Moves the limb's end onto `target` and rewrites the three joints' angles:
// out of reach the limb straightens towards it; within reach up to ten
// elbow-then-shoulder passes stop within 0.8 units, and where they fall short
// (a nearly straight limb closes in slowly) the elbow is placed where the two
// lengths meet the target, on the side the limb bends to.
// A skeleton or limb out of range does nothing (one console line).
void IK_ServiceProcess(IKRiderPose* view, _ikProcess* process);
void IK_CalculateIKVector(IKRiderPose* view, _ikProcess* process);
