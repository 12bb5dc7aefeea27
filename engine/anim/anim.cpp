/*
 * Turns a stored motion and a time into a pose: `ovAnimGetAngle` reads the format number at the
 * start of the data and hands over to that format's sampler. Formats 1 and 2 hold whole frames,
 * blended linearly; format 3 holds a key track per joint, joined by Hermite curves; format 6 goes
 * to the ECW functions. The samplers are given no data size, so `ovAnimValidate` has to accept a
 * motion first, with the bone count of the skeleton it will be sampled on. Nothing is kept here
 * between calls, so times may be asked for in any order.
 */
#include "engine/anim/anim.h"

#include "engine/anim/anim_bytes.h"
#include "engine/anim/anim_ecw.h"
#include "engine/base/device_table.h"
#include "engine/base/scalar_math.h"

// Format 3 track number to skeleton bone: track 8 drives bone 16, track 14 bone 9. Bones 8, 15, 22
// and 28 appear nowhere in the map, so they stay at identity in a format 3 pose.
const uint8_t remapArray[kAnimHermiteMaxJoints] = {0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21, 9,
                                                   10, 11, 12, 13, 14, 29, 30, 31, 32, 33, 23, 24, 25, 26, 27};

namespace {

const uint8_t* bytesOf(const _animation* animation) { return reinterpret_cast<const uint8_t*>(animation); }

// Motions sit at any byte position in their master file, so even the header is
// read byte by byte rather than through the record.
uint16_t versionOf(const _animation* animation) { return animRead16(bytesOf(animation)); }
float lengthOf(const _animation* animation) { return animReadFloat(bytesOf(animation) + 4); }

// A frame is the root position (12 bytes), then one quaternion per bone: with 20 bones, 172 bytes
// compressed and 332 as floats.
uint64_t qtnFrameBytes(bool compressed, uint32_t boneCount) { return 12 + uint64_t{compressed ? 8u : 16u} * boneCount; }

void readVector(_vector3d* v, const uint8_t* p) {
  v->x = animReadFloat(p);
  v->y = animReadFloat(p + 4);
  v->z = animReadFloat(p + 8);
}

// The float form stores the scalar part first, then the axis; the compressed form is four signed
// 16-bit values.
void readQuaternion(_quaternion* q, const uint8_t* p, bool compressed) {
  if (compressed) {
    const int16_t fixed[4] = {animReadS16(p), animReadS16(p + 2), animReadS16(p + 4), animReadS16(p + 6)};
    Q_SetupFromFixed(q, fixed);
    return;
  }
  q->S = animReadFloat(p);
  q->Axis.x = animReadFloat(p + 4);
  q->Axis.y = animReadFloat(p + 8);
  q->Axis.z = animReadFloat(p + 12);
}

// Formats 1 and 2 differ only in how a quaternion is stored and how the frame
// number is rounded (x_floor or truncation, the same for the clamped f >= 0).
void sampleFrames(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, float time,
                  bool compressed) {
  const uint32_t boneCount = skeleton->boneCount;
  const uint32_t last = ovAnimQtnLastFrame(lengthOf(animation));
  float f = static_cast<float>(kAnimFramesPerSecond) * time;
  if (!(f > 0.0f)) f = 0.0f;  // NaN too
  // Holds the last frame for times past the end.
  if (f > static_cast<float>(last)) f = static_cast<float>(last);
  const float whole = compressed ? static_cast<float>(static_cast<uint32_t>(f)) : x_floor(f);
  uint32_t i = static_cast<uint32_t>(whole);
  float w = f - whole;
  // The last frame has no successor to blend with. This also catches a `last` so large that its
  // float form rounds up past it.
  if (i >= last) {
    i = last;
    w = 0.0f;
  }
  const uint64_t frameBytes = qtnFrameBytes(compressed, boneCount);
  const uint32_t quatBytes = compressed ? 8 : 16;
  const uint8_t* frameA = ovAnimGetAnimationData(animation) + i * frameBytes;
  readVector(&pose->rootPosition, frameA);
  for (uint32_t b = 0; b < boneCount; ++b) readQuaternion(&pose->angles[b], frameA + 12 + b * quatBytes, compressed);
  // On a whole frame there is nothing to blend. At the last frame this return is required, since
  // frame B would lie beyond the bytes `validateFrames` checked.
  if (w == 0.0f) return;

  const uint8_t* frameB = frameA + frameBytes;
  _vector3d posB;
  readVector(&posB, frameB);
  // Weighted sum of the two frames: f = 12.25 gives 0.75 of frame 12 plus 0.25 of frame 13. The
  // quaternions below are mixed the same way, component by component, not by a spherical
  // interpolation.
  V3_Scale(&pose->rootPosition, &pose->rootPosition, 1.0f - w);
  V3_Scale(&posB, &posB, w);
  V3_Add(&pose->rootPosition, &pose->rootPosition, &posB);
  for (uint32_t b = 0; b < boneCount; ++b) {
    _quaternion qb;
    readQuaternion(&qb, frameB + 12 + b * quatBytes, compressed);
    Q_Scale(&pose->angles[b], &pose->angles[b], 1.0f - w);
    Q_Scale(&qb, &qb, w);
    Q_Add(&pose->angles[b], &pose->angles[b], &qb);
  }
}

bool validateFrames(const _animation* animation, uint32_t size, uint32_t boneCount) {
  const uint32_t last = ovAnimQtnLastFrame(lengthOf(animation));
  // Frames 0 to `last` inclusive, hence the + 1: with `last` 30 and 20 bones, format 2 needs 31 *
  // 172 = 5332 bytes after the header.
  const uint64_t need = kAnimHeaderBytes + (uint64_t{last} + 1) * qtnFrameBytes(versionOf(animation) == 2, boneCount);
  if (need > size) {
    x_printf("ovAnimValidate: format %u needs frames 0-%u of %u bones (%llu bytes), data has %u bytes\n",
             versionOf(animation), last, boneCount, static_cast<unsigned long long>(need), size);
    return false;
  }
  return true;
}

// Checks in the order the sampler follows the data: header, joint table, then the keys each table
// entry points to. No bone count is needed, because the sampler skips bones the skeleton lacks.
bool validateHermite(const uint8_t* base, uint32_t size) {
  if (size < kAnimHermiteTableOffset) {
    x_printf("ovAnimValidate: format 3 header needs %u bytes, data has %u\n", kAnimHermiteTableOffset, size);
    return false;
  }
  const uint32_t joints = animRead32(base + 8);
  const uint32_t table = animRead32(base + 16);
  if (joints > kAnimHermiteMaxJoints) {
    x_printf("ovAnimValidate: format 3 has %u joint tracks, at most %u\n", joints, kAnimHermiteMaxJoints);
    return false;
  }
  if (uint64_t{table} + 8ull * joints > size) {
    x_printf("ovAnimValidate: format 3 joint table at %u runs past the %u bytes\n", table, size);
    return false;
  }
  for (uint32_t j = 0; j < joints; ++j) {
    // A table entry is 8 bytes: the key count, then the keys' byte offset from the start of the
    // motion. A count of 0 is accepted here and skipped when sampling.
    const uint32_t count = animRead32(base + table + 8 * j);
    const uint32_t keys = animRead32(base + table + 8 * j + 4);
    // Summed in 64 bits, so a huge count or offset cannot wrap round to a small number and pass.
    if (uint64_t{keys} + uint64_t{kAnimHermiteKeyBytes} * count > size) {
      x_printf("ovAnimValidate: format 3 joint %u: %u keys at %u run past the %u bytes\n", j, count, keys, size);
      return false;
    }
  }
  return true;
}

// Format 3 and 6 segment choice, in key indices: keys a and b at u.
struct HermiteSegment {
  uint32_t a, b;
  float u;
};

// Needs at least one key. Times outside the track hold its first or last key, through u = 0 or u =
// 1.
HermiteSegment hermiteSegment(const uint8_t* keys, uint32_t count, float t) {
  auto keyTime = [keys](uint32_t k) { return animReadFloat(keys + k * kAnimHermiteKeyBytes); };
  if (count < 2) return {0, 0, 0.0f};
  if (t <= keyTime(0)) return {0, 1, 0.0f};
  if (t < keyTime(count - 1)) {
    for (uint32_t b = 1; b < count; ++b) {
      const float tb = keyTime(b);
      // The first key later than t ends the segment, so the one before it is at or before t and
      // the divisor is above zero, even where keys share a time. Keys at 0, 0.5 and 1 with t =
      // 0.75 give keys 1 and 2 at u = 0.5.
      if (tb > t) {
        const float ta = keyTime(b - 1);
        return {b - 1, b, (t - ta) / (tb - ta)};
      }
    }
  }
  return {count - 2, count - 1, 1.0f};
}

}  // namespace

