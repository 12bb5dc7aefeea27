// The motion writer: authored motions into the engine's animation formats.
//
// A motion is authored either as poses at key times (root position and one
// rotation per bone; formats 1 and 2 sample them at 60 frames per second,
// the root linearly and the bones on the shortest arc) or as Hermite tracks
// of three values with tangents (format 3: up to 30 joint tracks, tangents per
// segment; format 6: 25 joint tracks, joint 11 the heading, and the
// root-position track, tangents per second). Each written motion is checked
// with the engine's ovAnimValidate before it is handed back. Values are
// quantised as the formats store them: format 2 to 1/16384, format 6 with the
// largest exponent that fits each field. The writer refuses, with a reason and
// no bytes, what a format cannot hold: more than 30 format 3 joints, key times
// out of order, format 6 times of 4 s or more (revision 1) or 16 s or more
// (revision 2), and compact (revision 1.1) values outside their fields. The
// same motion always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/base/vector_matrix.h"

struct AnimPoseKey {
  float time = 0.0f;  // seconds
  _vector3d rootPosition{};
  std::vector<_quaternion> rotations;  // one per bone
};

struct AnimHermiteKey {
  float time = 0.0f;   // seconds
  float value[3]{};    // x, y, z angles (radians) or position
  float tangent[3]{};  // format 3: per segment; format 6: per second
  uint8_t wrap = 0;    // format 6 angle keys: bits 0-2 wrap flags of x, y, z
};

using AnimHermiteTrack = std::vector<AnimHermiteKey>;  // empty: no track

struct AnimMotion {
  float length = 0.0f;                   // seconds
  uint32_t boneCount = 0;                // formats 1 and 2
  std::vector<AnimPoseKey> poseKeys;     // formats 1 and 2, in time order
  std::vector<AnimHermiteTrack> joints;  // formats 3 and 6, by joint number
  AnimHermiteTrack rootTrack;            // format 6: the root position
};

enum class AnimFormat {
  kQuaternionFrames,  // format 1
  kFixedFrames,       // format 2
  kHermite,           // format 3
  kCompact10,         // format 6 revision 1.0
  kCompact11,         // format 6 revision 1.1
  kCompact2,          // format 6 revision 2
};

bool animWriteMotion(const AnimMotion& motion, AnimFormat format, std::vector<uint8_t>& out, std::string* error);
