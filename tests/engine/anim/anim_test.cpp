/*
 * Checks how stored motions are sampled into poses, and how their bytes are validated before use.
 * A test describes a motion as an AnimMotion, turns it into bytes with write, places them in a
 * Blob and samples them with ovAnimGetAngle into a GuardedPose. The frame formats are tested for
 * frame choice, mixing and fixed-point decoding, the Hermite format for curve values and the
 * mapping of joints to bones. The last tests edit or cut the bytes by hand to see what
 * ovAnimValidate refuses and where the sampler stops.
 */
#include "engine/anim/anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim_fixture.h"

namespace {

using namespace animtest;

// One bone, length 1 s, a pose key on every frame: frame i has root (i, 2i, 0)
// and a rotation of 0.01 i about x, so every frame is recognisable.
AnimMotion everyFrameMotion() {
  AnimMotion m;
  m.length = 1.0f;
  m.boneCount = 1;
  // Both ends are stored, so one second at 60 frames a second takes 61 keys.
  for (int i = 0; i <= 60; ++i) {
    AnimPoseKey k;
    k.time = static_cast<float>(i) / 60.0f;
    k.rootPosition = {static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f};
    k.rotations = {angles(0.01f * static_cast<float>(i), 0.0f, 0.0f)};
    m.poseKeys.push_back(k);
  }
  return m;
}

TEST(AnimFrames, FrameSelectionAndClamping) {
  const auto bytes = write(everyFrameMotion(), AnimFormat::kQuaternionFrames);
  // An 8-byte header, then for each frame a 12-byte root position and one 16-byte quaternion.
  ASSERT_EQ(bytes.size(), 8u + 61u * (12u + 16u));  // frames 0 to 60
  const Blob blob(bytes);
  Skeleton s(1);
  struct Case {
    float t;
    int frame;
  };
  // Exact frames, a time at and past the end (frame N), and before the start (frame 0).
  for (const Case c : {Case{0.5f, 30}, Case{0.0f, 0}, Case{1.0f, 60}, Case{3.0f, 60}, Case{-0.1f, 0}}) {
    GuardedPose p(1);
    ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, c.t);
    // For example, 0.5 s times 60 is frame 30, with root (30, 60, 0) and a rotation of 0.3 about
    // x.
    EXPECT_EQ(p.pose()->rootPosition.x, static_cast<float>(c.frame)) << c.t;
    EXPECT_EQ(p.pose()->rootPosition.y, 2.0f * static_cast<float>(c.frame)) << c.t;
    EXPECT_TRUE(sameBits(p.pose()->angles[0], angles(0.01f * static_cast<float>(c.frame), 0.0f, 0.0f))) << c.t;
    EXPECT_EQ(p.pose()->rootOrientation, 0.625f) << "formats 1 and 2 never write the heading";
    EXPECT_TRUE(p.guardIntact());
  }
}

TEST(AnimFrames, BetweenFramesMixesWithTheFloatWeight) {
  const Blob blob(write(everyFrameMotion(), AnimFormat::kQuaternionFrames));
  Skeleton s(1);
  GuardedPose p(1);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.505f);
  const float w = 0.299999237f;  // 60 x 0.505 in float arithmetic, less 30
  // The weight is about 0.3 between frames 30 and 31. The expected value uses the form (1 - w) * a
  // + w * b because another form of the same mix could round differently and fail the exact
  // comparison.
  EXPECT_EQ(p.pose()->rootPosition.x, (1.0f - w) * 30.0f + w * 31.0f);
  _quaternion a = angles(0.30f, 0, 0), b = angles(0.31f, 0, 0), expect;
  // The rotation is mixed component by component with the same two weights, with no spherical
  // step.
  Q_Scale(&a, &a, 1.0f - w);
  Q_Scale(&b, &b, w);
  Q_Add(&expect, &a, &b);
  EXPECT_TRUE(sameBits(p.pose()->angles[0], expect));
}

