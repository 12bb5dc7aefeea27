// The terrain programs on VU1 memory set by hand, drawing into the GS with
// additive blending: a pixel's red is the number of times it was written.
#include "platform/vu/terrain_programs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/vu/gif_emitter.h"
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

namespace {

// ---- Level 0: each row's strip in both passes, against a plain model of
// the vertices the header describes, sent through the emitter as the
// program sends them.

struct Lod0Frame {
  float l2s[4][4], l2c[4][4];
  float grid = 1.0f, scaleHeight = 0.01f, xOrigin = 3.0f, colour = 128.0f, zOrigin = 45.0f, uvStep = 1.0f / 56.0f;
  float detailAlpha = 64.0f, detailScale = 8.0f;
};

void putMatrix(uint32_t qw, const float m[4][4]) {
  for (uint32_t r = 0; r < 4; ++r) putFloats(qw + r, m[r][0], m[r][1], m[r][2], m[r][3]);
}

ClipVertex modelLod0Vertex(const Lod0Frame& f, bool detail, uint32_t column, uint32_t row, uint32_t raw) {
  const float gx = f.xOrigin + float(column), gz = f.zOrigin + float(row);
  const float p[3] = {gx * f.grid, float(raw) * f.scaleHeight, gz * f.grid};
  ClipVertex v;
  for (int c = 0; c < 4; ++c) {
    v.screen[c] = p[0] * f.l2s[0][c] + p[1] * f.l2s[1][c] + p[2] * f.l2s[2][c] + f.l2s[3][c];
    v.clip[c] = p[0] * f.l2c[0][c] + p[1] * f.l2c[1][c] + p[2] * f.l2c[2][c] + f.l2c[3][c];
  }
  if (!detail) {
    v.st[0] = float(column) * f.uvStep;
    v.st[1] = float(row) * f.uvStep;
    for (float& c : v.rgba) c = f.colour;
  } else {
    const float inv = 1.0f / f.detailScale;
    v.st[0] = gx * inv;
    v.st[1] = gz * inv;
    v.rgba[0] = v.rgba[1] = v.rgba[2] = f.colour;
    v.rgba[3] = f.detailAlpha;
  }
  return v;
}

// The columns of a row as the program reads them: 56 words from `at` on.
void putRow(uint32_t at, const std::vector<uint32_t>& raw) {
  std::memcpy(vuDataMemory(1) + 16 * at, raw.data(), 4 * raw.size());
}

void putFrame(const Lod0Frame& f) {
  putMatrix(0, f.l2s);
  putMatrix(4, f.l2c);
  putFloats(terrain_vu::kConsts, f.grid, f.scaleHeight, f.grid, 256.0f * f.scaleHeight);
  putFloats(terrain_vu::kConsts + 1, f.xOrigin, f.colour, f.zOrigin, f.uvStep);
  putFloats(terrain_vu::kConsts + 3, f.detailAlpha, 0.0f, f.detailScale, -4.0f);
}

struct Lod0Run {
  int strips = 0, lists = 0;             // the model's: rows sent whole, rows sent as clipped triangles
  TerrainLod0Stats before, after;        // the program's figures around the run
};

// Runs level 0 over rows.size() - 1 strips, strip r drawn in frames[r] (put
// before its call), and a model of what it must send: each pass's strip of
// row r and r + 1, whole when every vertex is inside, else clipped
// triangles, less those that cover no pixel centre (as the emitter culls
// them). The two must kick the same bytes.
Lod0Run runLevelZero(const std::vector<Lod0Frame>& frames, const std::vector<std::vector<uint32_t>>& rows,
                     const uint64_t prims[2], const char* name) {
  const std::string dir = testing::TempDir();
  const std::string programCapture = dir + name + "_program_" + std::to_string(getpid()) + ".qmgs";
  const std::string modelCapture = dir + name + "_model_" + std::to_string(getpid()) + ".qmgs";
  for (int pass = 0; pass < 2; ++pass) {
    const uint64_t lo = 1u | 1ull << 15 | 1ull << 46 | prims[pass] << 47 | 3ull << 60, hi = 0x512;
    const uint32_t at = pass == 0 ? terrain_vu::kTagTerrain : terrain_vu::kTagDetail;
    std::memcpy(vuDataMemory(1) + 16 * at, &lo, 8);
    std::memcpy(vuDataMemory(1) + 16 * at + 8, &hi, 8);
  }
  const uint32_t strips = uint32_t(rows.size()) - 1;
  Lod0Run run;
  run.before = terrainLod0Stats();
  // The program: row 0 at 39 with the entry call, then each next row at the other address and MSCNT.
  EXPECT_TRUE(gsCaptureStart(programCapture.c_str()));
  putFrame(frames[0]);
  putRow(terrain_vu::kRowEven, rows[0]);
  vuLoadProgram(1, 0, terrain_vu::kLod0ClipNew);
  vuCall(1, true, 1, 0, 0);
  for (uint32_t r = 1; r <= strips; ++r) {
    putFrame(frames[r - 1]);
    putRow(r % 2 == 1 ? terrain_vu::kRowOdd : terrain_vu::kRowEven, rows[r]);
    vuCall(1, false, 0, 0, 0);
  }
  EXPECT_TRUE(gsCaptureStop());
  run.after = terrainLod0Stats();

  EXPECT_TRUE(gsCaptureStart(modelCapture.c_str()));
  {
    VuGifEmitter e(vuDataMemory(1), kVu1DataQwords, terrain_vu::kOutput, true);
    for (uint32_t r = 0; r < strips; ++r) {
      const Lod0Frame& f = frames[r];
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<ClipVertex> v;
        bool inside = true;
        for (uint32_t c = 0; c < terrain_vu::kRowSamples; ++c) {
          v.push_back(modelLod0Vertex(f, pass == 1, c, r, rows[r][c]));
          v.push_back(modelLod0Vertex(f, pass == 1, c, r + 1, rows[r + 1][c]));
        }
        for (const ClipVertex& x : v) inside = inside && clipOutcode(x.clip) == 0;
        if (inside) {
          ++run.strips;
          e.begin(prims[pass], true);
          for (size_t i = 0; i < v.size(); ++i) e.vertex(v[i], i < 2);
        } else {
          ++run.lists;
          e.begin((prims[pass] & ~uint64_t{7}) | 3, false);
          for (size_t i = 2; i < v.size(); ++i) vuEmitClippedTriangle(e, v[i - 2], v[i - 1], v[i]);
        }
      }
    }
  }
  EXPECT_TRUE(gsCaptureStop());
  const std::vector<uint8_t> sent = path1Bytes(programCapture), model = path1Bytes(modelCapture);
  std::remove(programCapture.c_str());
  std::remove(modelCapture.c_str());
  EXPECT_GT(model.size(), 0u) << name;
  EXPECT_EQ(sent.size(), model.size()) << name;
  for (size_t i = 0; i < sent.size() && i < model.size(); ++i) {
    if (sent[i] != model[i]) {
      ADD_FAILURE() << name << ": byte " << i << " of quadword " << i / 16;
      break;
    }
  }
  return run;
}

