#include "engine/anim/anim_ecw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim_fixture.h"
#include "engine/base/scalar_math.h"

namespace {

using namespace animtest;

const _quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};

struct Revision {
  AnimFormat format;
  const char* name;
};
const Revision kRevisions[] = {
    {AnimFormat::kCompact10, "1.0"}, {AnimFormat::kCompact11, "1.1"}, {AnimFormat::kCompact2, "2"}};

// A format 6 motion with a still root at the origin and the given joint tracks.
AnimMotion ecwMotion(std::vector<AnimHermiteTrack> joints, float length = 1.0f) {
  AnimMotion m;
  m.length = length;
  m.joints = std::move(joints);
  m.rootTrack = {key(0.0f, 0.0f)};
  return m;
}

void expectNear(const _quaternion& q, const _quaternion& e, const char* what) {
  EXPECT_NEAR(q.S, e.S, 1e-6) << what;
  EXPECT_NEAR(q.Axis.x, e.Axis.x, 1e-6) << what;
  EXPECT_NEAR(q.Axis.y, e.Axis.y, 1e-6) << what;
  EXPECT_NEAR(q.Axis.z, e.Axis.z, 1e-6) << what;
}

uint16_t field16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

TEST(AnimEcw, LengthFieldUnitsByRevision) {
  auto bytes = write(ecwMotion({}, 2.0f), AnimFormat::kCompact2);
  ASSERT_EQ(field16(&bytes[4]), 8192);
  struct Case {
    uint8_t revision, subRevision;
    float seconds;
  };
  for (const Case c : {Case{2, 0, 2.0f}, Case{1, 0, 0.5f}, Case{1, 1, 0.5f}}) {
    bytes[2] = c.revision;
    bytes[3] = c.subRevision;
    const Blob blob(bytes);
    EXPECT_EQ(ovAnimGetAnimationLength(blob.anim()), c.seconds) << int{c.revision} << "." << int{c.subRevision};
  }
  for (AnimFormat f : {AnimFormat::kCompact10, AnimFormat::kCompact11}) {
    const auto b = write(ecwMotion({}, 0.5f), f);
    EXPECT_EQ(field16(&b[4]), 8192);
  }
}

// Keys at 0 and 0.5 s (8192 units at revision 1.0), sampled at 0.25 s: u 0.5,
// and the per-second tangents count times the segment's 0.5 s.
TEST(AnimEcw, TangentsScaleByTheSegmentDuration) {
  for (const Revision& r : kRevisions) {
    AnimMotion m = ecwMotion({{key(0.0f, 0.0f, 0, 0, 2.0f), key(0.5f, 0.0f)}});
    m.rootTrack = {key(0.0f, 0.0f, 0, 0, 2.0f), key(0.5f, 0.0f)};
    const Blob blob(write(m, r.format));
    Skeleton s(34);
    GuardedPose p(34);
    ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.25f);
    // c2(0.5) = 0.125, times tangent 2 times 0.5 s.
    EXPECT_EQ(p.pose()->rootPosition.x, 0.125f) << r.name;
    EXPECT_TRUE(sameBits(p.pose()->angles[0], angles(0.125f, 0, 0))) << r.name;
  }
}

TEST(AnimEcw, SegmentSearchAcrossThreeKeys) {
  AnimMotion m = ecwMotion({});
  m.rootTrack = {key(0.0f, 0.0f), key(0.5f, 10.0f), key(1.0f, 30.0f)};
  struct Case {
    float t, x;
  };
  for (const Revision& r : kRevisions) {
    const Blob blob(write(m, r.format));
    Skeleton s(1);
    for (const Case c : {Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.25f, 5.0f}, Case{0.5f, 10.0f}, Case{0.75f, 20.0f},
                         Case{1.0f, 30.0f}, Case{5.0f, 30.0f}}) {
      GuardedPose p(1);
      ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, c.t);
      EXPECT_NEAR(p.pose()->rootPosition.x, c.x, 1e-5) << r.name << " t " << c.t;
      EXPECT_EQ(p.pose()->rootPosition.y, 0.0f);
    }
  }
}

