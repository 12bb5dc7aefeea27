/*
 * Encodes small hand-built motions in each of the three compact revisions (1.0, 1.1 and 2) and
 * checks what the readers make of the bytes. A test builds an AnimMotion with ecwMotion, turns it
 * into bytes with write, sometimes patches header or key bytes, wraps the result in a Blob and
 * samples it into a GuardedPose through ovAnimGetAngle or a revision's own entry point. Expected
 * values are worked out by hand, taken from a second pose, or recomputed from the stored tables.
 * The byte offsets used in the patches are part of the format, so a change of layout must be
 * followed here too.
 */
#include "engine/anim/anim_ecw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim_fixture.h"
#include "engine/base/scalar_math.h"

namespace {

using namespace animtest;

// The value expected of a bone that no track drives.
const _quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};

// One encoding to run a test on, with the label that failure messages print.
struct Revision {
  AnimFormat format;
  const char* name;
};
const Revision kRevisions[] = {
    {AnimFormat::kCompact10, "1.0"}, {AnimFormat::kCompact11, "1.1"}, {AnimFormat::kCompact2, "2"}};

// A format 6 motion with a still root at the origin and the given joint tracks.
AnimMotion ecwMotion(std::vector<AnimHermiteTrack> joints, float length = 1.0f) {
  // The root gets one key because validation refuses a motion without a root track. Tests that
  // care about the root replace m.rootTrack before writing.
  AnimMotion m;
  m.length = length;
  m.joints = std::move(joints);
  m.rootTrack = {key(0.0f, 0.0f)};
  return m;
}

// For expectations that come from rounded decimals, such as 3 less a full turn, where an exact
// match would be too strict. Components are compared one by one, so a quaternion and its negation
// count as different although they are the same rotation.
void expectNear(const _quaternion& q, const _quaternion& e, const char* what) {
  EXPECT_NEAR(q.S, e.S, 1e-6) << what;
  EXPECT_NEAR(q.Axis.x, e.Axis.x, 1e-6) << what;
  EXPECT_NEAR(q.Axis.y, e.Axis.y, 1e-6) << what;
  EXPECT_NEAR(q.Axis.z, e.Axis.z, 1e-6) << what;
}

// Reads a little-endian 16-bit field a byte at a time, so p needs no alignment: bytes 0x00 0x20
// give 8192.
uint16_t field16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The length field at byte 4 counts 1/4096 s at revision 2 and 1/16384 s at 1.0 and 1.1. The same
// 8192 is therefore 2 s in the first case and 0.5 s in the other two.
TEST(AnimEcw, LengthFieldUnitsByRevision) {
  auto bytes = write(ecwMotion({}, 2.0f), AnimFormat::kCompact2);
  ASSERT_EQ(field16(&bytes[4]), 8192);
  struct Case {
    uint8_t revision, subRevision;
    float seconds;
  };
  // Only the revision bytes change between cases, while the length field stays 8192, so a
  // difference in seconds can come only from the unit the reader picks.
  for (const Case c : {Case{2, 0, 2.0f}, Case{1, 0, 0.5f}, Case{1, 1, 0.5f}}) {
    bytes[2] = c.revision;
    bytes[3] = c.subRevision;
    const Blob blob(bytes);
    EXPECT_EQ(ovAnimGetAnimationLength(blob.anim()), c.seconds) << int{c.revision} << "." << int{c.subRevision};
  }
  // The writer has to use the matching unit: 0.5 s times 16384 is 8192 again.
  for (AnimFormat f : {AnimFormat::kCompact10, AnimFormat::kCompact11}) {
    const auto b = write(ecwMotion({}, 0.5f), f);
    EXPECT_EQ(field16(&b[4]), 8192);
  }
}

