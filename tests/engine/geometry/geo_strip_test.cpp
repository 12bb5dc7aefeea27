// Skinned strips on a started engine: a two-bone bar bent at its joint, drawn
// from blocks skinned on VU1 (0x10) and on VU0 (0x200), with and without the
// motion record; the group records and the motion record themselves.
#include <cstring>

#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/microcode.h"
#include "platform/kernel/bus.h"
#include "platform/vu/geo_payload.h"
#include "tests/engine/geo_fixture.h"

namespace geo_strip_test {
namespace {

const _sceDmaTag& taskTag(int i) { return *static_cast<const _sceDmaTag*>(busPtr(ovDmaBuild->dma[i].dmaAdr)); }

constexpr float kHalfWidth = 6, kArm = 50, kDepth = 300, kLeft = -40;

// A lit bar along x from 0 to 2 kArm, facing the camera: bone 0 holds the first
// arm, bone 1 (at x = kArm) the second; the joint's vertices are shared half and half.
GeoMesh barMesh(bool lit = true) {
  GeoMesh mesh;
  mesh.lit = lit;
  GeoMaterial material;
  GeoRun run;
  run.strip = true;
  for (int step = 0; step <= 8; ++step) {
    const float x = step * kArm / 4;
    for (float y : {-kHalfWidth, kHalfWidth}) {
      GeoVertex v{};
      v.pos[0] = x;
      v.pos[1] = y;
      v.pos[2] = 0;
      v.normal[0] = 0;
      v.normal[1] = 0;
      v.normal[2] = -1;
      v.boneA = step < 4 ? 0 : 1;
      v.boneB = 1;
      v.weight = step == 4 ? 0.5f : 0.0f;
      v.rgba[0] = 200;
      v.rgba[1] = 100;
      v.rgba[2] = 50;
      run.vertices.push_back(v);
    }
  }
  material.runs.push_back(run);
  mesh.materials.push_back(material);
  _bone bone{};
  mesh.bones = {bone, bone};
  mesh.bones[1].globalPos = {kArm, 0, 0};
  return mesh;
}

void setLights() {
  const float d0[4] = {0.48f, 0.6f, 0.64f, 0}, zero[4] = {0, 0, 0, 0};
  const float c0[4] = {120, 90, 60, 0}, amb[4] = {20, 20, 20, 0};
  ovLightSetLightDirection(0, d0);
  ovLightSetLightDirection(1, zero);
  ovLightSetLightDirection(2, zero);
  ovLightSetColor(0, c0);
  ovLightSetAmbient(amb);
  ovLightCreateLightColorMatrix();
}

// The bent pose in model space: bone 0 where it was bound, bone 1 turned 90 degrees about z at the joint.
void bentPose(_matrix4 pose[2]) {
  M4_Identity(&pose[0]);
  M4_Identity(&pose[1]);
  M4_RotateZOn(&pose[1], 1.5707964f);
  const _vector3d joint = {kArm, 0, 0};
  M4_SetTranslation(&pose[1], &joint);
}

// Where a bone-local point lands in the world (the bar placed at (kLeft, 0, kDepth)).
void posed(const _matrix4& bone, float x, float y, float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = x * bone.M[0][c] + y * bone.M[1][c] + bone.M[3][c];
  out[0] += kLeft;
  out[2] += kDepth;
}

class GeoStripTest : public GeoTest {
 protected:
  // Poses the block's skeleton and draws it once in a frame of its own, in display mode `mode`.
  void drawBent(void* block, uint32_t mode) {
    _matrix4 pose[2];
    bentPose(pose);
    _geo_skeleton skeleton{};
    ASSERT_EQ(ovEngineGetSkeleton(block, &skeleton), 1);
    beginFrame3D(kLeft, 0, kDepth);
    ovDisplaySetMode(mode);
    ovEngineSetBoneArray(pose, &skeleton);
    ovEngineDrawGeometry(block);  // makes the bones relative to the bind pose first
  }
  // The screen with the bar drawn bent, three frames running.
  std::vector<uint32_t> picture(void* block, uint32_t mode) {
    for (int f = 0; f < 3; ++f) {
      drawBent(block, mode);
      showFrame();
    }
    std::vector<uint32_t> screen;
    for (uint32_t y = 0; y < 448; ++y)
      for (uint32_t x = 0; x < 640; ++x) screen.push_back(screenPixel(x, y));
    return screen;
  }
};

TEST_F(GeoStripTest, BentBarIsOnePictureFromBothBlockKindsWithAndWithoutTheMotionRecord) {
  setLights();
  void* vu1 = load(barMesh(), GeoBlockKind::kStrips);
  void* vu0 = load(barMesh(), GeoBlockKind::kStripsVu0);
  EXPECT_EQ(static_cast<_FS_GEO_HEADER*>(vu1)->geoType & kGeoStrips, kGeoStrips);
  EXPECT_EQ(static_cast<_FS_GEO_HEADER*>(vu0)->geoType & kGeoStripsVu0, kGeoStripsVu0);

  const std::vector<uint32_t> reference = picture(vu1, 0);
  _matrix4 pose[2];
  bentPose(pose);
  float p[3];
  const uint32_t lit = 0x604D3Au;  // ambient 20 + 0.64 x (120, 90, 60): the face towards the camera
  posed(pose[0], kArm / 2, 0, p);
  EXPECT_EQ(pixelAt(p[0], p[1], p[2]), lit) << "the first arm";
  posed(pose[1], kArm * 3 / 4, 0, p);
  EXPECT_EQ(pixelAt(p[0], p[1], p[2]), lit) << "the second arm, turned";
  EXPECT_EQ(pixelAt(kLeft + kArm * 3 / 2, 0, kDepth), 0x000080u) << "where the second arm lay unbent";

  struct Case {
    void* block;
    uint32_t mode;
    const char* what;
  };
  const Case cases[] = {{vu1, 0x4000000, "VU1, motion record"},
                        {vu1, 0x4000000 | 0x80000, "VU1, clipping with the motion record"},
                        {vu0, 0, "VU0"},
                        {vu0, 0x4000000, "VU0, motion bit"}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> screen = picture(c.block, c.mode);
    size_t differing = 0;
    for (size_t i = 0; i < screen.size(); ++i) differing += screen[i] != reference[i];
    EXPECT_EQ(differing, 0u) << c.what;
  }
}

TEST_F(GeoStripTest, PreLitBarKeepsItsStoredColourWithTheMotionRecord) {
  void* block = load(barMesh(false), GeoBlockKind::kStrips);
  const std::vector<uint32_t> plain = picture(block, 0);
  _matrix4 pose[2];
  bentPose(pose);
  float p[3];
  posed(pose[1], kArm * 3 / 4, 0, p);
  EXPECT_EQ(pixelAt(p[0], p[1], p[2]), 0xC86432u) << "the turned arm in its stored colour";
  EXPECT_TRUE(picture(block, 0x4000000 | 0x80000) == plain)
      << "wholly inside: the motion record changes nothing, the program stays unclipped";
}

TEST_F(GeoStripTest, GroupRecordsAndTheMotionRecord) {
  void* block = load(barMesh(), GeoBlockKind::kStrips);
  for (uint32_t mode : {0u, 0x4000000u}) {
    drawBent(block, mode);
    ASSERT_GT(tasks(), 0);
    // The material's chain: its environment, then the group's record, then each sub-packet's parts.
    const _sceDmaTag* tag = &taskTag(tasks() - 1);
    while (tag->qwc != 62 && tag->id != kDmaRefe) ++tag;
    ASSERT_EQ(tag->qwc, 62) << mode;
    const auto* view = static_cast<const _ov_vu_view*>(busPtr(tag->next));
    EXPECT_EQ(view->vifCommand1[3], 0x6C3C0000u);
    EXPECT_EQ(view->vifCommand2[3], 0x14000000u);
    for (int b = 2; b < 12; ++b)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(view->vuBones[b].M[r][c], r == c ? 1.0f : 0.0f) << b;
    EXPECT_EQ(std::memcmp(&view->vuBones[1], &ovEngineBoneArray[1], sizeof(_matrix4)), 0);
    const _sceDmaTag& first = tag[1];
    const _sceDmaTag& middle = tag[2];
    if (mode == 0) {
      EXPECT_NE(middle.qwc, 7) << "no motion record";
    } else {
      ASSERT_EQ(middle.qwc, 7);
      const auto* record = static_cast<const _motionInstanceData*>(busPtr(middle.next));
      const uint32_t head[4] = {0x6D018000u, 8, 0, 0x6C058001u}, tail[4] = {0, 0, 0, 0x17000000u};
      EXPECT_EQ(std::memcmp(record->vifCommand0, head, 16), 0);
      EXPECT_EQ(std::memcmp(record->vifCommand1, tail, 16), 0);
      EXPECT_EQ(std::memcmp(&record->l2s, ovEngineLocalToClip, sizeof(_matrix4)), 0) << "the local-to-clip matrix";
    }
    (void)first;
    ovEngineEndFrame();
  }
}

}  // namespace

}  // namespace geo_strip_test