TEST(AnimEcw, MirrorUsesTheMirrorMapAndNegatesYAndZ) {
  std::vector<AnimHermiteTrack> joints(8);
  joints[7] = {key(0.0f, 0.75f, 0.25f, 0.125f), key(1.0f, 0.75f, 0.25f, 0.125f)};
  const Blob blob(write(ecwMotion(joints), AnimFormat::kCompact10));
  Skeleton s(34);
  GuardedPose plain(34), mirrored(34);
  ovAnimGetAngle(plain.pose(), blob.anim(), s.get(), 0, 0.5f);
  ovAnimGetAngle(mirrored.pose(), blob.anim(), s.get(), 1, 0.5f);
  EXPECT_TRUE(sameBits(plain.pose()->angles[16], angles(0.75f, 0.25f, 0.125f)));
  EXPECT_TRUE(sameBits(plain.pose()->angles[9], kIdentity));
  EXPECT_TRUE(sameBits(mirrored.pose()->angles[9], angles(0.75f, -0.25f, -0.125f)));
  EXPECT_TRUE(sameBits(mirrored.pose()->angles[16], kIdentity));
}

TEST(AnimEcw, WrapFlagsAndNearestTurn) {
  struct Case {
    const char* what;
    AnimHermiteKey a, b;
    float t, expectX;
  };
  const Case cases[] = {
      // No flags: A moves down a turn to meet B the short way.
      {"3 to -3 at u 0", key(0.0f, 3.0f), key(0.5f, -3.0f), 0.0f, -3.28318548f},
      {"12 wrapped to 0.5 at u 0.5", key(0.0f, 12.0f, 0, 0, 0, 0, 0, 1), key(0.5f, 0.5f), 0.25f, -0.033185482f},
      {"12 unwrapped to 0.5 at u 0.5", key(0.0f, 12.0f), key(0.5f, 0.5f), 0.25f, 3.10840726f},
  };
  for (const Revision& r : kRevisions) {
    if (r.format == AnimFormat::kCompact11) continue;  // 12.0 does not fit a compact key
    for (const Case& c : cases) {
      const Blob blob(write(ecwMotion({{c.a, c.b}}), r.format));
      Skeleton s(1);
      GuardedPose p(1);
      ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, c.t);
      expectNear(p.pose()->angles[0], angles(c.expectX, 0, 0), c.what);
    }
  }
  // The same through the compact keys, with values they can hold.
  const Blob blob(write(ecwMotion({{key(0.0f, 3.0f), key(0.5f, -3.0f)}}), AnimFormat::kCompact11));
  Skeleton s(1);
  GuardedPose p(1);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.0f);
  expectNear(p.pose()->angles[0], angles(-3.28318548f, 0, 0), "compact 3 to -3");
}

// Hand-set compact key bytes: x exponent field 1 (exponent 2) with magnitude 3,
// and a position key of 16 z = 32, 16 (y + 100) = 1616 and 16 |x| = 8.
TEST(AnimEcw, CompactKeysDecode) {
  AnimMotion m = ecwMotion({{key(0.0f, 0.0f)}});
  auto bytes = write(m, AnimFormat::kCompact11);
  const uint32_t keys = field16(&bytes[10]);
  const uint32_t rootKey = field16(&bytes[16 + 2 * 25]);
  const uint8_t angleKey[10] = {0, 0, 0x10, 0, 3, 0, 0, 0, 0, 0};
  const uint8_t positionKey[10] = {32, 0, 1616 & 0xFF, 1616 >> 8, 8, 0, 0, 0, 0, 0};
  std::memcpy(&bytes[keys], angleKey, 10);
  std::memcpy(&bytes[keys + 10 * rootKey], positionKey, 10);
  const Blob blob(bytes);
  ASSERT_TRUE(ovAnimValidate(blob.anim(), blob.size(), 1));
  Skeleton s(1);
  GuardedPose p(1);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.0f);
  EXPECT_TRUE(sameBits(p.pose()->angles[0], angles(0.75f, 0, 0)));
  EXPECT_EQ(p.pose()->rootPosition.x, 0.5f);
  EXPECT_EQ(p.pose()->rootPosition.y, 1.0f);
  EXPECT_EQ(p.pose()->rootPosition.z, 2.0f);
}

TEST(AnimEcw, HeadingJointAndMissingTracks) {
  std::vector<AnimHermiteTrack> joints(12);
  joints[0] = {key(0.0f, 0.5f)};
  joints[11] = {key(0.0f, 0.5f, 0.25f, 0.125f), key(1.0f, 0.5f, 0.25f, 0.125f)};
  const Blob blob(write(ecwMotion(joints), AnimFormat::kCompact10));
  Skeleton s(34);
  GuardedPose p(34);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.5f);
  _vector3d v = {0.0f, 0.0f, 1.0f};
  V3_RotateX(&v, &v, 0.5f);
  V3_RotateY(&v, &v, 0.25f);
  V3_RotateZ(&v, &v, 0.125f);
  EXPECT_EQ(p.pose()->rootOrientation, x_atan2(v.x, v.z));
  EXPECT_TRUE(sameBits(p.pose()->angles[20], kIdentity)) << "joint 11 drives the heading, not a bone";
  EXPECT_TRUE(sameBits(p.pose()->angles[3], kIdentity)) << "a joint without a track stays identity";
  EXPECT_TRUE(sameBits(p.pose()->angles[0], angles(0.5f, 0, 0)));
}