// Keys at 0 and 0.5 s (8192 units at revision 1.0), sampled at 0.25 s: u 0.5,
// and the per-second tangents count times the segment's 0.5 s.
TEST(AnimEcw, TangentsScaleByTheSegmentDuration) {
  for (const Revision& r : kRevisions) {
    // Both keys have x 0, so the whole result comes from the first key's tangent. The root track
    // below repeats the same curve, which lets one number check both the root and joint 0.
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

// With zero tangents the curve passes halfway between its keys at u 0.5, so 0.25 s gives 5 and
// 0.75 s gives (10 + 30) / 2 = 20. Times before the first key or after the last hold that key's
// value, and a time exactly on the middle key gives that key's 10.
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

// Joint 7 drives bone 16 in a plain read and bone 9 in a mirrored one, with x kept and y and z
// negated. The bone on the other side stays identity, since the joint that would drive it has an
// empty track. Both keys are equal, so the sample time does not matter.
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

// A full turn is 6.2831853. In the first row 3 becomes -3.2831853. Unflagged, 12 comes down one
// turn to 5.7168147, and halfway to 0.5 is 3.1084073. With the flag it comes down two turns to
// -0.5663706, and halfway is -0.0331855. The nearest-turn step thus moves a key by a single turn
// at most here, and the flag accounts for the other.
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
  // Byte 10 holds the offset of the key array. The track table starts at byte 16 with two bytes
  // per entry, 25 joints first and the root as entry 25, and an entry is an index into that key
  // array.
  const uint32_t keys = field16(&bytes[10]);
  const uint32_t rootKey = field16(&bytes[16 + 2 * 25]);
  // Worked through: the angle is 3 / 2^2 = 0.75, and the position is x = 8 / 16 = 0.5, y = 1616 /
  // 16 - 100 = 1 and z = 32 / 16 = 2. The 1616 is stored low byte first, as 0x50 0x06.
  const uint8_t angleKey[10] = {0, 0, 0x10, 0, 3, 0, 0, 0, 0, 0};
  const uint8_t positionKey[10] = {32, 0, 1616 & 0xFF, 1616 >> 8, 8, 0, 0, 0, 0, 0};
  std::memcpy(&bytes[keys], angleKey, 10);
  // Joint and root keys share one array with a 10-byte stride at this revision, so the root key's
  // place is its index times 10.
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

// The heading is found by turning the forward vector (0, 0, 1) about x, then y, then z by joint
// 11's angles and taking the atan2 of its x and z. The comparison is exact, so the rotation order
// and the helpers must match the reader's.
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

// Mirroring reflects x about the first root key: at 1 s the plain x is 3, so the mirrored x is 2 *
// 1 - 3 = -1. At 0 s both are 1, so a mirrored motion starts from the same place.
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
  // All 25 joints get a track, so any joint whose bone lies past the small skeleton really is
  // sampled. The angles differ between neighbouring joints, which makes a bone filled from the
  // wrong one show up.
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

// Every proper prefix of a good file must be refused, down to zero bytes. After that, single
// fields of a full-length file are spoiled, and each refusal must report exactly one console line.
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
  // Offsets from the start of the file: 2 and 3 are the revision bytes, 16 + 2 is the low byte of
  // joint 1's track entry, 16 + 50 is the root's entry, and 11 is the high byte of the key array
  // offset, which then becomes at least 0x7F00.
  const Patch patches[] = {{"revision 3", 2, 3},
                           {"sub-revision 2", 3, 2},
                           {"no root track", 16 + 50, 0xFF},
                           {"track entry past the table", 16 + 2, 0xF0},
                           {"key array past the end", 11, 0x7F}};
  for (const Patch& pt : patches) {
    auto bytes = good;
    bytes[pt.at] = pt.value;
    // The mark for a missing track is the full 16-bit 0xFFFF, so this row needs its high byte set
    // as well.
    if (pt.at == 16 + 50) bytes[pt.at + 1] = 0xFF;
    const Blob blob(bytes);
    // Captured text adds up over the test, so it is emptied before each case to count that case's
    // lines alone.
    Console::text().clear();
    EXPECT_FALSE(ovAnimValidate(blob.anim(), blob.size(), 34)) << pt.what;
    EXPECT_EQ(Console::lines(), 1) << pt.what;
  }
  // An unknown revision leaves the pose as it was.
  auto bytes = good;
  bytes[2] = 3;
  const Blob blob(bytes);
  Skeleton s(4);
  // The second pose is never passed to a reader, so it shows the fill both started with. Comparing
  // the whole storage also covers what lies beyond the bones.
  GuardedPose p(4), before(4);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.2f);
  EXPECT_EQ(std::memcmp(p.storage.data(), before.storage.data(), p.storage.size() * sizeof(_quaternion)), 0);
}

