#include "engine/anim/anim_ecw.h"

#include <cmath>

#include "engine/anim/anim_bytes.h"
#include "engine/base/device_table.h"

const uint8_t v6remapArray[kAnimEcwJointTracks] = {0,  1,  2,  3,  4,  5,  6,  16, 17, 18, 19, 20, 9,
                                                   10, 11, 12, 13, 29, 30, 31, 32, 23, 24, 25, 26};
const uint8_t mirrorMapArray[kAnimEcwJointTracks] = {0,  1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 16,
                                                     17, 18, 19, 20, 23, 24, 25, 26, 29, 30, 31, 32};

namespace {

// What tells the three revisions apart: the time table's element size and unit
// and the key layout.
struct Variant {
  bool byteTimes;  // 8-bit time-table elements, else 16-bit
  float unit;      // seconds per time unit
  bool compact;    // 10-byte keys, else 16-byte
};
constexpr Variant kRevision10{false, 1.0f / 16384.0f, false};
constexpr Variant kRevision11{true, 1.0f / 60.0f, true};
constexpr Variant kRevision2{false, 1.0f / 4096.0f, false};

// A key decoded from either layout: the 16-byte form's numbers and values.
// Order: x, y, z, then the x, y, z tangents.
struct Key {
  uint8_t wrap;       // bits 0-2: wrap flags of x, y, z
  int32_t stored[6];  // the signed numbers (their sign steers the wrap step)
  float value[6];
};

// Three-bit fields that the compact keys read as two's complement.
int signed3(int field) { return field >= 4 ? field - 8 : field; }

// stored / 2^exponent, exactly (a negative exponent multiplies).
float scaled(int32_t stored, int exponent) { return std::ldexp(static_cast<float>(stored), -exponent); }

void setValue(Key& k, int i, int32_t stored, int exponent) {
  k.stored[i] = stored;
  k.value[i] = scaled(stored, exponent);
}

// 16-byte key: flags, exponent nibbles (x, y | z, x' | y', z'), six signed 16-bit numbers.
Key decodeFull(const uint8_t* p) {
  Key k{};
  k.wrap = p[0] & 7;
  const int exponent[6] = {p[1] & 15, p[1] >> 4, p[2] & 15, p[2] >> 4, p[3] & 15, p[3] >> 4};
  for (int i = 0; i < 6; ++i) setValue(k, i, animReadS16(p + 4 + 2 * i), exponent[i]);
  return k;
}

int32_t withSign(uint32_t magnitude, bool negative) {
  return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

// 10-byte compact angle key: sign bits and exponent fields in K0-K2 (the angles'
// fields hold their exponent minus 1), wrap flags z, y, x in K3 bits 0-2, and
// unsigned magnitudes in K4-K9.
Key decodeCompactAngle(const uint8_t* p) {
  Key k{};
  k.wrap = static_cast<uint8_t>(((p[3] >> 2) & 1) | (p[3] & 2) | ((p[3] & 1) << 2));
  setValue(k, 0, withSign(p[4], p[2] & 0x80), signed3((p[2] >> 4) & 7) + 1);
  setValue(k, 1, withSign(p[5], p[2] & 0x08), (p[2] & 7) + 1);
  setValue(k, 2, withSign(p[6], p[1] & 0x80), signed3((p[1] >> 4) & 7) + 1);
  setValue(k, 3, withSign(p[7], p[1] & 0x08), p[1] & 7);
  setValue(k, 4, withSign(p[8], p[0] & 0x80), signed3((p[0] >> 4) & 7));
  setValue(k, 5, withSign(p[9], p[0] & 0x08), p[0] & 7);
  return k;
}

// 10-byte compact position key: z and y + 100 in sixteenths, x in sixteenths
// with its sign apart, and tangents as sign, exponent and 8-bit magnitude.
Key decodeCompactPosition(const uint8_t* p) {
  Key k{};
  const uint16_t yWord = animRead16(p + 2);  // bits 0-13: 16 (y + 100); 14: sign of x; 15: sign of x'
  const uint16_t xWord = animRead16(p + 4);  // bits 0-12: 16 |x|; 13-15: exponent of x'
  setValue(k, 0, withSign(xWord & 0x1FFF, yWord & 0x4000), 4);
  setValue(k, 1, static_cast<int32_t>(yWord & 0x3FFF) - 1600, 4);
  setValue(k, 2, animReadS16(p), 4);
  setValue(k, 3, withSign(p[7], yWord & 0x8000), signed3(xWord >> 13));
  setValue(k, 4, withSign(p[8], p[6] & 0x80), signed3((p[6] >> 4) & 7));
  setValue(k, 5, withSign(p[9], p[6] & 0x08), p[6] & 7);
  return k;
}

// Wrap flags, then the nearest turn: A moves by whole turns toward B so the
// curve takes the short way round.
void alignAngles(Key& a, const Key& b) {
  for (int i = 0; i < 3; ++i) {
    if (a.wrap & (1 << i)) a.value[i] += b.stored[i] > 0 ? -kAnimEcwTurn : kAnimEcwTurn;
  }
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(b.value[i] - (a.value[i] + kAnimEcwTurn)) < std::fabs(b.value[i] - a.value[i]))
      a.value[i] += kAnimEcwTurn;
  }
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(b.value[i] - (a.value[i] - kAnimEcwTurn)) < std::fabs(b.value[i] - a.value[i]))
      a.value[i] -= kAnimEcwTurn;
  }
}

