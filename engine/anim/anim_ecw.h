// Compact Hermite animations (format 6): per-joint curves of three angles with
// packed keys, key times in a shared table of small integers, a heading track,
// a root-position track and a built-in left-right mirror.
//
// ovAnimGetAngle (engine/anim/anim.h) hands a format 6 motion to one of the three
// readers by its revision: 1.0 (16-bit times of 1/16384 s, 16-byte keys),
// 1.1 (8-bit times of 1/60 s, 10-byte compact keys) and 2 (16-bit times of
// 1/4096 s, 16-byte keys). Joint j of 0-24 drives bone v6remapArray[j], or
// mirrorMapArray[j] when mirroring; joint 11 drives the pose's heading
// (`rootOrientation`) instead; track 25 is the root position. A joint whose
// bone is not below the skeleton's `boneCount` is skipped. Keys of the
// 16-byte form: flags (bits 0-2 wrap x, y, z), exponent nibbles, then six
// signed 16-bit numbers (x, y, z, then their tangents per second); a value is
// its number divided by 2 to its exponent. The data must have passed
// ovAnimValidate (through ovAnimValidate_ECW).
#pragma once

#include <cstdint>

#include "engine/anim/anim.h"

inline constexpr uint32_t kAnimEcwJointTracks = 25;
inline constexpr uint32_t kAnimEcwHeadingJoint = 11;
inline constexpr uint32_t kAnimEcwPositionTrack = 25;
inline constexpr uint32_t kAnimEcwTrackTableOffset = 16;
inline constexpr uint32_t kAnimEcwHeaderBytes = 68;  // header and the 26-entry track table
inline constexpr uint16_t kAnimEcwNoTrack = 0xFFFF;
inline constexpr uint32_t kAnimEcwKeyBytes = 16;
inline constexpr uint32_t kAnimEcwCompactKeyBytes = 10;
inline constexpr float kAnimEcwTurn = 6.2831855f;  // 2 pi as the wrap and nearest-turn steps add it

extern const uint8_t v6remapArray[kAnimEcwJointTracks];
extern const uint8_t mirrorMapArray[kAnimEcwJointTracks];

void ovAnimHermiteGetAngle_ECW_1(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                                 float time);
void ovAnimHermiteGetAngle_ECW_1_1(_angle_array* pose, const _animation* animation, const _skeleton* skeleton,
                                   int mirror, float time);
void ovAnimHermiteGetAngle_ECW_2_Intro(_angle_array* pose, const _animation* animation, const _skeleton* skeleton,
                                       int mirror, float time);

// One joint between two 16-byte keys at u of a segment of `duration` seconds:
// wrap flags, nearest turn, Hermite curve with tangents times the duration,
// y and z negated when mirroring. The two forms are the same evaluation.
void ovAnimHermiteGetAngleJoint_ECW_1(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, int mirror, float u,
                                      float duration);
void ovAnimHermiteGetAngleJoint_ECW_2_Intro(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, int mirror,
                                            float u, float duration);
// The same angles, as the heading of +Z turned by them about X, then Y, then Z.
void ovAnimHermiteGetOrientationJoint_ECW_1(float* heading, const uint8_t* keyA, const uint8_t* keyB, int mirror,
                                            float u, float duration);

// The root position from track 25 into `rootPosition`; mirrored, x is reflected
// about the track's starting x.
void ovAnimHermiteGetPosition_ECW_1(_angle_array* pose, const _animation* animation, int mirror, float time);
void ovAnimHermiteGetPosition_ECW_1_1(_angle_array* pose, const _animation* animation, int mirror, float time);
void ovAnimHermiteGetPosition_ECW_2_Intro(_angle_array* pose, const _animation* animation, int mirror, float time);

// Seconds: the 16-bit length field over 4096 (revision 2) or 16384 (others).
float ovAnimGetAnimationLength_ECW(const _animation* animation);

// Format 6 part of ovAnimValidate: a known revision, the header, each track's
// entry, its key count and times in the time table, and its keys, within `size`.
bool ovAnimValidate_ECW(const _animation* animation, uint32_t size);