// The entry points of each revision against the pose reader: the pose entry
// reads the whole pose, the position entry the root position alone.
TEST(AnimEcw, RevisionEntryPointsReadAsThePoseReaderDoes) {
  using PoseReader = void (*)(_angle_array*, const _animation*, const _skeleton*, int, float);
  using PositionReader = void (*)(_angle_array*, const _animation*, int, float);
  struct Entry {
    AnimFormat format;
    const char* name;
    PoseReader pose;
    PositionReader position;
  };
  const Entry entries[] = {
      {AnimFormat::kCompact10, "1.0", ovAnimHermiteGetAngle_ECW_1, ovAnimHermiteGetPosition_ECW_1},
      {AnimFormat::kCompact11, "1.1", ovAnimHermiteGetAngle_ECW_1_1, ovAnimHermiteGetPosition_ECW_1_1},
      {AnimFormat::kCompact2, "2", ovAnimHermiteGetAngle_ECW_2_Intro, ovAnimHermiteGetPosition_ECW_2_Intro},
  };
  // The tracks have different key counts and uneven key times, so each needs its own segment
  // search: at 0.6 s joint 0 is in its second segment, joint 7 in its only one, and joint 11 is
  // already past its last key.
  std::vector<AnimHermiteTrack> joints(12);
  joints[0] = {key(0.0f, 0.5f, -0.25f, 0.125f, 1.0f), key(0.25f, 0.75f, 0.25f), key(0.75f, -0.5f, 0.5f, 0.25f)};
  joints[7] = {key(0.0f, 0.25f), key(1.0f, 1.0f, 0.5f)};
  joints[11] = {key(0.0f, 0.0f, 0.5f), key(0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 0.5f)};
  AnimMotion m = ecwMotion(joints);
  m.rootTrack = {key(0.0f, 1.0f, 2.0f, -3.0f, 0.5f), key(0.5f, 2.0f, 2.5f, -1.0f), key(1.0f, 4.0f, 2.0f, 0.0f, -1.0f)};
  for (const Entry& e : entries) {
    const Blob blob(write(m, e.format));
    Skeleton s(34);
    for (int mirror : {0, 1}) {
      // Covers a time before the start, times on keys, times between keys, the end and a time well
      // past it.
      for (float t : {-0.25f, 0.0f, 0.1f, 0.25f, 0.6f, 1.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << e.name << " mirror " << mirror << " t " << t);
        GuardedPose viaDispatch(34), viaEntry(34), position(34);
        ovAnimGetAngle(viaDispatch.pose(), blob.anim(), s.get(), mirror, t);
        e.pose(viaEntry.pose(), blob.anim(), s.get(), mirror, t);
        EXPECT_EQ(std::memcmp(viaEntry.storage.data(), viaDispatch.storage.data(),
                              viaEntry.storage.size() * sizeof(_quaternion)),
                  0);
        GuardedPose untouched(34);
        e.position(position.pose(), blob.anim(), mirror, t);
        EXPECT_EQ(std::memcmp(&position.pose()->rootPosition, &viaDispatch.pose()->rootPosition, sizeof(_vector3d)), 0);
        EXPECT_EQ(position.pose()->rootOrientation, untouched.pose()->rootOrientation) << "the heading is left";
        // The first quaternion-sized slot holds the root position and heading, which the two
        // checks above compare separately, so this comparison starts one slot in.
        EXPECT_EQ(std::memcmp(position.storage.data() + 1, untouched.storage.data() + 1,
                              (position.storage.size() - 1) * sizeof(_quaternion)),
                  0)
            << "bones and what lies after them are left";
      }
    }
  }
}