std::vector<std::vector<uint32_t>> randomRows(uint32_t count, uint32_t seed, uint32_t range) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint32_t>> rows(count, std::vector<uint32_t>(terrain_vu::kRowSamples));
  for (auto& row : rows)
    for (uint32_t& raw : row) raw = rng() % range;
  return rows;
}

// Rows that lie wholly inside the frustum (a strip each), rows that cross
// its side or far plane (clipped triangle lists, some triangles whole, some
// cut) and rows wholly past it (nothing): every byte the two passes kick.
// Each row is transformed once while the strips follow one another.
TEST(TerrainPrograms, LevelZeroRowsSendEachPassTheirOwnVertices) {
  gsReset();
  vuReset(1);
  terrainRegisterPrograms();
  drawInto(0, 0, kFbw);
  drawInto(1, 0, kFbw);
  Lod0Frame f{};
  const float l2s[4][4] = {{4, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 4, 0}, {8, 8, 1000, 1}};
  // Clip space: x leaves the right plane at the last columns from grid z 48
  // on (so those rows send whole triangles beside cut ones), height moves y
  // a little, z 0.04 a row from -1: rows past grid z 51 lie beyond the far
  // plane.
  const float l2c[4][4] = {{0.03f, 0, 0, 0}, {0, 0.0001f, 0, 0}, {0.1f, 0, 0.04f, 0}, {-5.5f, -0.5f, -1, 1}};
  std::memcpy(f.l2s, l2s, sizeof l2s);
  std::memcpy(f.l2c, l2c, sizeof l2c);
  // Strips in context 1 (terrain) and 2 (detail, blended).
  const uint64_t prims[2] = {kStrip, kStrip | kAbe | kCtxt2};
  constexpr uint32_t kRows = 9;
  const Lod0Run run =
      runLevelZero(std::vector<Lod0Frame>(kRows, f), randomRows(kRows + 1, 65, 65536), prims, "terrain_lod0");
  EXPECT_GT(run.strips, 0);
  EXPECT_GT(run.lists, 0);
  const uint64_t drawn = run.after.stripsDrawn - run.before.stripsDrawn;
  const uint64_t skipped = run.after.stripsSkipped - run.before.stripsSkipped;
  EXPECT_EQ(drawn + skipped, kRows);
  // The rows beyond the far plane come last: the strips before them follow one another.
  EXPECT_EQ(run.after.rowsPlaced - run.before.rowsPlaced, drawn + 1);
  vuReset(1);
}

