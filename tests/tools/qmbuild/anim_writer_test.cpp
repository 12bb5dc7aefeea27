/*
 * Writes generated motions with animWriteMotion in each format, plays the bytes back through
 * ovAnimGetAngle and compares the pose with the keys that went in. Poses are sampled only at key
 * times, so the expected values come straight from the motion and the only error allowed is the
 * format's quantisation. One test decodes a key by hand to check the choice of exponents. The
 * others check that motions a format cannot hold are refused with an error and an emptied buffer,
 * and that equal input gives equal bytes.
 */
#include "tools/qmbuild/anim_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/anim_ecw.h"
#include "engine/anim_fixture.h"

namespace {

using namespace animtest;

// Half a step of the largest exponent in [minE, maxE] that keeps round(|v| 2^e)
// within `limit`: the writer's quantisation bound for that value.
float halfStep(float v, int minE, int maxE, double limit) {
  // Runs from the finest step to the coarsest, so the first fit is the largest exponent. For 3.3
  // with exponents 0 to 15 and limit 32767, 2^14 gives 54067, too large, and 2^13 gives 27034, so
  // the result is 0.5 / 8192.
  for (int e = maxE; e >= minE; --e) {
    if (std::llround(std::ldexp(std::fabs(static_cast<double>(v)), e)) <= limit) return std::ldexp(0.5f, -e);
  }
  // The zero returned after this failure adds no tolerance for the caller.
  ADD_FAILURE() << v << " fits no exponent";
  return 0.0f;
}

TEST(AnimWriter, FrameFormatsRoundTripAtKeyTimes) {
  // The seed is fixed, and expected values are read back from the motion, so the checks do not
  // depend on which numbers are drawn.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
  AnimMotion m;
  m.boneCount = 3;
  m.length = 0.5f;
  for (float t : {0.0f, 0.25f, 0.5f}) {
    AnimPoseKey k;
    k.time = t;
    k.rootPosition = {angle(rng) * 10.0f, angle(rng), angle(rng)};
    for (int b = 0; b < 3; ++b) k.rotations.push_back(angles(angle(rng), angle(rng), angle(rng)));
    m.poseKeys.push_back(k);
  }
  struct Case {
    AnimFormat format;
    float tolerance;
  };
  // Quaternion frames must come back exactly; fixed frames may be off by half a step of 1/16384.
  // The root position is compared exactly for both, so neither format may round it.
  for (const Case c : {Case{AnimFormat::kQuaternionFrames, 0.0f}, Case{AnimFormat::kFixedFrames, 0.5f / 16384.0f}}) {
    const Blob blob(write(m, c.format));
    Skeleton s(3);
    for (const AnimPoseKey& k : m.poseKeys) {
      GuardedPose p(3);
      ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, k.time);
      EXPECT_EQ(p.pose()->rootPosition.x, k.rootPosition.x);
      EXPECT_EQ(p.pose()->rootPosition.z, k.rootPosition.z);
      for (int b = 0; b < 3; ++b) {
        const _quaternion& q = p.pose()->angles[b];
        const _quaternion& e = k.rotations[b];
        EXPECT_NEAR(q.S, e.S, c.tolerance) << k.time << " bone " << b;
        EXPECT_NEAR(q.Axis.x, e.Axis.x, c.tolerance);
        EXPECT_NEAR(q.Axis.y, e.Axis.y, c.tolerance);
        EXPECT_NEAR(q.Axis.z, e.Axis.z, c.tolerance);
      }
    }
  }
}