// The curve between A and B; tangents are per second, so they scale by the duration.
void hermite(float out[3], const Key& a, const Key& b, float u, float duration) {
  float c[4];
  ovAnimHermiteWeights(u, c);
  for (int i = 0; i < 3; ++i)
    out[i] =
        c[0] * a.value[i] + c[1] * b.value[i] + c[2] * (a.value[3 + i] * duration) + c[3] * (b.value[3 + i] * duration);
}

void evaluateAngles(float out[3], Key a, const Key& b, int mirror, float u, float duration) {
  alignAngles(a, b);
  hermite(out, a, b, u, duration);
  if (mirror) {
    out[1] = -out[1];
    out[2] = -out[2];
  }
}

float headingOf(const float angle[3]) {
  _vector3d v = {0.0f, 0.0f, 1.0f};
  V3_RotateX(&v, &v, angle[0]);
  V3_RotateY(&v, &v, angle[1]);
  V3_RotateZ(&v, &v, angle[2]);
  float rx, ry;
  V3_ZToVecRot(&v, &rx, &ry);
  return ry;
}

// One motion's tables, as a variant reads them.
struct Motion {
  const uint8_t* base;
  Variant variant;
  uint32_t timeTable;
  uint32_t keyArray;

  Motion(const _animation* animation, const Variant& v)
      : base(reinterpret_cast<const uint8_t*>(animation)),
        variant(v),
        timeTable(animRead16(base + 6)),
        keyArray(animRead16(base + 10)) {}

  uint32_t trackEntry(uint32_t track) const { return animRead16(base + kAnimEcwTrackTableOffset + 2 * track); }
  uint32_t element(uint32_t k) const {
    return variant.byteTimes ? base[timeTable + k] : animRead16(base + timeTable + 2 * k);
  }
  // Time of key i of the track starting at k; key 0 is at 0.
  float keyTime(uint32_t k, uint32_t i) const {
    return i == 0 ? 0.0f : static_cast<float>(element(k + i)) * variant.unit;
  }
  Key key(uint32_t index, bool position) const {
    const uint8_t* p = base + keyArray + index * (variant.compact ? kAnimEcwCompactKeyBytes : kAnimEcwKeyBytes);
    if (!variant.compact) return decodeFull(p);
    return position ? decodeCompactPosition(p) : decodeCompactAngle(p);
  }
};

struct Segment {
  uint32_t a, b;  // key numbers within the track
  float u, duration;
};