// A perspective view over 55 strips whose first rows lie above context 1's
// scissor and last ones below it and beyond the far plane, on rough ground:
// the strips off the screen are not transformed, and what is sent is still
// every byte the model sends. Context 2's scissor is taller, so in the
// second case the rows above context 1's but inside context 2's are drawn;
// in the third the view moves between two strips, so the row the last call
// placed is placed again in the new view.
TEST(TerrainPrograms, LevelZeroStripsOffTheScreenAreNotTransformed) {
  struct Case {
    const char* name;
    uint32_t context2Bottom;  // context 2's scissor: rows 0 to this
    bool moveView;
  };
  for (const Case& c : {Case{"terrain_lod0_off", 127, false}, Case{"terrain_lod0_off_ctx2", 255, false},
                        Case{"terrain_lod0_off_moved", 127, true}}) {
    gsReset();
    vuReset(1);
    terrainRegisterPrograms();
    drawInto(0, 0, kFbw);
    drawInto(1, 0, kFbw);
    writeRegs({{GS_SCISSOR_1, scissor(0, 255, 0, 127)}, {GS_SCISSOR_2, scissor(0, 255, 0, c.context2Bottom)}});
    Lod0Frame f{};
    f.xOrigin = 3.0f;
    f.zOrigin = 0.0f;
    // Screen: w = 1 + 0.02 z; x / w = (4 x + 30) / w; y / w = (10 z - 200 + 4 height) / w, so the
    // first rows lie above the top, the rows from about z 45 below the bottom (scissor row 127).
    const float l2s[4][4] = {{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 10, 0, 0.02f}, {30, -200, 100, 1}};
    // Clip space: well inside across, z from -1 by 0.04 a row: past about z 50, beyond the far plane.
    const float l2c[4][4] = {{0.001f, 0, 0, 0}, {0, 0.001f, 0, 0}, {0, 0, 0.04f, 0}, {0, 0, -1, 1}};
    std::memcpy(f.l2s, l2s, sizeof l2s);
    std::memcpy(f.l2c, l2c, sizeof l2c);
    std::vector<Lod0Frame> frames(55, f);
    if (c.moveView)
      for (size_t r = 30; r < frames.size(); ++r) frames[r].l2s[3][0] = 31.0f;
    const uint64_t prims[2] = {kStrip, kStrip | kAbe | kCtxt2};
    const Lod0Run run = runLevelZero(frames, randomRows(56, 7, 2000), prims, c.name);
    const uint64_t drawn = run.after.stripsDrawn - run.before.stripsDrawn;
    const uint64_t skipped = run.after.stripsSkipped - run.before.stripsSkipped;
    const uint64_t placed = run.after.rowsPlaced - run.before.rowsPlaced;
    EXPECT_EQ(drawn + skipped, 55u) << c.name;
    EXPECT_GE(skipped, c.context2Bottom == 127 ? 20u : 10u) << c.name;
    EXPECT_GT(drawn, 10u) << c.name;
    // One row a strip drawn, and its previous row too after a strip left out (or the view moved).
    EXPECT_LE(placed, drawn + 3) << c.name;
    EXPECT_GE(placed, drawn + (c.moveView ? 2 : 1)) << c.name;
  }
  vuReset(1);
}

}  // namespace