// The joint entry points between two 16-byte keys, against the pose reader at
// the same time: joint 7's bone (16, or 9 mirrored) and joint 11's heading.
// Both joint forms are the same evaluation, on either revision's keys.
TEST(AnimEcw, JointEntryPointsMatchThePoseReaderBetweenTheKeysItPicks) {
  using JointReader = void (*)(_quaternion*, const uint8_t*, const uint8_t*, int, float, float);
  // Both readers run on the keys of both formats. Segment duration is passed in seconds, so the
  // time unit that sets the revisions apart never reaches them.
  const JointReader readers[] = {ovAnimHermiteGetAngleJoint_ECW_1, ovAnimHermiteGetAngleJoint_ECW_2_Intro};
  std::vector<AnimHermiteTrack> joints(12);
  // Wrapped and far-apart angles, so the wrap flags and the nearest turn take part.
  joints[7] = {key(0.0f, 3.0f, -0.5f, 0.25f, 1.0f, 0.0f, -2.0f), key(0.25f, -3.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 1),
               key(0.75f, 0.5f, 2.0f, -1.0f)};
  joints[11] = {key(0.0f, 0.25f, 0.5f, 0.0f, 0.5f), key(0.5f, -0.5f, 1.5f, 0.25f, 0.0f, -1.0f)};
  for (AnimFormat format : {AnimFormat::kCompact10, AnimFormat::kCompact2}) {
    const auto bytes = write(ecwMotion(joints), format);
    const Blob blob(bytes);
    const uint8_t* base = blob.bytes();
    const float unit = format == AnimFormat::kCompact2 ? 1.0f / 4096.0f : 1.0f / 16384.0f;
    // Bytes 6 and 10 hold the offsets of the time table and the key array. Both are indexed by a
    // joint's track entry plus the key number, so key i and its time share one index.
    const uint32_t timeTable = field16(base + 6), keyArray = field16(base + 10);
    // Key i of joint j: its bytes and its time as stored.
    auto entry = [&](uint32_t j) { return field16(base + 16 + 2 * j); };
    auto keyAt = [&](uint32_t j, uint32_t i) { return base + keyArray + (entry(j) + i) * kAnimEcwKeyBytes; };
    auto timeOf = [&](uint32_t j, uint32_t i) {
      // The first key counts as time 0 without a look at the table. Later times are scaled by the
      // revision's unit: 0.25 s is stored as 4096 at 1.0 and as 1024 at 2.
      return i == 0 ? 0.0f : static_cast<float>(field16(base + timeTable + 2 * (entry(j) + i))) * unit;
    };
    // The segment holding t: its first key, u and duration (before the first key: u 0; past the last: u 1).
    struct Segment {
      uint32_t a;
      float u, duration;
    };
    // Needs a track of at least two keys, since a segment is a key and the one after it.
    auto segment = [&](uint32_t j, float t) {
      const uint32_t n = static_cast<uint32_t>(joints[j].size());
      if (t < 0.0f) return Segment{0, 0.0f, timeOf(j, 1)};
      for (uint32_t b = 1; b < n; ++b) {
        // The strict comparison puts a time that falls on a key into the segment that key starts:
        // for joint 7, t 0.25 gives a = 1 and u = 0. At the last key no later one is found, so t
        // 0.75 falls through to a = 1 and u = 1.
        if (timeOf(j, b) > t)
          return Segment{b - 1, (t - timeOf(j, b - 1)) / (timeOf(j, b) - timeOf(j, b - 1)),
                         timeOf(j, b) - timeOf(j, b - 1)};
      }
      return Segment{n - 2, 1.0f, timeOf(j, n - 1) - timeOf(j, n - 2)};
    };
    Skeleton s(34);
    for (int mirror : {0, 1}) {
      for (float t : {-0.5f, 0.0f, 0.125f, 0.25f, 0.4f, 0.75f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << (format == AnimFormat::kCompact2 ? "2" : "1.0") << " mirror " << mirror
                                        << " t " << t);
        GuardedPose p(34);
        ovAnimGetAngle(p.pose(), blob.anim(), s.get(), mirror, t);
        // The match is exact, so u and duration have to come from the stored times by the same
        // arithmetic as the pose reader's. Rewriting the formulas above could change the last bit
        // and fail the test.
        const Segment seg = segment(7, t);
        for (JointReader read : readers) {
          _quaternion q{};
          read(&q, keyAt(7, seg.a), keyAt(7, seg.a + 1), mirror, seg.u, seg.duration);
          EXPECT_TRUE(sameBits(q, p.pose()->angles[mirror ? 9 : 16]));
        }
        const Segment head = segment(11, t);
        float heading = -1.0f;
        ovAnimHermiteGetOrientationJoint_ECW_1(&heading, keyAt(11, head.a), keyAt(11, head.a + 1), mirror, head.u,
                                               head.duration);
        EXPECT_EQ(heading, p.pose()->rootOrientation);
      }
    }
  }
  // At the ends of a segment the joint is its keys' own angles, y and z negated when mirrored.
  const auto bytes =
      write(ecwMotion({{key(0.0f, 0.5f, 0.25f, -0.125f), key(0.5f, 1.0f, -0.75f, 0.5f)}}), AnimFormat::kCompact10);
  // Joint 0's entry gives the index of its first key, and its second key follows directly. The
  // pointer looks into bytes, which must stay alive and unresized while it is used.
  const uint8_t* keys = bytes.data() + field16(&bytes[10]) + field16(&bytes[16]) * kAnimEcwKeyBytes;
  struct End {
    int mirror;
    float u;
    _quaternion want;
  };
  // At u 0 and u 1 the tangents carry no weight, so the 0.5 s duration has no effect. The keys are
  // also less than half a turn apart on each axis, so no turn is added or removed.
  const End ends[] = {{0, 0.0f, angles(0.5f, 0.25f, -0.125f)},
                      {0, 1.0f, angles(1.0f, -0.75f, 0.5f)},
                      {1, 0.0f, angles(0.5f, -0.25f, 0.125f)},
                      {1, 1.0f, angles(1.0f, 0.75f, -0.5f)}};
  for (const End& e : ends) {
    for (JointReader read : readers) {
      _quaternion q{};
      read(&q, keys, keys + kAnimEcwKeyBytes, e.mirror, e.u, 0.5f);
      EXPECT_TRUE(sameBits(q, e.want)) << (e.mirror ? "mirrored" : "plain") << " u " << e.u;
    }
  }
}

}  // namespace
