/*
 * Builds the common master in memory, puts it on a temporary disc and reads it back through the
 * game's own loaders, checking that motions, collision meshes, models, textures, fonts and the
 * stunt tree arrive as the race needs them. The fixture's tests share one set of built bytes, but
 * each mounts a new disc and loads the file again. The tests after them stand alone: they damage
 * copies of the master, load the high-detail files, parse the sound text, build twice and ask the
 * writers for indices they do not hold.
 */
#include "tools/qmbuild/common_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "disc_fixture.h"
#include "engine/anim/anim.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "engine/geometry/geo_block.h"
#include "engine/text/font.h"
#include "game/model/file_manager.h"
#include "game/model/phys_collide.h"
#include "game/model/texture.h"
#include "game/records/stunt_tree.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/dynamics/rigid_body.h"
#include "tools/qmbuild/common/hi_detail.h"
#include "tools/qmbuild/common/motions.h"
#include "tools/qmbuild/common/race_images.h"
#include "tools/qmbuild/common/rider_bike_models.h"
#include "tools/qmbuild/common/sound_txt.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

// The bytes are built once for the suite; each test then writes them to its own disc, mounts it,
// calls PS2CD_Init and loads the file. That order matters, since the load finds the file through
// the mounted disc.
class CommonMasterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(commonMasterBytes(bytes(), &error)) << error;
  }
  static std::vector<uint8_t>& bytes() {
    // A static inside the function is constructed on first use, so it exists by the time
    // SetUpTestSuite fills it, and it keeps the bytes for the whole suite.
    static std::vector<uint8_t> b;
    return b;
  }
  void SetUp() override {
    disc_.add("COMMON/qm02dat.bin", bytes());
    disc_.mount();
    PS2CD_Init();
    file_ = fm_.loadFile(kCommonMasterName);
    ASSERT_NE(file_, nullptr);
  }
  // Runs before the members are destroyed, so the loaded file is released while the disc still
  // exists.
  void TearDown() override {
    x_free(file_);
    PS2CD_Init();
  }
  TempDisc disc_;
  CFileManager fm_;
  void* file_ = nullptr;
};

TEST_F(CommonMasterTest, SubFileMapAndLabels) {
  EXPECT_EQ(fm_.getSubFileCount(file_), 223);
  // Each value is the first sub-file of a label, and the next value ends it. Label 3 runs from 83
  // to 101, which gives the 18 checked below; labels 1 and 2 start where the next one starts and
  // so hold nothing. The last value equals the sub-file count.
  const std::vector<int32_t> starts = {0, 83, 83, 83, 101, 110, 123, 136, 223};
  for (unsigned l = 0; l < starts.size(); ++l) EXPECT_EQ(fm_.getLabelIndex(file_, l), starts[l]) << "label " << l;
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 3), 18);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 4), 9);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 5), 13);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 6), 13);
  // Motions 0-70, collision 71-74, models 75-82, textures 83-135, particles, race images, fonts, the arrow, the tree.
  std::set<uint32_t> filled = {136, 137, 142, 143, 144, 145, 146, 147, 170, 203, 222};
  for (uint32_t i = 0; i < 136; ++i) filled.insert(i);
  for (uint32_t i = 172; i <= 201; ++i) filled.insert(i);
  for (uint32_t i = 204; i <= 221; ++i) filled.insert(i);
  for (uint32_t i : {148u, 151u, 152u, 153u, 155u, 156u, 157u}) filled.insert(i);
  const std::vector<uint32_t> listed = commonFilledIndices();
  // Comparing as sets ignores the order of the list and any repeats in it.
  EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), filled);
  // Both directions are checked: a listed sub-file must have content and an unlisted one must have
  // length zero. The empty ones keep their place, so the numbers after them do not shift.
  for (uint32_t i = 0; i < 223; ++i) {
    if (filled.count(i)) {
      EXPECT_GT(fm_.getSubFileLength(file_, i), 0) << "sub-file " << i;
    } else {
      EXPECT_EQ(fm_.getSubFileLength(file_, i), 0) << "sub-file " << i;
    }
  }
}