// Joint tracks of three keys at 0, 0.25 and 0.5 s with tangents, and a root track.
AnimMotion hermiteMotion(int joints) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> value(-1.5f, 1.5f);
  AnimMotion m;
  m.length = 0.5f;
  for (int j = 0; j < joints; ++j) {
    AnimHermiteTrack track;
    for (float t : {0.0f, 0.25f, 0.5f})
      track.push_back(key(t, value(rng), value(rng), value(rng), value(rng), value(rng), value(rng)));
    m.joints.push_back(track);
  }
  // The scales keep the root inside the narrowest format tested: x within 150, y within 75 and z
  // within 450, where kCompact11 refuses x at 512, y at -101 and z at 2048. Raising them can turn
  // the round trip into a refusal.
  for (float t : {0.0f, 0.25f, 0.5f})
    m.rootTrack.push_back(
        key(t, 100.0f * value(rng), 50.0f * value(rng), 300.0f * value(rng), value(rng), value(rng), value(rng)));
  return m;
}

// At a key's own time the curve passes through that key's value, so the tangents do not affect the
// expected pose.
TEST(AnimWriter, HermiteFormatsRoundTripAtKeyTimes) {
  const AnimMotion m = hermiteMotion(25);
  {
    AnimMotion three = m;
    three.joints.resize(10);  // joints 0-9 drive bones 0-7, 16 and 17
    // This format is held to identical bits, with no tolerance for quantisation.
    const Blob blob(write(three, AnimFormat::kHermite));
    Skeleton s(34);
    for (size_t i = 0; i < 3; ++i) {
      GuardedPose p(34);
      ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, three.joints[0][i].time);
      for (int j = 0; j < 10; ++j) {
        const AnimHermiteKey& k = three.joints[j][i];
        EXPECT_TRUE(sameBits(p.pose()->angles[remapArray[j]], angles(k.value[0], k.value[1], k.value[2])))
            << "joint " << j << " key " << i;
      }
    }
  }
  struct Case {
    AnimFormat format;
    int minE[3], maxE[3];
    double limit;
  };
  // Exponent ranges are per axis, x, y, z, and y stops at 7 in each format. With kCompact11 a
  // value of 1.5 takes exponent 4, stored as 24, which gives a half step of 1/32.
  const Case cases[] = {{AnimFormat::kCompact10, {0, 0, 0}, {15, 7, 15}, 32767},
                        {AnimFormat::kCompact11, {1, 1, 1}, {4, 7, 4}, 255},
                        {AnimFormat::kCompact2, {0, 0, 0}, {15, 7, 15}, 32767}};
  for (const Case& c : cases) {
    const Blob blob(write(m, c.format));
    Skeleton s(34);
    for (size_t i = 0; i < 3; ++i) {
      GuardedPose p(34);
      const float t = m.rootTrack[i].time;
      ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, t);
      for (int j = 0; j < 25; ++j) {
        if (j == 11) continue;  // the heading
        const AnimHermiteKey& k = m.joints[j][i];
        float tolerance = 1e-6f;
        // A quaternion is built from half angles, so an error in one angle moves a component by at
        // most half as much; the three axes add up. The starting 1e-6 covers float rounding.
        for (int a = 0; a < 3; ++a) tolerance += 0.5f * halfStep(k.value[a], c.minE[a], c.maxE[a], c.limit);
        const _quaternion e = angles(k.value[0], k.value[1], k.value[2]);
        // The compact formats map joints to bones through their own table, not the remapArray used
        // for kHermite above.
        const _quaternion& q = p.pose()->angles[v6remapArray[j]];
        // The same rotation may come back as -q after a whole turn; compare the closer sign.
        const float sign = q.S * e.S + q.Axis.x * e.Axis.x + q.Axis.y * e.Axis.y + q.Axis.z * e.Axis.z < 0 ? -1.f : 1.f;
        EXPECT_NEAR(sign * q.S, e.S, tolerance) << "joint " << j << " key " << i;
        EXPECT_NEAR(sign * q.Axis.x, e.Axis.x, tolerance);
        EXPECT_NEAR(sign * q.Axis.y, e.Axis.y, tolerance);
        EXPECT_NEAR(sign * q.Axis.z, e.Axis.z, tolerance);
      }
      const AnimHermiteKey& r = m.rootTrack[i];
      const bool compact = c.format == AnimFormat::kCompact11;
      const float got[3] = {p.pose()->rootPosition.x, p.pose()->rootPosition.y, p.pose()->rootPosition.z};
      for (int a = 0; a < 3; ++a) {
        // kCompact11 gets a flat bound of 1/32 for the root. The other formats choose an exponent
        // per value: an x of 150 fits at 2^7 as 19200 but not at 2^8, so it may be off by 1/256.
        const float tolerance = compact ? 1.0f / 32.0f : halfStep(r.value[a], 0, a == 1 ? 7 : 15, 32767);
        EXPECT_NEAR(got[a], r.value[a], tolerance) << "root " << a << " key " << i;
      }
    }
  }
}

