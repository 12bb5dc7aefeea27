// Animation data and key evaluation: sampling a motion at a time into a pose.
//
// A motion is one data block loaded whole, starting with an `_animation`
// header that names its format: 1 (quaternion frames at 60 per second),
// 2 (the same frames as 16-bit fixed point), 3 (Hermite curves of three joint
// angles) or 6 (compact Hermite curves, engine/anim/anim_ecw.h). ovAnimGetAngle
// samples it at a time in seconds into a pose (`_angle_array`) for a skeleton
// (engine/base/skeleton.h); poses are blended, mirrored and turned into bone
// matrices by engine/anim/anim_pose.h.
//
// Contract: a loader checks a block once with ovAnimValidate (for the skeleton
// it will be played on) before any reader sees it; the readers then trust the
// data and stay lean. Every reader writes only bones below the skeleton's
// `boneCount`, whatever bones the format's joint maps name. Formats 1 and 2
// hold frames 0 to N, N = ovAnimQtnLastFrame(length), and clamp the sampled
// frame to that range (a time at or past the length reads frame N). Format 3
// and 6 tracks with one key give that key; with none the bone stays identity.
// All multi-byte fields are little-endian; offsets count from the header's
// first byte. Times are seconds, angles radians.
#pragma once

#include <cstdint>

#include "engine/base/quaternion.h"
#include "engine/base/skeleton.h"
#include "engine/base/vector_matrix.h"

struct _animation {
  uint16_t versionID;     // format: 1, 2, 3 or 6
  uint8_t revisionID;     // format 6: 1 or 2
  uint8_t subRevisionID;  // format 6 revision 1: 0 or 1
  float length;           // formats 1-3: seconds (format 6 packs other fields here)
};
static_assert(sizeof(_animation) == 8, "the animation header is 8 bytes");

// A pose for n bones: 16 + 16 n bytes.
struct _angle_array {
  _vector3d rootPosition;
  float rootOrientation;  // heading, radians (format 6 only writes it)
  _quaternion angles[];   // one per bone of the skeleton
};
static_assert(sizeof(_angle_array) == 16, "a pose has a 16-byte head before its quaternions");

inline constexpr uint32_t kAnimHeaderBytes = 8;
inline constexpr uint32_t kAnimFramesPerSecond = 60;
inline constexpr uint32_t kAnimHermiteMaxJoints = 30;    // format 3's joint map
inline constexpr uint32_t kAnimHermiteKeyBytes = 28;     // format 3: time, 3 angles, 3 tangents
inline constexpr uint32_t kAnimHermiteTableOffset = 20;  // where the writer puts format 3's joint table
inline constexpr float kAnimFixedOne = 16384.0f;         // format 2: a component of 1.0

// Format 3: the bone each joint track drives.
extern const uint8_t remapArray[kAnimHermiteMaxJoints];

void ovAnimGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror, float time);
float ovAnimGetAnimationLength(const _animation* animation);
const uint8_t* ovAnimGetAnimationData(const _animation* animation);
uint32_t ovAnimGetNumBones(const _skeleton* skeleton);
// Callers run both after loading; no format needs any preparation.
void ovAnimInitAnimation(_animation* animation);
void ovAnimAllocWorkingAnimation(_animation* animation);
void ovAnimQtnInitAnimation(_animation* animation);
void ovAnimQtnAllocWorkingAnimation(_animation* animation);
void ovAnimHermiteInitAnimation(_animation* animation);
void ovAnimHermiteAllocWorkingAnimation(_animation* animation);

// Whether everything the readers can touch lies within `size` bytes, for a
// skeleton of `boneCount` bones: formats 1 and 2 frames 0 to N, format 3 at
// most 30 joints with their table and keys, format 6 its header, track
// entries, time table and keys. Otherwise false and one console line naming
// the fault.
bool ovAnimValidate(const _animation* animation, uint32_t size, uint32_t boneCount);

// Formats 1 and 2: the last frame held for a motion of `length` seconds,
// ceil(60 length) (0 for a negative or NaN length). Readers and writer share it.
uint32_t ovAnimQtnLastFrame(float length);
void ovAnimQtnGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                       float time);
void ovAnimCompressedQtnGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                                 float time);
void ovAnimHermiteGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                           float time);

// Hermite weights for u in [0, 1]: c0 = 2u^3 - 3u^2 + 1, c1 = -2u^3 + 3u^2,
// c2 = u^3 - 2u^2 + u, c3 = u^3 - u^2 (formats 3 and 6).
void ovAnimHermiteWeights(float u, float c[4]);
// Format 3: the quaternion between two 28-byte keys at u, tangents per segment.
void ovAnimHermiteGetAngleJoint(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, float u);