TEST_F(CommonMasterTest, CollisionMeshesGoOntoBodies) {
  for (uint32_t index : {71u, 72u, 73u, 74u}) {
    SCOPED_TRACE(index);
    CPhysCollide c(static_cast<unsigned int*>(fm_.loadSubFile(file_, index)), fm_.getSubFileLength(file_, index));
    ASSERT_EQ(c.geometry.size(), 1u);
    EXPECT_GT(c.radius, 0.0f);
    Phys::RigidBody body;
    // The mass passed in must arrive unchanged on the body, and one mesh must add exactly one
    // primitive.
    c.addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
    EXPECT_EQ(body.m_primitives.size(), 1u);
    EXPECT_FLOAT_EQ(body.m_mass, 100.0f);
    EXPECT_GT(body.m_inertia.m_elt[0], 0.0f);
  }
  CPhysCollide wheel(static_cast<unsigned int*>(fm_.loadSubFile(file_, 72)), fm_.getSubFileLength(file_, 72));
  // The radius reaches from the wheel's centre to the edge of its rim, so half the width counts as
  // well: the root of 0.36² + 0.1² is 0.3736, and times 100 that is 37.36. The mesh is in units a
  // hundred times larger than the radius.
  EXPECT_NEAR(wheel.radius, 100.0f * std::sqrt(0.36f * 0.36f + 0.1f * 0.1f), 0.01f) << "radius 0.36, width 0.2";
  EXPECT_EQ(wheel.geometry[0]->m_vertex_count, 32);
}

// The bike's meshes in its chassis frame (x right, y forward, z up): adding the
// chassis box moves the body's centre to the bike's display offset exactly;
// the crash box sits where the chassis frame puts it.
TEST_F(CommonMasterTest, BikeMeshesSitInTheChassisFrame) {
  // The expected box of one mesh. For 71, a centre of 0.7 and a size of 1.4 along y mean it runs
  // from the frame's origin to 1.4 forward; along z it spans 0.35 to 0.85.
  struct Case {
    uint32_t index;
    float centre[3];
    float extent[3];  // full size along x, y, z
  };
  const Case cases[] = {{71, {0.0f, 0.7f, 0.6f}, {0.30f, 1.40f, 0.50f}},
                        {73, {0.0f, 0.74f, 0.3f}, {0.58f, 2.2f, 1.2f}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    CPhysCollide c(static_cast<unsigned int*>(fm_.loadSubFile(file_, k.index)), fm_.getSubFileLength(file_, k.index));
    ASSERT_EQ(c.geometry.size(), 1u);
    Phys::RigidBody body;
    c.addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
    // The mesh's place is read from the body's translation, while the size is taken below as
    // highest minus lowest vertex, which stays the same if the vertices are shifted to the body's
    // centre.
    EXPECT_NEAR(body.m_local_to_display_translation.x, k.centre[0], 1e-5f);
    EXPECT_NEAR(body.m_local_to_display_translation.y, k.centre[1], 1e-5f);
    EXPECT_NEAR(body.m_local_to_display_translation.z, k.centre[2], 1e-5f);
    const Phys::Geometry& g = *c.geometry[0];
    // The limits start far outside any vertex of these meshes, so the first vertex replaces both.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int v = 0; v < g.m_vertex_count; ++v) {
      // Reads y and z as the floats directly after x, so it depends on the three lying together in
      // the vertex.
      const float* p = &g.m_vertices[v].x;
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::fmin(lo[a], p[a]);
        hi[a] = std::fmax(hi[a], p[a]);
      }
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(hi[a] - lo[a], k.extent[a], 1e-5f) << "axis " << a;
  }
}

TEST_F(CommonMasterTest, TexturesAndFontsLoad) {
  for (uint32_t l = 3; l <= 6; ++l) {
    for (int32_t k = 0; k < fm_.getSubfileCountForLabel(file_, l); ++k) {
      auto* sub = static_cast<_FS_BITMAP*>(fm_.loadSubFileLabel(file_, l, static_cast<unsigned>(k)));
      // The load takes a number within the label but the length takes one within the whole file,
      // so the label's start is added: label 4, texture 2 is sub-file 101 + 2 = 103.
      CTexture t(sub, fm_.getSubFileLength(file_, static_cast<unsigned>(fm_.getLabelIndex(file_, l) + k)));
      EXPECT_EQ(t.fsBitmap.width, 64u);
      EXPECT_EQ(t.fsBitmap.bitsPerPixel, 8);
      const qmColour c = t.getPixelColor(0, 0);
      EXPECT_GT(c.r + c.g + c.b, 0.0f) << "label " << l << " texture " << k;
    }
  }
  // Two riders' first textures differ in colour.
  CTexture a(static_cast<_FS_BITMAP*>(fm_.loadSubFileLabel(file_, 3, 0)), fm_.getSubFileLength(file_, 83));
  // Label 3 holds two textures for each rider, so number 2 is the second rider's first one,
  // sub-file 83 + 2 = 85.
  CTexture b(static_cast<_FS_BITMAP*>(fm_.loadSubFileLabel(file_, 3, 2)), fm_.getSubFileLength(file_, 85));
  const qmColour ca = a.getPixelColor(0, 0), cb = b.getPixelColor(0, 0);
  EXPECT_TRUE(ca.r != cb.r || ca.g != cb.g || ca.b != cb.b);
  for (uint32_t index : {136u, 137u, 142u}) {
    CTexture blob(static_cast<_FS_BITMAP*>(fm_.loadSubFile(file_, index)), fm_.getSubFileLength(file_, index));
    EXPECT_EQ(blob.fsBitmap.width, 32u);
    // The middle must be more opaque than the corner, which a flat or empty picture would not
    // satisfy.
    EXPECT_GT(blob.getPixelColor(0.5f, 0.5f).a, blob.getPixelColor(0.0f, 0.0f).a) << "a soft blob, " << index;
  }
  for (const CommonFont& f : commonFonts()) {
    _font* font = ovFontCreateFromPointer(f.name, fm_.loadSubFile(file_, f.index), 0, 0);
    ASSERT_NE(font, nullptr) << f.name;
    // A positive width for digits shows that the font can measure them, beyond merely having been
    // created.
    EXPECT_GT(ovFontGetStrWidth(font, "123"), 0) << f.name;
    ovFontDestroy(font);
  }
}