// Each value of a 16-byte key takes the largest exponent its nibble allows
// that keeps the number in 16 bits.
TEST(AnimWriter, FullKeysTakeTheLargestExponentThatFits) {
  AnimMotion m;
  m.length = 0.0f;
  m.rootTrack = {key(0.0f, 3.3f, -1000.7f, 0.001f, -7.25f, 20000.5f, 0.0f)};
  const auto bytes = write(m, AnimFormat::kCompact10);
  // Bytes 10 and 11 of the file hold the offset of the key array, low byte first.
  const uint32_t keyArray = bytes[10] | (bytes[11] << 8);
  const uint8_t* k = &bytes[keyArray];
  // Bytes 1 to 3 of the key pack six exponents, low nibble first; the six 16-bit values follow
  // from byte 4 in the same order.
  const int exponent[6] = {k[1] & 15, k[1] >> 4, k[2] & 15, k[2] >> 4, k[3] & 15, k[3] >> 4};
  const int maxE[6] = {15, 7, 15, 7, 15, 7};
  const float v[6] = {3.3f, -1000.7f, 0.001f, -7.25f, 20000.5f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    const int16_t stored = static_cast<int16_t>(k[4 + 2 * i] | (k[5 + 2 * i] << 8));
    const double value = std::ldexp(static_cast<double>(stored), -exponent[i]);
    // The bound is inclusive because 20000.5 only fits at exponent 0, where either neighbouring
    // integer is off by exactly 0.5.
    EXPECT_LE(std::fabs(value - v[i]), std::ldexp(0.5, -exponent[i])) << i;
    // Proves the exponent is the largest possible. -1000.7 takes 5, since 2^5 gives 32022 and 2^6
    // gives 64045, while 0.0 always fits and must reach its maximum of 7.
    const bool next = exponent[i] < maxE[i] &&
                      std::llround(std::ldexp(std::fabs(static_cast<double>(v[i])), exponent[i] + 1)) <= 32767;
    EXPECT_FALSE(next) << "value " << i << " could take exponent " << exponent[i] + 1;
  }
  const Blob blob(bytes);
  Skeleton s(1);
  GuardedPose p(1);
  // The reader must give exactly the x decoded by hand, which ties its view of the layout to the
  // bytes checked above.
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.0f);
  EXPECT_EQ(p.pose()->rootPosition.x,
            std::ldexp(static_cast<float>(static_cast<int16_t>(k[4] | (k[5] << 8))), -exponent[0]));
}

