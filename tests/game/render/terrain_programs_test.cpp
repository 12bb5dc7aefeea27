// The terrain programs on VU1 memory set by hand, drawing into the GS with
// additive blending: a pixel's red is the number of times it was written.
#include "platform/vu/terrain_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vu/vif.h"
#include "platform/vu/vu.h"
#include "tools/qmbuild/tracks/terrain_lod.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

constexpr uint32_t kFbw = 4;  // 256 pixels a row
constexpr float kPixelsPerStep = 4.0f, kOrigin = 8.0f;

void putWords(uint32_t qw, const uint32_t w[4]) { std::memcpy(vuDataMemory(1) + 16 * qw, w, 16); }
void putFloats(uint32_t qw, float a, float b, float c, float d) {
  const float f[4] = {a, b, c, d};
  std::memcpy(vuDataMemory(1) + 16 * qw, f, 16);
}

// World x and z (grid 1) to pixels, 4 a grid step; every vertex in front of the eye.
void setView() {
  putFloats(0, kPixelsPerStep, 0, 0, 0);
  putFloats(1, 0, 0, 0, 0);
  putFloats(2, 0, kPixelsPerStep, 0, 0);
  putFloats(3, kOrigin, kOrigin, 1, 1);
  putFloats(4, 0.001f, 0, 0, 0);  // clip space: everything well inside
  putFloats(5, 0, 0, 0, 0);
  putFloats(6, 0, 0.001f, 0, 0);
  putFloats(7, 0, 0, 0, 1);
}

void setConstants(uint32_t last, uint32_t edge) {
  putFloats(terrain_vu::kConsts, 1.0f, 0.0f, 1.0f, 0.0f);
  putFloats(terrain_vu::kConsts + 1, 0.0f, 1.0f, 0.0f, 1.0f / 56.0f);  // colour 1: one unit a write
  const uint32_t q34[4] = {0, 0, 0, last};
  putWords(terrain_vu::kConsts + 2, q34);
  float q35[4] = {64.0f, 0.0f, 8.0f, -4.0f};
  std::memcpy(&q35[1], &edge, 4);
  std::memcpy(vuDataMemory(1) + 16 * (terrain_vu::kConsts + 3), q35, 16);
  // Blended triangles in context 1.
  const uint64_t lo = 1u | 1ull << 15 | 1ull << 46 | uint64_t(kTri | kAbe) << 47 | 3ull << 60, hi = 0x512;
  std::memcpy(vuDataMemory(1) + 16 * terrain_vu::kTagTerrain, &lo, 8);
  std::memcpy(vuDataMemory(1) + 16 * terrain_vu::kTagTerrain + 8, &hi, 8);
}

// A polyline at `at` (count) and after it (one V4-8 quadword a vertex).
void putPolyline(uint32_t at, const std::vector<std::pair<int, int>>& xz) {
  const uint32_t count[4] = {uint32_t(xz.size()), 0, 0, 0};
  putWords(at, count);
  for (size_t i = 0; i < xz.size(); ++i) {
    const uint32_t v[4] = {uint32_t(xz[i].first), 0, uint32_t(xz[i].second), 0};
    putWords(at + 1 + uint32_t(i), v);
  }
}

struct SeamCase {
  const char* name;
  uint32_t edge;  // 1: along x (a bottom seam), 0: along z (a right seam)
  int ownCount, neighbourCount;
};

std::vector<std::pair<int, int>> polyline(uint32_t edge, int count, int across) {
  // count 57 / 56: every step to the last index; 12: every fifth, then the last.
  const int last = edge == 1 ? 56 : 55;
  std::vector<int> keys;
  if (count >= 56) {
    for (int k = 0; k <= last; ++k) keys.push_back(k);
  } else {
    for (int k = 0; k <= 50; k += 5) keys.push_back(k);
    keys.push_back(last);
  }
  std::vector<std::pair<int, int>> out;
  for (int k : keys) out.push_back(edge == 1 ? std::make_pair(k, across) : std::make_pair(across, k));
  return out;
}

class StitchingBand : public testing::TestWithParam<SeamCase> {};