TEST_F(CommonMasterTest, TheStuntTreeLoadsThroughTheGame) {
  void* tree = fm_.loadSubFile(file_, kCommonStuntTree);
  const auto length = static_cast<uint32_t>(fm_.getSubFileLength(file_, kCommonStuntTree));
  const int bikes[] = {3};
  // The same bytes are read twice, here by the game's own manager and below by the build's check,
  // so the writer must satisfy both.
  CStuntMgr trees(tree, length, 1, bikes);
  EXPECT_EQ(trees.getNumNodes(), 10u);
  std::string error;
  EXPECT_TRUE(qmbuild::stuntTreeCheck(tree, length, &error)) << error;
}

// The bike motions the bike view plays (the rest are the rider view's), including the unread spares 50 and 68,
// which pair with their neighbours.
const std::set<uint32_t> kBikeMotions = {2,  4,  6,  8,  18, 20, 22, 34, 36, 38, 40, 42, 44,
                                         46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70};

// The skeleton of a model sub-file, as the motion view takes it from the geometry.
_geo_skeleton skeletonOf(CFileManager& fm, void* file, uint32_t index) {
  // Zeroed first, so a model without a skeleton leaves a bone count of 0. The failure here does
  // not stop the caller, which is why the callers assert the count before they use the bones.
  _geo_skeleton skeleton{};
  EXPECT_EQ(ovEngineGetSkeleton(fm.loadSubFile(file, index), &skeleton), 1) << "model " << index;
  return skeleton;
}