// Weights for value A, value B, tangent A and tangent B. u = 0 gives 1, 0, 0, 0 and u = 1 gives 0,
// 1, 0, 0, so the curve meets its keys exactly; u = 0.5 gives 0.5, 0.5, 0.125, -0.125.
void ovAnimHermiteWeights(float u, float c[4]) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  c[0] = 2.0f * u3 - 3.0f * u2 + 1.0f;
  c[1] = -2.0f * u3 + 3.0f * u2;
  c[2] = u3 - 2.0f * u2 + u;
  c[3] = u3 - u2;
}

// A key holds its time at byte 0, three angles at 4 and three tangents at 16. The angles are
// interpolated separately and turned into a quaternion only at the end. Tangents count as change
// per unit of u, not per second.
void ovAnimHermiteGetAngleJoint(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, float u) {
  float c[4];
  ovAnimHermiteWeights(u, c);
  float angle[3];
  for (int i = 0; i < 3; ++i) {
    const float a = animReadFloat(keyA + 4 + 4 * i), b = animReadFloat(keyB + 4 + 4 * i);
    const float ta = animReadFloat(keyA + 16 + 4 * i), tb = animReadFloat(keyB + 16 + 4 * i);
    angle[i] = c[0] * a + c[1] * b + c[2] * ta + c[3] * tb;
  }
  Q_SetupFromAngles(q, angle[0], angle[1], angle[2]);
}