TEST_P(StitchingBand, EveryPixelOfTheBandIsWrittenOnceAndNoneTwice) {
  const SeamCase& c = GetParam();
  gsReset();
  vuReset(1);
  terrainRegisterPrograms();
  drawInto(0, 0, kFbw);
  writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 1, 128)}});  // Cs + Cd
  fill32(0, kFbw, 256, 256, 0);
  setView();
  const uint32_t last = c.edge == 1 ? 56 : 55;
  setConstants(last, c.edge);
  // The own polyline on the subtile's last row or column, the neighbour's one step on.
  const auto own = polyline(c.edge, c.ownCount, 55), other = polyline(c.edge, c.neighbourCount, 56);
  ASSERT_EQ(int(own.size()), c.ownCount);
  ASSERT_EQ(int(other.size()), c.neighbourCount);
  putPolyline(terrain_vu::kOwnStrip, own);
  putPolyline(terrain_vu::kNeighbourStrip, other);
  vuLoadProgram(1, 0, terrain_vu::kStitching0);
  vuCall(1, true, 1, 0, 0);  // MSCAL 1

  const std::vector<uint32_t> px = read32(0, kFbw, 0, 0, 256, 256);
  // The band in pixels: along the seam 0 .. last steps, across it 55 .. 56.
  const int a0 = int(kOrigin), a1 = int(kOrigin + kPixelsPerStep * float(last));
  const int b0 = int(kOrigin + kPixelsPerStep * 55), b1 = int(kOrigin + kPixelsPerStep * 56);
  int inside = 0, twice = 0, missed = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const uint32_t r = red(px[size_t(y) * 256 + size_t(x)]);
      if (r > 1) ++twice;
      const int along = c.edge == 1 ? x : y, across = c.edge == 1 ? y : x;
      if (along > a0 && along < a1 - 1 && across > b0 && across < b1 - 1) {
        ++inside;
        if (r != 1) ++missed;
      }
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(missed, 0) << c.name;
  EXPECT_EQ(twice, 0) << c.name;
  vuReset(1);
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, StitchingBand,
    testing::Values(SeamCase{"bottom 57 over 12", 1, 57, 12}, SeamCase{"bottom 12 over 57", 1, 12, 57},
                    SeamCase{"right 56 beside 12", 0, 56, 12}, SeamCase{"right 12 beside 56", 0, 12, 56}),
    [](const testing::TestParamInfo<SeamCase>& i) {
      return std::string(i.param.edge == 1 ? "Bottom" : "Right") + std::to_string(i.param.ownCount) + "To" +
             std::to_string(i.param.neighbourCount);
    });

// A vertex past the last index takes no part, and no band is drawn from one polyline alone.
TEST(TerrainPrograms, EntryZeroAndAnEmptyPolylineDrawNothing) {
  gsReset();
  vuReset(1);
  terrainRegisterPrograms();
  drawInto(0, 0, kFbw);
  fill32(0, kFbw, 256, 256, 0);
  setView();
  setConstants(56, 1);
  putPolyline(terrain_vu::kOwnStrip, polyline(1, 57, 55));
  putPolyline(terrain_vu::kNeighbourStrip, {});
  vuLoadProgram(1, 0, terrain_vu::kStitching0);
  vuCall(1, true, 1, 0, 0);
  putPolyline(terrain_vu::kNeighbourStrip, polyline(1, 12, 56));
  vuCall(1, true, 0, 0, 0);  // MSCAL 0
  for (uint32_t p : read32(0, kFbw, 0, 0, 256, 256)) ASSERT_EQ(p, 0u);
  vuReset(1);
}

}  // namespace

namespace {

// A low-detail block as qmbuild writes it, fed to VIF1 as the engine's terrain
// path sends it, after the upload of the level-1 program: the strips fill the
// subtile's square on screen, each pixel once.
TEST(TerrainPrograms, ALowDetailBlockThroughVif1DrawsItsSubtileOnce) {
  for (uint32_t program : {terrain_vu::kLod1New, terrain_vu::kLod1Clip}) {
    gsReset();
    vuReset(1);
    vifReset(1);
    terrainRegisterPrograms();
    drawInto(0, 0, kFbw);
    writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 1, 128)}});
    fill32(0, kFbw, 256, 256, 0);
    setView();
    setConstants(0, 0);
    upload32(2048, 1, 64, 64, std::vector<uint32_t>(64 * 64, 1u));
    Tex0 t;
    t.tbp = 2048;
    t.tw = 6;
    t.th = 6;
    t.tfx = 1;
    writeRegs({{GS_TEX0_1, tex0(t)}, {GS_TEX1_1, tex1(false)}});
    std::vector<uint16_t> raw(224 * 224, 1000);
    const std::vector<uint8_t> block = tracks::lowDetailBlock(raw, 224, 0, 0, 1, 20.0f);
    // The upload's BASE 64 / OFFSET 480, then the material's packet from 0xC0.
    const uint32_t setup[4] = {0x03000040u, 0x020001E0u, 0, 0};
    ASSERT_TRUE(vifFeed(1, setup, 4, 0));
    vuLoadProgram(1, 0, program);
    uint32_t qwc;
    std::memcpy(&qwc, block.data() + 0xB0, 4);
    std::vector<uint32_t> words(qwc * 4);
    std::memcpy(words.data(), block.data() + 0xC0, qwc * 16);
    ASSERT_TRUE(vifFeed(1, words.data(), uint32_t(words.size()), 0));
    // The tags texture the strips: a bitmap of red 1 taken as it is (decal), so one unit a write.
    const std::vector<uint32_t> px = read32(0, kFbw, 0, 0, 256, 256);
    int missed = 0, twice = 0;
    const int lo = int(kOrigin) + 1, hi = int(kOrigin + 55 * kPixelsPerStep) - 2;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const uint32_t r = red(px[size_t(y) * 256 + size_t(x)]);
        if (r > 1) ++twice;
        if (x >= lo && x <= hi && y >= lo && y <= hi && r == 0) ++missed;
      }
    }
    EXPECT_EQ(missed, 0) << program;
    EXPECT_EQ(twice, 0) << program;
  }
  vuReset(1);
  vifReset(1);
}

}  // namespace