TEST_F(CommonMasterTest, MotionsPlayOnTheSkeletonOfTheirView) {
  const _geo_skeleton rider = skeletonOf(fm_, file_, qmbuild::kCommonRiderDetailed);
  const _geo_skeleton bike = skeletonOf(fm_, file_, qmbuild::kCommonBikeDetailed);
  ASSERT_EQ(rider.boneCount, 27u);
  ASSERT_EQ(bike.boneCount, 12u);
  // A pose is a 16-byte head and a 16-byte rotation for each bone. The buffer is sized for the
  // rider's 27 bones, 448 bytes, and also serves the bike's 12, which need 208.
  std::vector<uint8_t> poseBytes(16 + 16 * 27);
  auto* pose = reinterpret_cast<_angle_array*>(poseBytes.data());
  for (uint32_t index = 0; index <= 70; ++index) {
    SCOPED_TRACE(index);
    const bool isBike = kBikeMotions.count(index) > 0;
    const _geo_skeleton& skeleton = isBike ? bike : rider;
    EXPECT_EQ(qmbuild::motionBoneCount(index), skeleton.boneCount);
    auto* anim = static_cast<_animation*>(fm_.loadSubFile(file_, index));
    const auto length = static_cast<uint32_t>(fm_.getSubFileLength(file_, index));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->versionID, 1);
    // Stops the test when the data does not fit the skeleton, because the calls below walk the
    // frames by that bone count.
    ASSERT_TRUE(ovAnimValidate(anim, length, skeleton.boneCount));
    const float seconds = ovAnimGetAnimationLength(anim);
    const uint32_t frames = static_cast<uint32_t>(std::floor(60.0f * seconds)) + 2;
    // A frame is a 12-byte root position and 16 bytes per bone: 444 bytes for the rider, 204 for
    // the bike. A rider motion of one second has 60 + 2 = 62 frames and takes 8 + 62 * 444 = 27536
    // bytes.
    EXPECT_EQ(length, 8 + frames * (12 + 16 * skeleton.boneCount)) << "floor(60 length) + 2 frames";
    // The motion is initialised and given its working copy before the first pose is taken from it.
    ovAnimInitAnimation(anim);
    ovAnimAllocWorkingAnimation(anim);
    // The first frame is the rest pose: the root on bone 0, every bone unturned. The crashes on the
    // front (14), rolling (15) and standing (17), looped and held where the body stops, start where they
    // end instead: on their pose.
    ovAnimGetAngle(pose, anim, &skeleton, 0, 0.0f);
    if (index == 14 || index == 15 || index == 17) {
      std::vector<uint8_t> lastBytes(poseBytes.size());
      auto* last = reinterpret_cast<_angle_array*>(lastBytes.data());
      // Frame number frames - 2 lies at floor(60 length) / 60 seconds, so a 62-frame motion is
      // sampled at 60 / 60 = 1.0 s.
      ovAnimGetAngle(last, anim, &skeleton, 0, static_cast<float>(frames - 2) / 60.0f);
      float least = 1.0f;
      // S is the cosine of half the turn, and its sign is dropped because a quaternion and its
      // negative are the same rotation. Below 0.95 means some bone is turned by more than about 36
      // degrees.
      for (uint32_t b = 0; b < skeleton.boneCount; ++b) least = std::min(least, std::fabs(pose->angles[b].S));
      EXPECT_LT(least, 0.95f) << "a bone of the pose is turned";
      // 15 and 17 swing about their pose (the rock, the stride): their last shown frame is a step of the
      // swing short of the first (how close the loop closes is RacerMotionRules' to check).
      const float within = index == 14 ? 1e-3f : 0.02f;
      for (uint32_t b = 0; b < skeleton.boneCount; ++b)
        EXPECT_NEAR(pose->angles[b].S, last->angles[b].S, within) << "bone " << b;
    } else {
      EXPECT_NEAR(pose->rootPosition.y, skeleton.boneArray[0].globalPos.y, 0.01f);
      // For a unit rotation, S = 1 leaves no axis part, so the bone is not turned at all.
      for (uint32_t b = 0; b < skeleton.boneCount; ++b) EXPECT_NEAR(pose->angles[b].S, 1.0f, 1e-4f) << "bone " << b;
    }
    // On a frame part way through every bone holds a unit rotation and something has moved.
    ovAnimGetAngle(pose, anim, &skeleton, 0, std::floor(60.0f * seconds * 0.4f) / 60.0f);
    // Adds the change in the root's height to the size of each bone's axis part. A pose still at
    // rest sums to about zero, so either a moved root or a turned bone is enough.
    float moved = std::fabs(pose->rootPosition.y - skeleton.boneArray[0].globalPos.y);
    for (uint32_t b = 0; b < skeleton.boneCount; ++b) {
      const _quaternion& q = pose->angles[b];
      EXPECT_NEAR(q.S * q.S + q.Axis.x * q.Axis.x + q.Axis.y * q.Axis.y + q.Axis.z * q.Axis.z, 1.0f, 1e-4f);
      moved += std::fabs(q.Axis.x) + std::fabs(q.Axis.y) + std::fabs(q.Axis.z);
    }
    EXPECT_GT(moved, 1e-4f) << "the motion moves";
  }
}