TEST(AnimFrames, HalfwayBlendIsNotRenormalised) {
  AnimMotion m;
  m.length = 1.0f;
  m.boneCount = 1;
  // Two keys one frame apart: the identity and a half turn about x. Their even mix is (0.5, 0.5,
  // 0, 0), of length about 0.707; normalising it would give about 0.707 in both components
  // instead.
  m.poseKeys = {{0.0f, {0, 0, 0}, {{1.0f, {0, 0, 0}}}}, {1.0f / 60.0f, {0, 0, 0}, {{0.0f, {1.0f, 0, 0}}}}};
  for (AnimFormat f : {AnimFormat::kQuaternionFrames, AnimFormat::kFixedFrames}) {
    const Blob blob(write(m, f));
    Skeleton s(1);
    GuardedPose p(1);
    ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.5f / 60.0f);
    const _quaternion& q = p.pose()->angles[0];
    EXPECT_FLOAT_EQ(q.S, 0.5f);
    EXPECT_FLOAT_EQ(q.Axis.x, 0.5f);
    EXPECT_EQ(q.Axis.y, 0.0f);
    EXPECT_EQ(q.Axis.z, 0.0f);
  }
}

TEST(AnimFrames, FixedPointComponentsDecodeAndClamp) {
  struct Case {
    float component;
    int16_t stored;
    float decoded;
  };
  // One is stored as 16384, so 0.5 becomes 8192. 2.5 would need 40960 and is held at 32767, which
  // decodes to just under 2; the negative side stops at -32767, not -32768.
  const Case cases[] = {{1.0f, 16384, 1.0f},
                        {0.5f, 8192, 0.5f},
                        {-1.0f, -16384, -1.0f},
                        {2.5f, 32767, 32767.0f / 16384.0f},
                        {-3.0f, -32767, -32767.0f / 16384.0f}};
  for (const Case& c : cases) {
    AnimMotion m;
    // A length of zero leaves a single frame, which makes the layout easy to address: 8 header
    // bytes, 12 for the root and 8 for four 16-bit components.
    m.length = 0.0f;
    m.boneCount = 1;
    m.poseKeys = {{0.0f, {1.5f, 0, 0}, {{c.component, {0, 0, 0}}}}};
    const auto bytes = write(m, AnimFormat::kFixedFrames);
    ASSERT_EQ(bytes.size(), 8u + 12u + 8u);
    // Byte 20 follows the header and the root position, so this is S, low byte first.
    EXPECT_EQ(static_cast<int16_t>(bytes[20] | (bytes[21] << 8)), c.stored) << c.component;
    const Blob blob(bytes);
    Skeleton s(1);
    GuardedPose p(1);
    ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.0f);
    EXPECT_EQ(p.pose()->angles[0].S, c.decoded);
    // The root position stays a float in this format and comes back exactly.
    EXPECT_EQ(p.pose()->rootPosition.x, 1.5f);
  }
}

// Format 3: joint 0 from angles (0, 0, 0) at 0 s to (1, 0, 0) at 1 s, no tangents.
AnimMotion oneJointHermite() {
  AnimMotion m;
  m.length = 1.0f;
  m.joints = {{key(0.0f, 0.0f), key(1.0f, 1.0f)}};
  return m;
}

TEST(AnimHermite, SamplesTheCurveAndHoldsItsEnds) {
  const Blob blob(write(oneJointHermite(), AnimFormat::kHermite));
  Skeleton s(4);
  struct Case {
    float t;
    _quaternion expect;
  };
  // Midway the angle is 0.5, and the quaternion holds the cosine and sine of half of it: cos 0.25
  // = 0.968912 and sin 0.25 = 0.247404. Times outside the keys take the first or the last key.
  const Case cases[] = {{0.5f, {0.968912f, {0.247404f, 0, 0}}}, {-1.0f, {1, {0, 0, 0}}}, {2.0f, angles(1.0f, 0, 0)}};
  for (const Case& c : cases) {
    GuardedPose p(4);
    ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, c.t);
    const _quaternion& q = p.pose()->angles[0];
    EXPECT_NEAR(q.S, c.expect.S, 1e-6) << c.t;
    EXPECT_NEAR(q.Axis.x, c.expect.Axis.x, 1e-6) << c.t;
    EXPECT_EQ(q.Axis.y, 0.0f);
    EXPECT_EQ(q.Axis.z, 0.0f);
    // Bones without a joint track are set to the identity; GuardedPose started them at (0.5, 0.5,
    // 0.5, 0.5), so an untouched bone would fail.
    for (int b = 1; b < 4; ++b) EXPECT_TRUE(sameBits(p.pose()->angles[b], {1, {0, 0, 0}})) << b;
    EXPECT_EQ(p.pose()->rootPosition.x, 7.0f) << "the root position is untouched";
    EXPECT_EQ(p.pose()->rootOrientation, 0.625f);
  }
  GuardedPose p(4);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.5f);
  // The curve runs through the angles and is converted afterwards. With flat tangents its midpoint
  // is exactly 0.5, so the bits can match.
  EXPECT_TRUE(sameBits(p.pose()->angles[0], angles(0.5f, 0, 0)));
}