// Rounds up, so a length of 45.2 frames ends at frame 46, and the validator and the sampler agree
// on that number. Zero, negative and NaN lengths give frame 0; the cap keeps the float within what
// the integer conversion can hold.
uint32_t ovAnimQtnLastFrame(float length) {
  const float frames = x_ceil(static_cast<float>(kAnimFramesPerSecond) * length);
  if (!(frames > 0.0f)) return 0;
  if (frames >= 2147483647.0f) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(frames);
}

void ovAnimQtnGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int, float time) {
  sampleFrames(pose, animation, skeleton, time, false);
}

void ovAnimCompressedQtnGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int,
                                 float time) {
  sampleFrames(pose, animation, skeleton, time, true);
}

// Sets the angles only: `rootPosition` keeps whatever the caller had in it. Key times are compared
// with `time` directly, with no conversion to frames.
void ovAnimHermiteGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int,
                           float time) {
  const uint32_t boneCount = skeleton->boneCount;
  // Bones without a usable track must not keep angles from an earlier pose.
  for (uint32_t b = 0; b < boneCount; ++b) Q_Identity(&pose->angles[b]);
  const uint8_t* base = bytesOf(animation);
  uint32_t joints = animRead32(base + 8);
  if (joints > kAnimHermiteMaxJoints) joints = kAnimHermiteMaxJoints;  // the map has 30 entries
  const uint8_t* table = base + animRead32(base + 16);
  for (uint32_t j = 0; j < joints; ++j) {
    const uint32_t count = animRead32(table + 8 * j);
    const uint32_t bone = remapArray[j];
    // A small skeleton lacks some of the bones the map names; those joints are skipped.
    if (count == 0 || bone >= boneCount) continue;
    const uint8_t* keys = base + animRead32(table + 8 * j + 4);
    const HermiteSegment s = hermiteSegment(keys, count, time);
    ovAnimHermiteGetAngleJoint(&pose->angles[bone], keys + s.a * kAnimHermiteKeyBytes,
                               keys + s.b * kAnimHermiteKeyBytes, s.u);
  }
}