TEST_F(CommonMasterTest, RiderAndBikeModelsCarryTheBonesTheViewsDrive) {
  // Materials per level: rider 81, 80 two (the two detailed textures), 79 and the shadow one; the bike one.
  const std::vector<std::pair<uint32_t, int32_t>> models = {{75, 1}, {76, 1}, {77, 1}, {78, 1},
                                                            {79, 1}, {80, 2}, {81, 2}, {82, 1}};
  for (const auto& [index, materials] : models) {
    SCOPED_TRACE(index);
    void* block = fm_.loadSubFile(file_, index);
    const auto length = static_cast<uint64_t>(fm_.getSubFileLength(file_, index));
    // The block is validated before its header and skeleton are read, and a failure ends the test
    // there.
    ASSERT_TRUE(geoValidate(block, length));
    const auto* h = static_cast<const _FS_GEO_HEADER*>(block);
    // Masking with both flags and comparing with both demands that the two are set together, while
    // other bits of the type are ignored.
    EXPECT_EQ(h->geoType & (kGeoStrips | kGeoSkeleton), kGeoStrips | kGeoSkeleton) << "a skinned strip block";
    EXPECT_EQ(ovEngineGetGeoNumMaterials(block), materials);
    const _geo_skeleton s = skeletonOf(fm_, file_, index);
    const uint32_t bones = index >= 79 ? 27u : 12u;
    ASSERT_EQ(s.boneCount, bones);
    // Starts at 1 because bone 0 is the root and has no parent to compare with.
    for (uint32_t b = 1; b < bones; ++b) {
      const _bone& bone = s.boneArray[b];
      // This must stop the test: the parent number is used as an array index on the next line.
      // Having parents first also lets a single forward pass place every bone.
      ASSERT_LT(bone.parentID, b) << "parents come first";
      const _bone& parent = s.boneArray[bone.parentID];
      // The offset from the parent must equal the plain difference of the two global positions,
      // which holds when no bone is rotated at rest.
      EXPECT_NEAR(bone.parentToBone.y, bone.globalPos.y - parent.globalPos.y, 1e-3f) << "bone " << b;
      EXPECT_NEAR(bone.parentToBone.z, bone.globalPos.z - parent.globalPos.z, 1e-3f) << "bone " << b;
    }
    // geoCheckBlock works on a vector, so the loaded block is copied for it.
    std::vector<uint8_t> copy(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::string error;
    EXPECT_TRUE(geoCheckBlock(copy, &error)) << error;
    if (bones == 27) {
      // Mirror partners 5-9 / 10-14 and 17-21 / 22-26; hands, head and feet where a seated rider has them.
      for (uint32_t b = 5; b <= 9; ++b) EXPECT_EQ(s.boneArray[b].mirrorID, b + 5);
      // The arms were checked from 5-9 towards 10-14; the legs are checked the other way, from
      // 22-26 back to 17-21.
      for (uint32_t b = 22; b <= 26; ++b) EXPECT_EQ(s.boneArray[b].mirrorID, b - 5);
      EXPECT_GT(s.boneArray[15].globalPos.y, s.boneArray[1].globalPos.y) << "head above the waist (y up)";
      EXPECT_GT(s.boneArray[8].globalPos.z, s.boneArray[1].globalPos.z) << "hands forward of the waist (z forward)";
      EXPECT_LT(s.boneArray[20].globalPos.y, s.boneArray[1].globalPos.y) << "feet below";
      EXPECT_GT(s.boneArray[8].globalPos.x, 0.0f) << "the left hand on +x";
      EXPECT_FLOAT_EQ(s.boneArray[8].globalPos.x, -s.boneArray[13].globalPos.x);
    } else {
      // The fork's offset lies on the line the bike view slides it along; the wheels on the ground.
      const _vector3d f = s.boneArray[qmbuild::kBikeFork].parentToBone;
      // With y up and z forward, -4.23 radians points the same way as 2.053, about 118 degrees.
      // The sine is 0.886 and the cosine -0.464, so a positive distance places the fork up and to
      // the rear.
      EXPECT_NEAR(f.y, qmbuild::kBikeForkRestD * std::sin(-4.23f), 1e-3f);
      EXPECT_NEAR(f.z, qmbuild::kBikeForkRestD * std::cos(-4.23f), 1e-3f);
      EXPECT_GT(s.boneArray[qmbuild::kBikeFrontWheel].globalPos.z, s.boneArray[qmbuild::kBikeRearWheel].globalPos.z);
      EXPECT_EQ(s.boneArray[qmbuild::kBikeRearWheel].parentID, qmbuild::kBikeSwingArm);
    }
  }
  void* arrow = fm_.loadSubFile(file_, qmbuild::kCommonArrow);
  EXPECT_TRUE(geoValidate(arrow, static_cast<uint64_t>(fm_.getSubFileLength(file_, qmbuild::kCommonArrow))));
  _geo_skeleton none{};
  // The skeleton call answers 0 for a valid block that has no bones, in contrast to the 1
  // skeletonOf expects.
  EXPECT_EQ(ovEngineGetSkeleton(arrow, &none), 0) << "the arrow is a plain block";
}

// The bone lists of a strip block's groups, walked as the block's layout lays them out.
std::vector<std::vector<uint16_t>> stripGroupBones(const uint8_t* b) {
  // Copies the bytes so that any offset works. Neither reader checks the block's end, so the walk
  // depends on well-formed counts and sizes.
  const auto u32 = [b](uint64_t at) {
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
  };
  const auto u16 = [b](uint64_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
  const auto* h = reinterpret_cast<const _FS_GEO_HEADER*>(b);
  uint64_t at = sizeof(_FS_GEO_HEADER);
  // Skips a 16-byte head, whose first word is a count, and 64 bytes for each entry counted: 27
  // entries make 16 + 1728 = 1744 bytes.
  at += 16 + 64ull * u32(at);
  std::vector<std::vector<uint16_t>> groups;
  for (int32_t m = 0; m < h->numMaterials; ++m) {
    const int32_t packets = static_cast<int32_t>(u32(at + 8));  // _FS_TRILIST_HEADER::numPackets
    uint64_t rec = at + 16;
    for (int32_t g = 0; g < packets; ++g) {
      // The first sub-record of a group carries the group's facts behind its own 16-byte head: the
      // number of sub-records, the number of bones, then the bone numbers at two bytes each.
      const uint32_t subs = u16(rec + 16), count = u16(rec + 18);
      std::vector<uint16_t> bones;
      for (uint32_t k = 0; k < count; ++k) bones.push_back(u16(rec + 20 + 2 * k));
      groups.push_back(bones);
      // A sub-record is its 16-byte head plus the size in its first word, so sizes of 96 and 64
      // move on by 112 + 80 = 192. The bone list lies inside the first one and needs no skip of
      // its own.
      for (uint32_t k = 0; k < subs; ++k) rec += 16 + u32(rec);
    }
    // The next material begins where this one's last group ended, so one wrong size would misplace
    // all that follows.
    at = rec;
  }
  return groups;
}

TEST_F(CommonMasterTest, ModelStripsComeInGroupsOfAtMostTwelveBones) {
  for (uint32_t index = qmbuild::kCommonBikeLow; index <= qmbuild::kCommonRiderShadow; ++index) {
    SCOPED_TRACE(index);
    const auto groups = stripGroupBones(static_cast<const uint8_t*>(fm_.loadSubFile(file_, index)));
    // Must stop the test on an empty list, because the highest used bone is read from the set
    // below and an empty set has none.
    ASSERT_FALSE(groups.empty());
    std::set<uint16_t> used;
    for (const auto& bones : groups) {
      EXPECT_GE(bones.size(), 1u);
      EXPECT_LE(bones.size(), 12u);
      used.insert(bones.begin(), bones.end());
    }
    // The set is sorted, so its last element is the highest bone number; it must exist in the
    // 27-bone rider or the 12-bone bike skeleton.
    EXPECT_LT(*used.rbegin(), index >= qmbuild::kCommonRiderLow ? 27 : 12);
    if (index == qmbuild::kCommonRiderDetailed) {
      EXPECT_GT(groups.size(), 1u) << "27 bones need several groups";
    }
    // Every bone the views drive carries geometry.
    const std::vector<uint16_t> driven = index >= qmbuild::kCommonRiderLow ? std::vector<uint16_t>{1, 8, 13, 15, 20, 25}
                                                                           : std::vector<uint16_t>{3, 4, 10, 11};
    for (uint16_t bone : driven) EXPECT_TRUE(used.count(bone)) << "bone " << bone;
  }
}

TEST_F(CommonMasterTest, TheRiderBoxStandsOnTheWaist) {
  CPhysCollide c(static_cast<unsigned int*>(fm_.loadSubFile(file_, kCommonRiderBody)),
                 fm_.getSubFileLength(file_, kCommonRiderBody));
  ASSERT_EQ(c.geometry.size(), 1u);
  const auto* v = static_cast<const float*>(fm_.loadSubFile(file_, kCommonRiderBody));
  // The block's first mesh: 8 vertices of x, y, z, w after the 16-byte block and 16-byte mesh heads.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) {
      // The two 16-byte heads take eight floats, so vertex i starts at 8 + 4i. The z of the last
      // vertex is v[8 + 28 + 2] = v[38]; the fourth float of each vertex is passed over.
      lo[k] = std::min(lo[k], v[8 + 4 * i + k]);
      hi[k] = std::max(hi[k], v[8 + 4 * i + k]);
    }
  EXPECT_NEAR(hi[0] - lo[0], 0.7f, 1e-5f);
  EXPECT_NEAR(hi[1] - lo[1], 0.7f, 1e-5f);
  EXPECT_NEAR(hi[2] - lo[2], 1.4f, 1e-5f) << "tall along the body's z, the spine";
  const _geo_skeleton rider = skeletonOf(fm_, file_, qmbuild::kCommonRiderDetailed);
  const _vector3d waist = rider.boneArray[qmbuild::kRiderWaist].globalPos;  // model space, cm, y up
  // Model space becomes body space by negating x, exchanging y and z, and turning centimetres into
  // metres. A waist at (0, 90, -20) would put the box's centre at (0, -0.2, 0.9).
  EXPECT_NEAR((lo[0] + hi[0]) / 2, -waist.x / 100.0f, 1e-5f);
  EXPECT_NEAR((lo[1] + hi[1]) / 2, waist.z / 100.0f, 1e-5f) << "body y is forward";
  EXPECT_NEAR((lo[2] + hi[2]) / 2, waist.y / 100.0f, 1e-5f) << "body z is up";
}

TEST_F(CommonMasterTest, RaceImagesAreTexturesWithCutAlpha) {
  std::set<uint32_t> indices;
  for (const qmbuild::RaceImage& image : qmbuild::raceImages()) {
    SCOPED_TRACE(image.index);
    indices.insert(image.index);
    auto* sub = static_cast<_FS_BITMAP*>(fm_.loadSubFile(file_, image.index));
    const int32_t length = fm_.getSubFileLength(file_, image.index);
    CTexture t(sub, length);
    ASSERT_EQ(t.fsBitmap.width, image.width);
    EXPECT_EQ(t.fsBitmap.height, image.height);
    EXPECT_EQ(t.fsBitmap.bitsPerPixel, 32);
    // The pixels start 64 bytes into the sub-file, four bytes each with the alpha last.
    const auto* px = reinterpret_cast<const uint8_t*>(sub) + 64;
    uint32_t opaque = 0, fringe = 0;
    for (uint32_t i = 0; i < image.width * image.height; ++i) {
      const uint8_t a = px[4 * i + 3];
      if (a == 0x80) ++opaque;
      // Counts alphas outside the allowed values: 5 and 200 would count, while 0, 8 and 128 would
      // not.
      if ((a > 0 && a < 8) || a > 0x80) ++fringe;
    }
    EXPECT_GT(opaque, 0u) << "0x80 is opaque";
    EXPECT_EQ(fringe, 0u) << "stored alphas are 0 or 8-0x80";
  }
  std::set<uint32_t> expected = {143, 144, 145, 146, 147, 170};
  for (uint32_t i = 172; i <= 201; ++i) expected.insert(i);
  for (uint32_t i = 204; i <= 221; ++i) expected.insert(i);
  EXPECT_EQ(indices, expected);
  // The count-down cards carry different text; the go cards are 256 wide (drawn 192), the others 128.
  const auto bytesOf = [&](uint32_t i) {
    const auto* p = static_cast<const uint8_t*>(fm_.loadSubFile(file_, i));
    return std::vector<uint8_t>(p, p + fm_.getSubFileLength(file_, i));
  };
  // Neighbouring cards are compared byte by byte, so writing one picture under two numbers would
  // show.
  EXPECT_NE(bytesOf(143), bytesOf(144));
  EXPECT_NE(bytesOf(144), bytesOf(145));
  EXPECT_NE(bytesOf(146), bytesOf(147));
}

TEST(CommonMaster, TheBuildsCheckReadsEverySubFileBack) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(commonMasterBytes(bytes, nullptr));
  {
    TempDisc disc;
    disc.add("COMMON/qm02dat.bin", bytes);
    // The undamaged bytes must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    EXPECT_TRUE(verifyCommonMaster(disc.path()));
  }
  // A motion whose header names another format, and a bike model whose block kind is cleared, are refused.
  const auto subFileAt = [&](uint32_t i) {
    uint32_t entry;
    std::memcpy(&entry, &bytes[4 + 4 * i], 4);
    // The low four bits of a table entry are not part of the offset and must be cleared before it
    // is used as a position.
    return entry & ~15u;
  };
  for (const auto& [index, offset, value] :
       {std::tuple<uint32_t, uint32_t, uint8_t>{5, 0, 9}, std::tuple<uint32_t, uint32_t, uint8_t>{77, 0, 0}}) {
    SCOPED_TRACE(index);
    std::vector<uint8_t> damaged = bytes;
    // One byte is changed in a new copy each time, so the refusal can be put down to that byte and
    // the two cases do not mix.
    damaged[subFileAt(index) + offset] = value;
    TempDisc disc;
    disc.add("COMMON/qm02dat.bin", damaged);
    EXPECT_FALSE(verifyCommonMaster(disc.path()));
  }
  PS2CD_Init();
}