TEST(AnimHermite, JointsDriveTheirMappedBonesAndLoneKeysHold) {
  AnimMotion m;
  m.length = 1.0f;
  // Joints 0 to 7 have no keys, and bone 8 staying at the identity below shows that a joint's
  // number is not its bone's number.
  m.joints.resize(9);
  m.joints[8] = {key(0.0f, 0.25f, 0.5f, 0.125f)};  // joint 8 drives bone 16; one key
  const Blob blob(write(m, AnimFormat::kHermite));
  Skeleton s(17);
  GuardedPose p(17);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.3f);
  EXPECT_TRUE(sameBits(p.pose()->angles[16], angles(0.25f, 0.5f, 0.125f)));
  EXPECT_TRUE(sameBits(p.pose()->angles[8], {1, {0, 0, 0}}));
}

TEST(AnimDispatch, UnknownFormatLeavesThePoseAndLengthIsTheHeaderFloat) {
  auto bytes = write(oneJointHermite(), AnimFormat::kHermite);
  // The first byte is the format; 4 is one past the Hermite format.
  bytes[0] = 4;
  const Blob unknown(bytes);
  Skeleton s(2);
  // Both poses start with the same bytes and only p is sampled, so comparing the whole storage
  // shows any write at all.
  GuardedPose p(2), before(2);
  ovAnimGetAngle(p.pose(), unknown.anim(), s.get(), 0, 0.5f);
  EXPECT_EQ(std::memcmp(p.storage.data(), before.storage.data(), p.storage.size() * sizeof(_quaternion)), 0);

  AnimMotion frames = everyFrameMotion();
  frames.length = 1.25f;
  AnimMotion hermite = oneJointHermite();
  hermite.length = 1.25f;
  for (const auto& b : {write(frames, AnimFormat::kQuaternionFrames), write(frames, AnimFormat::kFixedFrames),
                        write(hermite, AnimFormat::kHermite)}) {
    const Blob blob(b);
    EXPECT_EQ(ovAnimGetAnimationLength(blob.anim()), 1.25f);
    // The motion's data begins right after the 8-byte header in each format.
    EXPECT_EQ(ovAnimGetAnimationData(blob.anim()), blob.bytes() + 8);
  }
  EXPECT_EQ(ovAnimGetNumBones(s.get()), 2u);
}

// Format 3 names bones up to 33; on the rider's 27 bones the joints for bones
// 29-33 are skipped, and the bones that exist match a large skeleton's.
TEST(AnimHermite, SmallSkeletonGetsTheSameBonesAndNothingPastThePose) {
  AnimMotion m;
  m.length = 1.0f;
  for (int j = 0; j < 30; ++j) {
    // Each joint gets its own angles, so a track applied to the wrong bone would show.
    const float a = 0.01f * static_cast<float>(j + 1);
    m.joints.push_back({key(0.0f, a, -a, 0.5f * a), key(1.0f, 2.0f * a, a, 0.0f, 0.1f)});
  }
  const Blob blob(write(m, AnimFormat::kHermite));
  Skeleton small(27), large(34);
  GuardedPose ps(27), pl(34);
  ovAnimGetAngle(ps.pose(), blob.anim(), small.get(), 0, 0.4f);
  ovAnimGetAngle(pl.pose(), blob.anim(), large.get(), 0, 0.4f);
  // The guard has room for 16 quaternions, which covers bones 27 to 42, so a write to any of bones
  // 29 to 33 would land in it and be seen.
  EXPECT_TRUE(ps.guardIntact());
  for (int b = 0; b < 27; ++b) EXPECT_TRUE(sameBits(ps.pose()->angles[b], pl.pose()->angles[b])) << b;
  EXPECT_FALSE(sameBits(pl.pose()->angles[33], {1, {0, 0, 0}})) << "joint 24 drives bone 33 when it exists";
}