TEST(AnimEcw, MirroredRootPositionReflectsAboutTheStart) {
  AnimMotion m = ecwMotion({});
  m.rootTrack = {key(0.0f, 1.0f, 5.0f, -2.0f), key(1.0f, 3.0f, 6.0f, -4.0f)};
  for (const Revision& r : kRevisions) {
    const Blob blob(write(m, r.format));
    Skeleton s(1);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      GuardedPose plain(1), mirrored(1);
      ovAnimGetAngle(plain.pose(), blob.anim(), s.get(), 0, t);
      ovAnimGetAngle(mirrored.pose(), blob.anim(), s.get(), 1, t);
      EXPECT_EQ(mirrored.pose()->rootPosition.x, 2.0f * 1.0f - plain.pose()->rootPosition.x) << r.name << " " << t;
      EXPECT_EQ(mirrored.pose()->rootPosition.y, plain.pose()->rootPosition.y);
      EXPECT_EQ(mirrored.pose()->rootPosition.z, plain.pose()->rootPosition.z);
    }
  }
}

// Format 6 names bones up to 32; on 27 bones joints 17-20 (21-24 mirrored) are
// skipped, and the bones that exist match a large skeleton's.
TEST(AnimEcw, SmallSkeletonGetsTheSameBonesAndNothingPastThePose) {
  std::vector<AnimHermiteTrack> joints;
  for (int j = 0; j < 25; ++j) {
    const float a = 0.0625f * static_cast<float>(j % 8 + 1);
    joints.push_back({key(0.0f, a, -a, 0.5f * a), key(1.0f, 0.5f * a, a, 0.0f, 0.25f)});
  }
  for (const Revision& r : kRevisions) {
    const Blob blob(write(ecwMotion(joints), r.format));
    for (int mirror : {0, 1}) {
      Skeleton small(27), large(34);
      GuardedPose ps(27), pl(34);
      ovAnimGetAngle(ps.pose(), blob.anim(), small.get(), mirror, 0.4f);
      ovAnimGetAngle(pl.pose(), blob.anim(), large.get(), mirror, 0.4f);
      EXPECT_TRUE(ps.guardIntact()) << r.name << " mirror " << mirror;
      for (int b = 0; b < 27; ++b)
        EXPECT_TRUE(sameBits(ps.pose()->angles[b], pl.pose()->angles[b])) << r.name << " bone " << b;
      EXPECT_EQ(ps.pose()->rootOrientation, pl.pose()->rootOrientation);
    }
  }
}

TEST(AnimEcw, DamagedDataIsRefused) {
  std::vector<AnimHermiteTrack> joints(3, {key(0.0f, 0.5f), key(0.5f, 0.25f)});
  Console console;
  for (const Revision& r : kRevisions) {
    const auto bytes = write(ecwMotion(joints), r.format);
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
      const Blob cut(bytes, keep);
      EXPECT_FALSE(ovAnimValidate(cut.anim(), cut.size(), 34)) << r.name << " cut to " << keep;
    }
  }
  const auto good = write(ecwMotion(joints), AnimFormat::kCompact10);
  struct Patch {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Patch patches[] = {{"revision 3", 2, 3},
                           {"sub-revision 2", 3, 2},
                           {"no root track", 16 + 50, 0xFF},
                           {"track entry past the table", 16 + 2, 0xF0},
                           {"key array past the end", 11, 0x7F}};
  for (const Patch& pt : patches) {
    auto bytes = good;
    bytes[pt.at] = pt.value;
    if (pt.at == 16 + 50) bytes[pt.at + 1] = 0xFF;
    const Blob blob(bytes);
    Console::text().clear();
    EXPECT_FALSE(ovAnimValidate(blob.anim(), blob.size(), 34)) << pt.what;
    EXPECT_EQ(Console::lines(), 1) << pt.what;
  }
  // An unknown revision leaves the pose as it was.
  auto bytes = good;
  bytes[2] = 3;
  const Blob blob(bytes);
  Skeleton s(4);
  GuardedPose p(4), before(4);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.2f);
  EXPECT_EQ(std::memcmp(p.storage.data(), before.storage.data(), p.storage.size() * sizeof(_quaternion)), 0);
}

}  // namespace