TEST(AnimWriter, RefusesWhatAFormatCannotHold) {
  auto withRoot = [](AnimHermiteKey k) {
    AnimMotion m;
    m.length = 1.0f;
    m.rootTrack = {k};
    return m;
  };
  auto withJoint = [](AnimHermiteKey k) {
    AnimMotion m;
    m.length = 1.0f;
    // The root track is kept valid, so the joint key is what the format has to refuse.
    m.rootTrack = {key(0.0f, 0.0f)};
    m.joints = {{k}};
    return m;
  };
  AnimMotion tooManyJoints;
  tooManyJoints.joints.assign(31, {key(0.0f, 0.0f)});
  AnimMotion late = withRoot(key(0.0f, 0.0f));
  late.rootTrack.push_back(key(4.0f, 0.0f));
  AnimMotion lateRev2 = late;
  lateRev2.rootTrack[1].time = 16.0f;
  AnimMotion longRev1 = withRoot(key(0.0f, 0.0f));
  // The only key is at 0, so the length has to be checked apart from the key times.
  longRev1.length = 4.0f;
  AnimMotion backwards = withRoot(key(0.0f, 0.0f));
  backwards.rootTrack.push_back(key(0.5f, 0.0f));
  backwards.rootTrack.push_back(key(0.25f, 0.0f));
  AnimMotion sameUnit = withRoot(key(0.0f, 0.0f));
  sameUnit.rootTrack.push_back(key(0.001f, 0.0f));  // rounds to time 0 at 1/60 s
  AnimMotion wrongCount;
  wrongCount.boneCount = 2;
  // Two bones are declared but the key carries one rotation.
  wrongCount.poseKeys = {{0.0f, {0, 0, 0}, {{1, {0, 0, 0}}}}};

  struct Case {
    const char* what;
    AnimMotion motion;
    AnimFormat format;
  };
  const Case cases[] = {
      {"31 format 3 joints", tooManyJoints, AnimFormat::kHermite},
      {"compact x 512", withRoot(key(0.0f, 512.0f)), AnimFormat::kCompact11},
      {"compact y -101", withRoot(key(0.0f, 0.0f, -101.0f)), AnimFormat::kCompact11},
      {"compact y 924", withRoot(key(0.0f, 0.0f, 924.0f)), AnimFormat::kCompact11},
      {"compact z 2048", withRoot(key(0.0f, 0.0f, 0.0f, 2048.0f)), AnimFormat::kCompact11},
      {"compact root z tangent 256", withRoot(key(0.0f, 0.0f, 0, 0, 0, 0, 256.0f)), AnimFormat::kCompact11},
      {"compact angle x 128", withJoint(key(0.0f, 128.0f)), AnimFormat::kCompact11},
      {"compact y tangent 256", withJoint(key(0.0f, 0.0f, 0, 0, 0, 256.0f)), AnimFormat::kCompact11},
      {"full x 40000", withJoint(key(0.0f, 40000.0f)), AnimFormat::kCompact10},
      {"revision 1 key at 4 s", late, AnimFormat::kCompact10},
      {"revision 1.1 key at 4 s", late, AnimFormat::kCompact11},
      {"revision 2 key at 16 s", lateRev2, AnimFormat::kCompact2},
      {"revision 1 length 4 s", longRev1, AnimFormat::kCompact10},
      {"first key not at 0", withRoot(key(0.5f, 0.0f)), AnimFormat::kCompact2},
      {"no root track", AnimMotion{}, AnimFormat::kCompact2},
      {"keys out of order", backwards, AnimFormat::kCompact10},
      {"two keys on one time unit", sameUnit, AnimFormat::kCompact11},
      {"rotations for the wrong bone count", wrongCount, AnimFormat::kQuaternionFrames},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so finding it empty shows that a refusal clears the caller's buffer
    // rather than leaving it untouched.
    std::vector<uint8_t> out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(animWriteMotion(c.motion, c.format, out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // Just inside the limits.
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(animWriteMotion(withRoot(key(0.0f, 511.9f, -100.0f, 2047.9f)), AnimFormat::kCompact11, out, &error))
      << error;
  // At the lowest exponent, 1, 127.5 is stored as 255, the limit; the refused 128 would need 256.
  EXPECT_TRUE(animWriteMotion(withJoint(key(0.0f, 127.5f)), AnimFormat::kCompact11, out, &error)) << error;
}

TEST(AnimWriter, SameMotionSameBytes) {
  const AnimMotion m = hermiteMotion(25);
  for (AnimFormat f : {AnimFormat::kCompact10, AnimFormat::kCompact11, AnimFormat::kCompact2}) {
    EXPECT_EQ(write(m, f), write(m, f));
  }
  AnimMotion three = m;
  // Grows the motion from 25 to 30 joints, the added ones being copies of joint 0.
  three.joints.resize(30, m.joints[0]);
  EXPECT_EQ(write(three, AnimFormat::kHermite), write(three, AnimFormat::kHermite));
}

}  // namespace