TEST(CommonMaster, HighDetailFilesLoadWithTheirTextures) {
  TempDisc disc;
  std::vector<std::string> names;
  // Riders come first and bikes after them, 9 + 12 = 21 names. The texture count further down
  // tells them apart by that position alone.
  for (uint32_t r = 0; r < qmbuild::kHiDetailRiders; ++r) names.push_back(qmbuild::hiRiderName(r));
  for (uint32_t b = 0; b < qmbuild::kHiDetailBikes; ++b) names.push_back(qmbuild::hiBikeName(b));
  ASSERT_EQ(names.size(), 21u);
  // File names count from 1 with two digits, so index 0 is 01 and the last bike, index 11, is 12.
  EXPECT_EQ(names.front(), "COMMON\\hiRidr01.bin");
  EXPECT_EQ(names[8], "COMMON\\hiRidr09.bin");
  EXPECT_EQ(names[9], "COMMON\\hiBike01.bin");
  EXPECT_EQ(names.back(), "COMMON\\hiBike12.bin");
  DataFolder folder(disc.path());
  ASSERT_TRUE(qmbuild::writeHiDetailFiles(folder));
  EXPECT_TRUE(qmbuild::verifyHiDetailFiles(disc.path()));
  disc.mount();
  PS2CD_Init();
  CFileManager fm;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    void* file = fm.loadFile(names[i].c_str());
    ASSERT_NE(file, nullptr);
    // A rider's file holds two textures and a bike's one, all under label 0. That label starts the
    // file, so k also serves as the sub-file number when the length is asked for.
    const int32_t textures = i < 9 ? 2 : 1;
    EXPECT_EQ(fm.getSubfileCountForLabel(file, 0), textures);
    for (int32_t k = 0; k < textures; ++k) {
      CTexture t(static_cast<_FS_BITMAP*>(fm.loadSubFileLabel(file, 0, static_cast<unsigned>(k))),
                 fm.getSubFileLength(file, static_cast<unsigned>(k)));
      EXPECT_EQ(t.fsBitmap.width, 128u);
      EXPECT_EQ(t.fsBitmap.height, 128u);
      EXPECT_GT(t.getPixelColor(0.1f, 0.1f).a, 0.0f);
    }
    x_free(file);
  }
  PS2CD_Init();
  // Riders differ from each other.
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(qmbuild::hiRiderBytes(0, a, nullptr));
  ASSERT_TRUE(qmbuild::hiRiderBytes(1, b, nullptr));
  EXPECT_NE(a, b);
  // 9 and 12 are the first indices past the last rider and the last bike; the writers must return
  // false for them.
  EXPECT_FALSE(qmbuild::hiRiderBytes(9, a, nullptr));
  EXPECT_FALSE(qmbuild::hiBikeBytes(12, a, nullptr));
}