Segment segmentAt(const Motion& m, uint32_t k, uint32_t n, float t) {
  if (n < 2) return {0, 0, 0.0f, 0.0f};
  if (t < 0.0f) return {0, 1, 0.0f, m.keyTime(k, 1)};
  const float last = m.keyTime(k, n - 1);
  if (t >= last) return {n - 2, n - 1, 1.0f, last - m.keyTime(k, n - 2)};
  const float first = m.keyTime(k, 1);
  if (t < first) return {0, 1, t / first, first};
  for (uint32_t b = 2; b < n; ++b) {
    const float tb = m.keyTime(k, b);
    if (tb > t) {
      const float ta = m.keyTime(k, b - 1);
      return {b - 1, b, (t - ta) / (tb - ta), tb - ta};
    }
  }
  // Only times out of order (or a NaN time) get here: hold the last key.
  return {n - 2, n - 1, 1.0f, 0.0f};
}

// Samples the track that starts at element k; false when it has no keys.
bool sampleTrack(const Motion& m, uint32_t k, bool position, int mirror, float t, float out[3]) {
  const uint32_t n = m.element(k);
  if (n == 0) return false;
  const Segment s = segmentAt(m, k, n, t);
  Key a = m.key(k + s.a, position);
  const Key b = m.key(k + s.b, position);
  if (n == 1) a.wrap = 0;  // a lone key is its own value
  if (position) {
    hermite(out, a, b, s.u, s.duration);
  } else {
    evaluateAngles(out, a, b, mirror, s.u, s.duration);
  }
  return true;
}

void readPosition(_angle_array* pose, const _animation* animation, int mirror, float time, const Variant& v) {
  const Motion m(animation, v);
  const uint32_t k = m.trackEntry(kAnimEcwPositionTrack);
  if (k == kAnimEcwNoTrack) return;
  float p[3];
  if (!sampleTrack(m, k, true, 0, time, p)) return;
  if (mirror) {
    // Reflected about where the motion starts, so a mirrored run begins in place.
    float start[3];
    sampleTrack(m, k, true, 0, 0.0f, start);
    p[0] = 2.0f * start[0] - p[0];
  }
  V3_Set(&pose->rootPosition, p[0], p[1], p[2]);
}

void readPose(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror, float time,
              const Variant& v) {
  const uint32_t boneCount = skeleton->boneCount;
  for (uint32_t b = 0; b < boneCount; ++b) Q_Identity(&pose->angles[b]);
  const Motion m(animation, v);
  for (uint32_t j = 0; j < kAnimEcwJointTracks; ++j) {
    const uint32_t k = m.trackEntry(j);
    if (k == kAnimEcwNoTrack) continue;
    float angle[3];
    if (j == kAnimEcwHeadingJoint) {
      if (sampleTrack(m, k, false, mirror, time, angle)) pose->rootOrientation = headingOf(angle);
      continue;
    }
    const uint32_t bone = mirror ? mirrorMapArray[j] : v6remapArray[j];
    // The joint maps name bones up to 32; a smaller skeleton skips the joints it lacks.
    if (bone >= boneCount) continue;
    if (sampleTrack(m, k, false, mirror, time, angle))
      Q_SetupFromAngles(&pose->angles[bone], angle[0], angle[1], angle[2]);
  }
  readPosition(pose, animation, mirror, time, v);
}

bool fail(const char* what, uint32_t track, uint64_t need, uint32_t size) {
  x_printf("ovAnimValidate: format 6 track %u: %s needs %llu bytes, data has %u\n", track, what,
           static_cast<unsigned long long>(need), size);
  return false;
}

}  // namespace

void ovAnimHermiteGetAngle_ECW_1(_angle_array* pose, const _animation* animation, const _skeleton* skeleton, int mirror,
                                 float time) {
  readPose(pose, animation, skeleton, mirror, time, kRevision10);
}

void ovAnimHermiteGetAngle_ECW_1_1(_angle_array* pose, const _animation* animation, const _skeleton* skeleton,
                                   int mirror, float time) {
  readPose(pose, animation, skeleton, mirror, time, kRevision11);
}

