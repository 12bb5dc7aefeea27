#include "tools/qmbuild/common_master.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "engine/text/font.h"
#include "game/model/file_manager.h"
#include "game/model/phys_collide.h"
#include "game/model/texture.h"
#include "game/records/stunt_tree.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/dynamics/rigid_body.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

class CommonMasterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(commonMasterBytes(bytes(), &error)) << error;
  }
  static std::vector<uint8_t>& bytes() {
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
  const std::vector<int32_t> starts = {0, 83, 83, 83, 101, 110, 123, 136, 223};
  for (unsigned l = 0; l < starts.size(); ++l) EXPECT_EQ(fm_.getLabelIndex(file_, l), starts[l]) << "label " << l;
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 3), 18);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 4), 9);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 5), 13);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file_, 6), 13);
  std::set<uint32_t> filled = {71, 72, 73, 74, 136, 137, 142, 222};
  for (uint32_t i = 83; i < 136; ++i) filled.insert(i);
  for (const CommonFont& f : commonFonts()) filled.insert(f.index);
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
    c.addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
    EXPECT_EQ(body.m_primitives.size(), 1u);
    EXPECT_FLOAT_EQ(body.m_mass, 100.0f);
    EXPECT_GT(body.m_inertia.m_elt[0], 0.0f);
  }
  CPhysCollide wheel(static_cast<unsigned int*>(fm_.loadSubFile(file_, 72)), fm_.getSubFileLength(file_, 72));
  EXPECT_NEAR(wheel.radius, 100.0f * std::sqrt(0.36f * 0.36f + 0.1f * 0.1f), 0.01f) << "radius 0.36, width 0.2";
  EXPECT_EQ(wheel.geometry[0]->m_vertex_count, 32);
}

// The bike's meshes in its chassis frame (x right, y forward, z up): adding the
// chassis box moves the body's centre to the bike's display offset exactly;
// the crash box sits where the chassis frame puts it.
TEST_F(CommonMasterTest, BikeMeshesSitInTheChassisFrame) {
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
    EXPECT_NEAR(body.m_local_to_display_translation.x, k.centre[0], 1e-5f);
    EXPECT_NEAR(body.m_local_to_display_translation.y, k.centre[1], 1e-5f);
    EXPECT_NEAR(body.m_local_to_display_translation.z, k.centre[2], 1e-5f);
    const Phys::Geometry& g = *c.geometry[0];
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int v = 0; v < g.m_vertex_count; ++v) {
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
      CTexture t(sub, fm_.getSubFileLength(file_, static_cast<unsigned>(fm_.getLabelIndex(file_, l) + k)));
      EXPECT_EQ(t.fsBitmap.width, 64u);
      EXPECT_EQ(t.fsBitmap.bitsPerPixel, 8);
      const qmColour c = t.getPixelColor(0, 0);
      EXPECT_GT(c.r + c.g + c.b, 0.0f) << "label " << l << " texture " << k;
    }
  }
  // Two riders' first textures differ in colour.
  CTexture a(static_cast<_FS_BITMAP*>(fm_.loadSubFileLabel(file_, 3, 0)), fm_.getSubFileLength(file_, 83));
  CTexture b(static_cast<_FS_BITMAP*>(fm_.loadSubFileLabel(file_, 3, 2)), fm_.getSubFileLength(file_, 85));
  const qmColour ca = a.getPixelColor(0, 0), cb = b.getPixelColor(0, 0);
  EXPECT_TRUE(ca.r != cb.r || ca.g != cb.g || ca.b != cb.b);
  for (uint32_t index : {136u, 137u, 142u}) {
    CTexture blob(static_cast<_FS_BITMAP*>(fm_.loadSubFile(file_, index)), fm_.getSubFileLength(file_, index));
    EXPECT_EQ(blob.fsBitmap.width, 32u);
    EXPECT_GT(blob.getPixelColor(0.5f, 0.5f).a, blob.getPixelColor(0.0f, 0.0f).a) << "a soft blob, " << index;
  }
  for (const CommonFont& f : commonFonts()) {
    _font* font = ovFontCreateFromPointer(f.name, fm_.loadSubFile(file_, f.index), 0, 0);
    ASSERT_NE(font, nullptr) << f.name;
    EXPECT_GT(ovFontGetStrWidth(font, "123"), 0) << f.name;
    ovFontDestroy(font);
  }
}

TEST_F(CommonMasterTest, TheStuntTreeLoadsThroughTheGame) {
  void* tree = fm_.loadSubFile(file_, kCommonStuntTree);
  const auto length = static_cast<uint32_t>(fm_.getSubFileLength(file_, kCommonStuntTree));
  const int bikes[] = {3};
  CStuntMgr trees(tree, length, 1, bikes);
  EXPECT_EQ(trees.getNumNodes(), 10u);
  std::string error;
  EXPECT_TRUE(qmbuild::stuntTreeCheck(tree, length, &error)) << error;
}

TEST(CommonMaster, TwoBuildsAreIdentical) {
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(commonMasterBytes(a, nullptr));
  ASSERT_TRUE(commonMasterBytes(b, nullptr));
  EXPECT_TRUE(a == b);
}

}  // namespace