void ovAnimGetAngle(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                    float time) {
  if (!pose || !animation || !skeleton) return;
  const uint8_t* base = bytesOf(animation);
  switch (versionOf(animation)) {
    case 1:
      ovAnimQtnGetAngle(pose, animation, skeleton, mirror, time);
      break;
    case 2:
      ovAnimCompressedQtnGetAngle(pose, animation, skeleton, mirror, time);
      break;
    case 3:
      ovAnimHermiteGetAngle(pose, animation, skeleton, mirror, time);
      break;
    case 6:
      // Format 6 is split further by bytes 2 and 3; byte 3 matters only when byte 2 is 1. Any
      // other pair leaves the pose untouched.
      if (base[2] == 2) {
        ovAnimHermiteGetAngle_ECW_2_Intro(pose, animation, skeleton, mirror, time);
      } else if (base[2] == 1 && base[3] == 0) {
        ovAnimHermiteGetAngle_ECW_1(pose, animation, skeleton, mirror, time);
      } else if (base[2] == 1 && base[3] == 1) {
        ovAnimHermiteGetAngle_ECW_1_1(pose, animation, skeleton, mirror, time);
      }
      break;
    default:
      break;  // an unknown format leaves the pose as it was
  }
}

float ovAnimGetAnimationLength(const _animation* animation) {
  if (versionOf(animation) == 6) return ovAnimGetAnimationLength_ECW(animation);
  return lengthOf(animation);
}

// Start of the frames in formats 1 and 2. Format 3 offsets count from the start of the motion
// instead, so they must not be added to this pointer.
const uint8_t* ovAnimGetAnimationData(const _animation* animation) { return bytesOf(animation) + kAnimHeaderBytes; }

uint32_t ovAnimGetNumBones(const _skeleton* skeleton) { return skeleton->boneCount; }

// These four hooks are empty: the samplers above read the stored bytes in place on every call and
// need no prepared copy.
void ovAnimQtnInitAnimation(_animation*) {}
void ovAnimQtnAllocWorkingAnimation(_animation*) {}
void ovAnimHermiteInitAnimation(_animation*) {}
void ovAnimHermiteAllocWorkingAnimation(_animation*) {}

void ovAnimInitAnimation(_animation* animation) {
  const uint16_t v = versionOf(animation);
  if (v == 1 || v == 2) ovAnimQtnInitAnimation(animation);
  if (v == 3 || v == 6) ovAnimHermiteInitAnimation(animation);
}

void ovAnimAllocWorkingAnimation(_animation* animation) {
  const uint16_t v = versionOf(animation);
  if (v == 1 || v == 2) ovAnimQtnAllocWorkingAnimation(animation);
  if (v == 3 || v == 6) ovAnimHermiteAllocWorkingAnimation(animation);
}

// `boneCount` matters for formats 1 and 2, where it sets the frame size; a motion accepted for a
// smaller skeleton may be too short for a larger one.
bool ovAnimValidate(const _animation* animation, uint32_t size, uint32_t boneCount) {
  if (!animation) {
    x_printf("ovAnimValidate: no animation\n");
    return false;
  }
  // Must come before the format number is read from the data.
  if (size < kAnimHeaderBytes) {
    x_printf("ovAnimValidate: %u bytes is shorter than the %u-byte header\n", size, kAnimHeaderBytes);
    return false;
  }
  switch (versionOf(animation)) {
    case 1:
    case 2:
      return validateFrames(animation, size, boneCount);
    case 3:
      return validateHermite(bytesOf(animation), size);
    case 6:
      return ovAnimValidate_ECW(animation, size);
    default:
      x_printf("ovAnimValidate: unknown animation format %u\n", versionOf(animation));
      return false;
  }
}