void ovAnimHermiteGetAngle_ECW_2_Intro(_angle_array* pose, const _animation* animation, const _skeleton* skeleton,
                                       int mirror, float time) {
  readPose(pose, animation, skeleton, mirror, time, kRevision2);
}

void ovAnimHermiteGetAngleJoint_ECW_1(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, int mirror, float u,
                                      float duration) {
  float angle[3];
  evaluateAngles(angle, decodeFull(keyA), decodeFull(keyB), mirror, u, duration);
  Q_SetupFromAngles(q, angle[0], angle[1], angle[2]);
}

void ovAnimHermiteGetAngleJoint_ECW_2_Intro(_quaternion* q, const uint8_t* keyA, const uint8_t* keyB, int mirror,
                                            float u, float duration) {
  ovAnimHermiteGetAngleJoint_ECW_1(q, keyA, keyB, mirror, u, duration);
}

void ovAnimHermiteGetOrientationJoint_ECW_1(float* heading, const uint8_t* keyA, const uint8_t* keyB, int mirror,
                                            float u, float duration) {
  float angle[3];
  evaluateAngles(angle, decodeFull(keyA), decodeFull(keyB), mirror, u, duration);
  *heading = headingOf(angle);
}

void ovAnimHermiteGetPosition_ECW_1(_angle_array* pose, const _animation* animation, int mirror, float time) {
  readPosition(pose, animation, mirror, time, kRevision10);
}

void ovAnimHermiteGetPosition_ECW_1_1(_angle_array* pose, const _animation* animation, int mirror, float time) {
  readPosition(pose, animation, mirror, time, kRevision11);
}

void ovAnimHermiteGetPosition_ECW_2_Intro(_angle_array* pose, const _animation* animation, int mirror, float time) {
  readPosition(pose, animation, mirror, time, kRevision2);
}

float ovAnimGetAnimationLength_ECW(const _animation* animation) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(animation);
  const float units = static_cast<float>(animRead16(base + 4));
  return base[2] == 2 ? units / 4096.0f : units / 16384.0f;
}

bool ovAnimValidate_ECW(const _animation* animation, uint32_t size) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(animation);
  if (size < kAnimEcwHeaderBytes) {
    x_printf("ovAnimValidate: format 6 header needs %u bytes, data has %u\n", kAnimEcwHeaderBytes, size);
    return false;
  }
  Variant v;
  if (base[2] == 2) {
    v = kRevision2;
  } else if (base[2] == 1 && base[3] == 0) {
    v = kRevision10;
  } else if (base[2] == 1 && base[3] == 1) {
    v = kRevision11;
  } else {
    x_printf("ovAnimValidate: format 6 revision %u.%u is unknown\n", base[2], base[3]);
    return false;
  }
  const Motion m(animation, v);
  const uint64_t elementBytes = v.byteTimes ? 1 : 2;
  const uint64_t keyBytes = v.compact ? kAnimEcwCompactKeyBytes : kAnimEcwKeyBytes;
  for (uint32_t track = 0; track <= kAnimEcwPositionTrack; ++track) {
    const uint32_t k = m.trackEntry(track);
    if (k == kAnimEcwNoTrack) {
      if (track != kAnimEcwPositionTrack) continue;
      x_printf("ovAnimValidate: format 6 has no root-position track\n");
      return false;
    }
    const uint64_t countEnd = m.timeTable + (k + uint64_t{1}) * elementBytes;
    if (countEnd > size) return fail("its key count", track, countEnd, size);
    const uint32_t n = m.element(k);
    const uint64_t timesEnd = m.timeTable + (uint64_t{k} + n) * elementBytes;
    if (timesEnd > size) return fail("its key times", track, timesEnd, size);
    const uint64_t keysEnd = m.keyArray + (uint64_t{k} + n) * keyBytes;
    if (keysEnd > size) return fail("its keys", track, keysEnd, size);
  }
  return true;
}
