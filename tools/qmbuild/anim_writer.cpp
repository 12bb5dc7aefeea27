/*
 * Turns an AnimMotion held in memory into the bytes of one of the engine's animation formats.
 * animWriteMotion picks a writer by format: pose keys are sampled into evenly spaced frames for
 * versions 1 and 2, while Hermite tracks are stored as float keys in version 3 or as quantised
 * keys with a shared time table in version 6. The writers check counts, times and sizes before
 * they write the header, which also empties the output. Key values that do not fit a version 6
 * field are found only while keys are being written. A failure leaves the output empty, and a
 * finished motion must still pass ovAnimValidate.
 */
#include "tools/qmbuild/anim_writer.h"

#include <bit>
#include <cmath>

#include "engine/anim/anim.h"
#include "engine/anim/anim_ecw.h"
#include "tools/qmbuild/byte_writer.h"

namespace {

using qmbuild::fail;
using qmbuild::put16;
using qmbuild::put32;
using qmbuild::put8;
using qmbuild::putFloat;

// Empties the output before writing these four bytes, so it has to come before any other write.
void putHeader(std::vector<uint8_t>& out, uint16_t version, uint8_t revision, uint8_t subRevision) {
  out.clear();
  put16(out, version);
  put8(out, revision);
  put8(out, subRevision);
}

std::string seconds(float t) { return std::to_string(t) + " s"; }

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// --- Formats 1 and 2 ---------------------------------------------------------

bool checkPoseKeys(const AnimMotion& m, std::string* error) {
  // samplePose falls back on the first or last key, so there must be at least one.
  if (m.poseKeys.empty()) return fail(error, "a frame motion needs at least one pose key");
  if (!std::isfinite(m.length) || m.length < 0.0f) return fail(error, "length must be finite and not negative");
  for (size_t i = 0; i < m.poseKeys.size(); ++i) {
    const AnimPoseKey& k = m.poseKeys[i];
    // samplePose reads boneCount rotations from each key, and writeFrames works out its size from
    // boneCount, so a different number would break both.
    if (k.rotations.size() != m.boneCount)
      return fail(error, "pose key " + std::to_string(i) + " has " + std::to_string(k.rotations.size()) +
                             " rotations for " + std::to_string(m.boneCount) + " bones");
    // Strictly increasing times keep the divisor in samplePose's blend above zero.
    if (!std::isfinite(k.time) || (i > 0 && !(k.time > m.poseKeys[i - 1].time)))
      return fail(error, "pose key times must be finite and increasing (key " + std::to_string(i) + ")");
  }
  return true;
}

// The authored pose at t: held before the first and after the last key.
void samplePose(const AnimMotion& m, float t, _vector3d* root, std::vector<_quaternion>& bones) {
  const std::vector<AnimPoseKey>& keys = m.poseKeys;
  size_t b = 0;
  while (b < keys.size() && keys[b].time <= t) ++b;
  // b now counts the keys at or before t, so keys[b - 1] and keys[b] lie on either side of it.
  // With keys at 0, 1 and 2 s, t = 1.5 gives b = 2. Before the first key, after the last, or
  // exactly on a key, a stored pose is copied without blending.
  if (b == 0 || b == keys.size() || keys[b - 1].time == t) {
    const AnimPoseKey& k = keys[b == 0 ? 0 : b - 1];
    *root = k.rootPosition;
    bones = k.rotations;
    return;
  }
  const AnimPoseKey& ka = keys[b - 1];
  const AnimPoseKey& kb = keys[b];
  // The share of the later key: between keys at 1 s and 2 s, t = 1.25 gives 0.25.
  const float u = (t - ka.time) / (kb.time - ka.time);
  _vector3d pa, pb;
  V3_Scale(&pa, &ka.rootPosition, 1.0f - u);
  V3_Scale(&pb, &kb.rootPosition, u);
  V3_Add(root, &pa, &pb);
  bones.resize(m.boneCount);
  for (uint32_t i = 0; i < m.boneCount; ++i) Q_BlendSpherical(&bones[i], &ka.rotations[i], &kb.rotations[i], u);
}

// Clamps before narrowing, since 32768 would otherwise wrap round to a negative number. The range
// is symmetric, so -32768 is never written.
int16_t fixedComponent(float c) {
  const long v = std::lround(static_cast<double>(c) * kAnimFixedOne);
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
}

bool writeFrames(const AnimMotion& m, bool fixed, std::vector<uint8_t>& out, std::string* error) {
  if (!checkPoseKeys(m, error)) return false;
  const uint32_t last = ovAnimQtnLastFrame(m.length);
  // Frames 0 to last are all stored, hence the + 1. A frame is 12 bytes of root position plus 8 or
  // 16 per bone, so ten bones take 92 bytes in fixed point and 172 in floats. The sum is done in
  // 64 bits so that it cannot wrap before the limit is tested.
  const uint64_t bytes = kAnimHeaderBytes + (uint64_t{last} + 1) * (12 + uint64_t{fixed ? 8u : 16u} * m.boneCount);
  if (bytes > 0x7FFFFFFF) return fail(error, "the motion's frames exceed 2 GB");
  putHeader(out, fixed ? 2 : 1, 0, 0);
  putFloat(out, m.length);
  _vector3d root;
  std::vector<_quaternion> bones;
  for (uint32_t i = 0; i <= last; ++i) {
    samplePose(m, static_cast<float>(i) / static_cast<float>(kAnimFramesPerSecond), &root, bones);
    // The root position stays in floats in both versions; only the rotations become fixed point.
    putFloat(out, root.x);
    putFloat(out, root.y);
    putFloat(out, root.z);
    for (const _quaternion& q : bones) {
      // The scalar part goes first, then the axis.
      const float c[4] = {q.S, q.Axis.x, q.Axis.y, q.Axis.z};
      for (float v : c) {
        if (fixed) {
          put16(out, static_cast<uint16_t>(fixedComponent(v)));
        } else {
          putFloat(out, v);
        }
      }
    }
  }
  return true;
}

// --- Format 3 ----------------------------------------------------------------

bool checkTrackTimes(const AnimHermiteTrack& track, const std::string& name, std::string* error) {
  // Both the version 3 and version 6 writers rely on this. An empty track passes, and the finite
  // check also protects the rounding in quantise.
  for (size_t i = 0; i < track.size(); ++i) {
    const AnimHermiteKey& k = track[i];
    if (!std::isfinite(k.time) || !finite3(k.value) || !finite3(k.tangent))
      return fail(error, name + " key " + std::to_string(i) + " is not finite");
    if (i > 0 && !(k.time > track[i - 1].time))
      return fail(error, name + " key times must increase (key " + std::to_string(i) + ")");
  }
  return true;
}

bool writeHermite(const AnimMotion& m, std::vector<uint8_t>& out, std::string* error) {
  const size_t joints = m.joints.size();
  if (joints > kAnimHermiteMaxJoints)
    return fail(error, "format 3 holds at most 30 joint tracks, not " + std::to_string(joints));
  if (!std::isfinite(m.length)) return fail(error, "length must be finite");
  // Counted in 64 bits, so the size test below sees the true total before the offsets are narrowed
  // to 32 bits.
  uint64_t keyCount = 0;
  for (size_t j = 0; j < joints; ++j) {
    if (!checkTrackTimes(m.joints[j], "joint " + std::to_string(j), error)) return false;
    keyCount += m.joints[j].size();
  }
  if (kAnimHermiteTableOffset + 8 * joints + kAnimHermiteKeyBytes * keyCount > 0x7FFFFFFF)
    return fail(error, "the motion's keys exceed 2 GB");
  putHeader(out, 3, 0, 0);
  putFloat(out, m.length);
  put32(out, static_cast<uint32_t>(joints));
  put32(out, 0);
  // The table begins right after this field, at byte 20, so kAnimHermiteTableOffset has to equal
  // 20 for the offsets to hold.
  put32(out, kAnimHermiteTableOffset);
  // Keys follow the table of 8-byte entries, so with two joints the first key lies 16 bytes past
  // the table's start. An empty track gets count 0 and the offset at which the next track's keys
  // begin.
  uint32_t keyOffset = kAnimHermiteTableOffset + 8 * static_cast<uint32_t>(joints);
  for (const AnimHermiteTrack& track : m.joints) {
    put32(out, static_cast<uint32_t>(track.size()));
    put32(out, keyOffset);
    keyOffset += kAnimHermiteKeyBytes * static_cast<uint32_t>(track.size());
  }
  // Must visit the tracks in the same order as the table loop, which has already fixed their
  // offsets. A key is seven floats, 28 bytes.
  for (const AnimHermiteTrack& track : m.joints) {
    for (const AnimHermiteKey& k : track) {
      putFloat(out, k.time);
      for (float v : k.value) putFloat(out, v);
      for (float v : k.tangent) putFloat(out, v);
    }
  }
  return true;
}

// --- Format 6 ----------------------------------------------------------------

struct EcwLayout {
  uint8_t revision, subRevision;
  float lengthUnits;  // length field units per second
  float timeUnits;    // time-table units per second
  uint32_t maxTime;   // largest time-table element
  float maxSeconds;   // times and length stay below this
  // Chooses the 10-byte keys over the 16-byte ones.
  bool compact;
};

// The time limits follow from the field sizes: 65535 / 16384 is just under 4 s and 65535 / 4096
// just under 16 s. kCompact11 could reach 255 / 60 = 4.25 s in its time table, but its length
// field still stops at 4 s. The default case serves kCompact10.
EcwLayout ecwLayout(AnimFormat f) {
  switch (f) {
    case AnimFormat::kCompact11:
      return {1, 1, 16384.0f, 60.0f, 255, 4.0f, true};
    case AnimFormat::kCompact2:
      return {2, 0, 4096.0f, 4096.0f, 65535, 16.0f, false};
    default:
      return {1, 0, 16384.0f, 16384.0f, 65535, 4.0f, false};
  }
}

// The magnitude and exponent of a value in a field of `limit` with exponents
// minE to maxE: the largest exponent whose rounded magnitude fits.
struct Quantised {
  // The number stored is magnitude / 2^exponent. A value that rounds to zero is never marked
  // negative.
  uint32_t magnitude;
  int exponent;
  bool negative;
};

// Starts at the largest exponent because it keeps the most precision. For 1.5 with exponents 0 to
// 15 and a limit of 32767, exponent 15 gives 49152, too large, and 14 gives 24576, which fits. It
// fails when the value is too large even at minE.
bool quantise(float value, int minE, int maxE, uint32_t limit, Quantised* q) {
  for (int e = maxE; e >= minE; --e) {
    const long long mag = std::llround(std::ldexp(std::fabs(static_cast<double>(value)), e));
    if (mag <= static_cast<long long>(limit)) {
      *q = {static_cast<uint32_t>(mag), e, value < 0.0f && mag != 0};
      return true;
    }
  }
  return false;
}

const char* const kSlotNames[6] = {"x", "y", "z", "x tangent", "y tangent", "z tangent"};

bool quantiseKey(const AnimHermiteKey& k, const int minE[6], const int maxE[6], uint32_t limit, Quantised q[6],
                 const std::string& name, std::string* error) {
  for (int i = 0; i < 6; ++i) {
    const float v = i < 3 ? k.value[i] : k.tangent[i - 3];
    if (!quantise(v, minE[i], maxE[i], limit, &q[i]))
      return fail(error, name + ": " + kSlotNames[i] + " " + std::to_string(v) + " does not fit its field");
  }
  return true;
}

// 16-byte key: flags, exponent nibbles (x | y, z | x', y' | z'), six signed 16-bit numbers.
bool putFullKey(std::vector<uint8_t>& out, const AnimHermiteKey& k, bool position, const std::string& name,
                std::string* error) {
  static const int minE[6] = {0, 0, 0, 0, 0, 0};
  // The slots limited to 7 (y, x tangent and z tangent) go into the high halves of the exponent
  // bytes, whose top bit therefore stays clear. Exponents 14 and 7 pack as 0x7E.
  static const int maxE[6] = {15, 7, 15, 7, 15, 7};
  Quantised q[6];
  if (!quantiseKey(k, minE, maxE, 32767, q, name, error)) return false;
  // Wrap bits are written for joint angles only; a position key always has 0 here.
  put8(out, position ? 0 : (k.wrap & 7));
  put8(out, q[0].exponent | (q[1].exponent << 4));
  put8(out, q[2].exponent | (q[3].exponent << 4));
  put8(out, q[4].exponent | (q[5].exponent << 4));
  for (const Quantised& v : q)
    put16(out, static_cast<uint32_t>(v.negative ? -static_cast<int32_t>(v.magnitude) : v.magnitude));
  return true;
}

// 10-byte compact angle key. The fields in bits 4-6 (x, z, y tangent) are kept
// to 0-3 and y's field to 0-6, the ranges every reader agrees on.
bool putCompactAngleKey(std::vector<uint8_t>& out, const AnimHermiteKey& k, const std::string& name,
                        std::string* error) {
  // The three angles use exponents from 1 because they are stored less one: x and z as 0-3, y as
  // 0-6. Tangent exponents are stored as they are.
  static const int minE[6] = {1, 1, 1, 0, 0, 0};
  static const int maxE[6] = {4, 7, 4, 7, 3, 7};
  Quantised q[6];
  if (!quantiseKey(k, minE, maxE, 255, q, name, error)) return false;
  // Each half byte holds a three-bit exponent with its sign above it, in bit 3 or bit 7. A
  // negative z tangent with exponent 7 beside a positive y tangent with exponent 2 gives 0x2F.
  auto sign = [&](int i, int bit) { return q[i].negative ? (1u << bit) : 0u; };
  put8(out, q[5].exponent | sign(5, 3) | (q[4].exponent << 4) | sign(4, 7));
  put8(out, q[3].exponent | sign(3, 3) | ((q[2].exponent - 1) << 4) | sign(2, 7));
  put8(out, (q[1].exponent - 1) | sign(1, 3) | ((q[0].exponent - 1) << 4) | sign(0, 7));
  // Reverses the order of the three wrap bits, so a wrap of 1 is stored as 4 and 2 stays 2.
  put8(out, ((k.wrap >> 2) & 1) | (k.wrap & 2) | ((k.wrap & 1) << 2));  // z, y, x
  for (const Quantised& v : q) put8(out, v.magnitude);
  return true;
}

// 10-byte compact position key: sixteenths for the position, sign, exponent and
// magnitude for each tangent.
bool putCompactPositionKey(std::vector<uint8_t>& out, const AnimHermiteKey& k, const std::string& name,
                           std::string* error) {
  const long long x = std::llround(static_cast<double>(k.value[0]) * 16.0);
  // Adding 100 before scaling makes the stored y unsigned: -100 becomes 0, 0 becomes 1600, and the
  // top value 16383 stands for 923.9375.
  const long long y = std::llround((static_cast<double>(k.value[1]) + 100.0) * 16.0);
  const long long z = std::llround(static_cast<double>(k.value[2]) * 16.0);
  if (x < -8191 || x > 8191) return fail(error, name + ": x " + std::to_string(k.value[0]) + " is outside +-512");
  if (y < 0 || y > 16383) return fail(error, name + ": y " + std::to_string(k.value[1]) + " is outside -100 to 924");
  if (z < -32768 || z > 32767) return fail(error, name + ": z " + std::to_string(k.value[2]) + " is outside +-2048");
  Quantised t[3];
  // The x and y tangents may use negative exponents, which trade precision for range: at -4 a
  // magnitude of 255 stands for 4080.
  static const int minE[3] = {-4, -4, 0};
  static const int maxE[3] = {3, 3, 7};
  for (int i = 0; i < 3; ++i) {
    if (!quantise(k.tangent[i], minE[i], maxE[i], 255, &t[i]))
      return fail(error,
                  name + ": " + kSlotNames[3 + i] + " " + std::to_string(k.tangent[i]) + " does not fit its field");
  }
  const uint32_t mx = static_cast<uint32_t>(x < 0 ? -x : x);
  put16(out, static_cast<uint32_t>(z));
  // y fills the low 14 bits, which leaves bit 14 for the sign of x and bit 15 for the sign of the
  // x tangent.
  put16(out, static_cast<uint32_t>(y) | (x < 0 ? 0x4000u : 0u) | (t[0].negative ? 0x8000u : 0u));
  // Masking with 7 keeps an exponent of -4 to 3 as three-bit two's complement, so -1 becomes 7.
  // With x = 10, a magnitude of 160, the word is 0xE0A0.
  put16(out, mx | ((static_cast<uint32_t>(t[0].exponent) & 7) << 13));
  put8(out, static_cast<uint32_t>(t[2].exponent) | (t[2].negative ? 8u : 0u) |
                ((static_cast<uint32_t>(t[1].exponent) & 7) << 4) | (t[1].negative ? 0x80u : 0u));
  put8(out, t[0].magnitude);
  put8(out, t[1].magnitude);
  put8(out, t[2].magnitude);
  return true;
}

bool writeEcw(const AnimMotion& m, AnimFormat format, std::vector<uint8_t>& out, std::string* error) {
  const EcwLayout L = ecwLayout(format);
  if (m.joints.size() > kAnimEcwJointTracks)
    return fail(error, "format 6 holds 25 joint tracks, not " + std::to_string(m.joints.size()));
  if (m.rootTrack.empty()) return fail(error, "format 6 needs a root-position track");
  if (!std::isfinite(m.length) || m.length < 0.0f || !(m.length < L.maxSeconds))
    return fail(error, "length " + seconds(m.length) + " must be under " + seconds(L.maxSeconds));
  const long lengthField = std::lround(static_cast<double>(m.length) * L.lengthUnits);
  // Needed even though the length is under the limit: one within half a unit of it rounds up to
  // 65536.
  if (lengthField > 65535) return fail(error, "length " + seconds(m.length) + " does not fit 16 bits");

  // Tracks in table order: joints 0-24, then the root position.
  std::vector<const AnimHermiteTrack*> tracks(kAnimEcwPositionTrack + 1, nullptr);
  for (size_t j = 0; j < m.joints.size(); ++j) tracks[j] = &m.joints[j];
  tracks[kAnimEcwPositionTrack] = &m.rootTrack;

  std::vector<uint32_t> entries(tracks.size(), kAnimEcwNoTrack);
  std::vector<uint32_t> elements;  // the time table
  for (size_t j = 0; j < tracks.size(); ++j) {
    if (!tracks[j] || tracks[j]->empty()) continue;
    const AnimHermiteTrack& track = *tracks[j];
    const std::string name = j == kAnimEcwPositionTrack ? "root track" : "joint " + std::to_string(j);
    if (!checkTrackTimes(track, name, error)) return false;
    if (track.size() > L.maxTime) return fail(error, name + " has more keys than its count field holds");
    // A track's entry is the index of its count in the time table. Since a track adds as many
    // elements as it has keys, this is also the number of keys stored before its own.
    entries[j] = static_cast<uint32_t>(elements.size());
    elements.push_back(static_cast<uint32_t>(track.size()));
    long previous = 0;
    for (size_t i = 0; i < track.size(); ++i) {
      const float t = track[i].time;
      const long units = std::lround(static_cast<double>(t) * L.timeUnits);
      if (i == 0) {
        // The first key's time is never stored, so it must round to 0. In kCompact11, keys at 0,
        // 0.5 and 1 s become the elements 3, 30, 60.
        if (units != 0) return fail(error, name + " must start at time 0, not " + seconds(t));
        continue;
      }
      if (!(t < L.maxSeconds) || units > static_cast<long>(L.maxTime))
        return fail(error, name + " key at " + seconds(t) + " is past the format's " + seconds(L.maxSeconds));
      // Times that differ can still round to the same unit: at 60 units per second, 0.500 and
      // 0.505 s both give 30.
      if (units <= previous)
        return fail(error,
                    name + " keys at " + seconds(track[i - 1].time) + " and " + seconds(t) + " fall on one time unit");
      elements.push_back(static_cast<uint32_t>(units));
      previous = units;
    }
    // Keeps the next track's index below kAnimEcwNoTrack, which marks a track without keys.
    if (elements.size() >= kAnimEcwNoTrack) return fail(error, "too many keys for format 6's 16-bit indices");
  }

  const uint32_t elementBytes = format == AnimFormat::kCompact11 ? 1 : 2;
  const uint32_t timeTable = kAnimEcwHeaderBytes;
  // Rounds the end of the time table up to a multiple of 4, so 101 would become 104; the resize
  // below fills the gap with zeros.
  const uint32_t keyArray = (timeTable + static_cast<uint32_t>(elements.size()) * elementBytes + 3) & ~3u;
  if (keyArray > 0xFFFF) return fail(error, "format 6's time table runs past its 16-bit key offset");

  putHeader(out, 6, L.revision, L.subRevision);
  put16(out, static_cast<uint32_t>(lengthField));
  put16(out, timeTable);
  put16(out, 0);
  put16(out, keyArray);
  put32(out, 0);
  for (uint32_t e : entries) put16(out, e);
  for (uint32_t e : elements) (elementBytes == 1 ? put8 : put16)(out, e);
  out.resize(keyArray, 0);
  // Writes keys in the order in which the tracks entered the time table, so that the indices in
  // entries also fit the keys.
  for (size_t j = 0; j < tracks.size(); ++j) {
    if (entries[j] == kAnimEcwNoTrack) continue;
    const bool position = j == kAnimEcwPositionTrack;
    const std::string name = position ? "root track" : "joint " + std::to_string(j);
    for (size_t i = 0; i < tracks[j]->size(); ++i) {
      const AnimHermiteKey& k = (*tracks[j])[i];
      const std::string keyName = name + " key " + std::to_string(i);
      bool ok;
      if (!L.compact) {
        ok = putFullKey(out, k, position, keyName, error);
      } else {
        ok = position ? putCompactPositionKey(out, k, keyName, error) : putCompactAngleKey(out, k, keyName, error);
      }
      // The header and earlier keys are already in the output by now, so they are dropped.
      if (!ok) {
        out.clear();
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool animWriteMotion(const AnimMotion& motion, AnimFormat format, std::vector<uint8_t>& out, std::string* error) {
  // Stays false for a format value outside the switch, which then fails without setting a message.
  bool ok = false;
  switch (format) {
    case AnimFormat::kQuaternionFrames:
    case AnimFormat::kFixedFrames:
      ok = writeFrames(motion, format == AnimFormat::kFixedFrames, out, error);
      break;
    case AnimFormat::kHermite:
      ok = writeHermite(motion, out, error);
      break;
    case AnimFormat::kCompact10:
    case AnimFormat::kCompact11:
    case AnimFormat::kCompact2:
      ok = writeEcw(motion, format, out, error);
      break;
  }
  if (!ok) {
    out.clear();
    return false;
  }
  // The engine's own check: what the readers will touch lies inside the bytes.
  if (!ovAnimValidate(reinterpret_cast<const _animation*>(out.data()), static_cast<uint32_t>(out.size()),
                      motion.boneCount)) {
    out.clear();
    return fail(error, "the written motion fails the engine's check");
  }
  return true;
}