// A joint count over 30 is refused; a reader handed one anyway stops at entry 29.
TEST(AnimHermite, JointCountOverThirtyIsRefusedAndNeverReadPast) {
  AnimMotion m;
  m.length = 1.0f;
  m.joints.assign(30, {key(0.0f, 0.1f), key(1.0f, 0.2f)});
  auto bytes = write(m, AnimFormat::kHermite);
  // Move the joint table to the very end, so an entry 30 would lie past the data.
  const size_t table = 20, tableBytes = 30 * 8;
  // The first 20 bytes stay, the key data closes up behind them, and the 240-byte table is added
  // at the end.
  std::vector<uint8_t> moved(bytes.begin(), bytes.begin() + 20);
  moved.insert(moved.end(), bytes.begin() + table + tableBytes, bytes.end());
  const uint32_t newTable = static_cast<uint32_t>(moved.size());
  for (size_t j = 0; j < 30; ++j) {
    uint32_t keys;
    std::memcpy(&keys, &bytes[table + 8 * j + 4], 4);
    // The key data moved down by the table's size, so each entry's offset must drop by the same
    // amount: 260 becomes 20.
    keys -= tableBytes;
    moved.insert(moved.end(), bytes.begin() + table + 8 * j, bytes.begin() + table + 8 * j + 4);
    for (int i = 0; i < 4; ++i) moved.push_back(static_cast<uint8_t>(keys >> (8 * i)));
  }
  // Bytes 16 to 19 hold the table's offset, low byte first, and must follow the table to its new
  // place.
  for (int i = 0; i < 4; ++i) moved[16 + i] = static_cast<uint8_t>(newTable >> (8 * i));
  Skeleton s(34);
  GuardedPose expect(34);
  {
    const Blob ok(moved);
    // The rearranged motion must pass first; otherwise the refusal below could come from the move
    // and not from the count.
    EXPECT_TRUE(ovAnimValidate(ok.anim(), ok.size(), 34));
    ovAnimGetAngle(expect.pose(), ok.anim(), s.get(), 0, 0.5f);
  }
  // Byte 8 is the low byte of the joint count, raised from 30 to 31 with no entry added.
  moved[8] = 31;
  const Blob blob(moved);
  Console console;
  EXPECT_FALSE(ovAnimValidate(blob.anim(), blob.size(), 34));
  EXPECT_EQ(Console::lines(), 1);
  EXPECT_NE(Console::text().find("31 joint tracks"), std::string::npos) << Console::text();
  GuardedPose p(34);
  ovAnimGetAngle(p.pose(), blob.anim(), s.get(), 0, 0.5f);  // AddressSanitizer: no read past the block
  // The result equals the 30-joint sample, so the extra count changed nothing.
  for (int b = 0; b < 34; ++b) EXPECT_TRUE(sameBits(p.pose()->angles[b], expect.pose()->angles[b])) << b;
}

// Every cut of a written motion is refused, and the check itself reads only
// what it is given (the blocks are exact-size for AddressSanitizer).
TEST(AnimValidate, EveryTruncationIsRefused) {
  AnimMotion frames = everyFrameMotion();
  // 0.05 s at 60 frames a second ends on frame 3, which matches the four keys kept.
  frames.length = 0.05f;
  frames.poseKeys.resize(4);
  const std::vector<std::vector<uint8_t>> fixtures = {write(frames, AnimFormat::kQuaternionFrames),
                                                      write(frames, AnimFormat::kFixedFrames),
                                                      write(oneJointHermite(), AnimFormat::kHermite)};
  Console console;
  for (const auto& bytes : fixtures) {
    const Blob whole(bytes);
    // The uncut motion has to pass, or the refusals in the loop would prove nothing.
    EXPECT_TRUE(ovAnimValidate(whole.anim(), whole.size(), 1));
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
      const Blob cut(bytes, keep);
      EXPECT_FALSE(ovAnimValidate(cut.anim(), cut.size(), 1)) << "format " << int{bytes[0]} << " cut to " << keep;
    }
  }
  // Frames are sized by the skeleton the motion is played on.
  const Blob whole(fixtures[0]);
  // With two bones a frame takes 12 + 32 = 44 bytes, so four frames and the header need 184, while
  // the data has only 120.
  EXPECT_FALSE(ovAnimValidate(whole.anim(), whole.size(), 2));
  EXPECT_FALSE(ovAnimValidate(nullptr, 100, 1));
}

}  // namespace