TEST(CommonMaster, SoundTxtParsesToItsThirteenValues) {
  std::vector<uint8_t> bytes = qmbuild::soundTxtBytes();
  ASSERT_LE(bytes.size(), 256u) << "the race reads at most 256 bytes";
  // sscanf reads up to a zero byte and the text does not bring one, so it is added here, after the
  // size check, and does not count towards the 256.
  bytes.push_back(0);
  float f[10];
  int n[3];
  // sscanf returns how many values it converted. Anything short of 13 would leave some of f and n
  // unset, so the test stops before comparing them.
  ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(bytes.data()), "%f %f %f %f %f %f %f %f %f %f %d %d %d", &f[0],
                        &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &n[0], &n[1], &n[2]),
            13);
  const float expected[10] = {1.0f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.9f, 0.6f, 0.002f, 0.01f};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(f[i], expected[i]) << "value " << i;
  EXPECT_EQ(n[0], 3);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], 3);
  EXPECT_STREQ(qmbuild::kSoundTxtName, "AUDIO\\sound.txt");
}

// Catches output that depends on leftover memory or on anything that changes from one call to the
// next. Both builds run in the same process, so differences between separate runs are not covered.
TEST(CommonMaster, TwoBuildsAreIdentical) {
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(commonMasterBytes(a, nullptr));
  ASSERT_TRUE(commonMasterBytes(b, nullptr));
  EXPECT_TRUE(a == b);
  for (uint32_t r = 0; r < qmbuild::kHiDetailRiders; ++r) {
    ASSERT_TRUE(qmbuild::hiRiderBytes(r, a, nullptr));
    ASSERT_TRUE(qmbuild::hiRiderBytes(r, b, nullptr));
    EXPECT_TRUE(a == b) << "rider " << r;
  }
  for (uint32_t k = 0; k < qmbuild::kHiDetailBikes; ++k) {
    ASSERT_TRUE(qmbuild::hiBikeBytes(k, a, nullptr));
    ASSERT_TRUE(qmbuild::hiBikeBytes(k, b, nullptr));
    EXPECT_TRUE(a == b) << "bike " << k;
  }
}

TEST(CommonMaster, WritersRefuseIndicesTheyDoNotHold) {
  std::vector<uint8_t> out;
  std::string error;
  // The indices sit just outside what each writer holds: motions end at 70, models start at 75,
  // and the race images leave gaps at 171 and 203. Sub-file 203 does have content in the master,
  // but it is not a race image.
  EXPECT_FALSE(qmbuild::commonMotionBytes(71, out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(qmbuild::riderBikeModelBytes(74, out, &error));
  EXPECT_FALSE(qmbuild::raceImageBytes(171, out, &error));
  EXPECT_FALSE(qmbuild::raceImageBytes(203, out, &error));
}

}  // namespace
