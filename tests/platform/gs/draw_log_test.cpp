#include "platform/gs/draw_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gs/writer_map.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

class GsDrawLog : public GsTest {
 protected:
  void TearDown() override { gsLogEnable(false); }

  // A 4 x 4 palette upload on PATH3 and a 5 x 3 textured sprite on PATH1.
  void drawSomething() {
    std::vector<uint32_t> colours(16, 0xFFu);
    Packet up;
    up.ad(
        {{GS_BITBLTBUF, uint64_t{0x300} << 32 | uint64_t{1} << 48}, {GS_TRXREG, 8 | uint64_t{2} << 32}, {GS_TRXDIR, 0}},
        false);
    up.image(colours.data(), colours.size() * 4);
    gsPathPut(GS_PATH3, up.data(), up.bytes());
    gsPathEnd(GS_PATH3);

    Tex0 t;
    t.tbp = 0x1234, t.psm = PSMT4, t.cbp = 0x300, t.cld = 1;
    Packet draw;
    draw.ad({{GS_FRAME_2, frame(40, 1, PSMCT32)},
             {GS_SCISSOR_2, scissor(0, 63, 0, 63)},
             {GS_TEX0_2, tex0(t)},
             {GS_PRIM, kSprite | kTme | kFst | kCtxt2},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_XYZ2, xyz(5 * 16, 3 * 16, 0)}});
    gsPathPut(GS_PATH1, draw.data(), draw.bytes());
  }
};

TEST_F(GsDrawLog, OffUnlessTurnedOn) {
  drawSomething();
  EXPECT_EQ(gsLogCount(), 0u);
}

TEST_F(GsDrawLog, NamesPathChainProgramAndPixels) {
  gsLogEnable(true);
  gsLogSetSource(12, 7);
  drawSomething();
  ASSERT_EQ(gsLogCount(), 2u);
  const GsLogEntry& up = gsLogEntries()[0];
  EXPECT_EQ(up.kind, kGsLogTransfer);
  EXPECT_EQ(up.path, 3);
  EXPECT_EQ(up.base, 0x300u);
  EXPECT_EQ(up.psm, PSMCT32);
  EXPECT_EQ(up.width, 8u);
  EXPECT_EQ(up.height, 2u);

  const GsLogEntry& prim = gsLogEntries()[1];
  EXPECT_EQ(prim.kind, kGsLogPrimitive);
  EXPECT_EQ(prim.path, 1);
  EXPECT_EQ(prim.chain, 12u);
  EXPECT_EQ(prim.program, 7u);
  EXPECT_EQ(prim.prim, kSprite | kTme | kFst | kCtxt2);
  EXPECT_EQ(prim.context, 2);
  EXPECT_EQ(prim.base, 0x1234u);
  EXPECT_EQ(prim.psm, PSMT4);
  EXPECT_EQ(prim.cbp, 0x300u);
  EXPECT_EQ(prim.pixels, 15u);

  char line[200];
  gsLogFormat(prim, line, sizeof line);
  EXPECT_EQ(std::string(line),
            "primitive path 1 chain 12 program 7 prim 0x316 context 2 tbp0 0x1234 psm 0x14 cbp 0x0300 pixels 15 tag 0 "
            "box 0,0-5,3 scissor 0,0-63,63");
}

// The box is where the vertices fall in the window, before the scissor cuts
// anything; the scissor and tag are the ones in force at the draw.
TEST_F(GsDrawLog, RecordsWindowBoxScissorAndTag) {
  gsLogEnable(true);
  drawInto(0, 40, 1);
  writeRegs({{GS_XYOFFSET_1, xyoffset(100 * 16, 50 * 16)}, {GS_SCISSOR_1, scissor(2, 20, 3, 30)}});
  struct Case {
    uint32_t prim;
    int32_t x0, y0, x1, y1;  // window pixels of the first and last vertex
    uint32_t tag;
  };
  const Case cases[] = {
      {kSprite, 10, 4, 40, 12, 7},
      {kSprite, -5, -2, 1, 1, 0x1003},  // partly left of and above the window
      {kLine, 30, 25, 6, 9, 1},         // drawn right to left, bottom to top
  };
  for (const Case& k : cases) {
    gsSetDrawTag(k.tag);
    writeRegs({{GS_PRIM, k.prim},
               {GS_RGBAQ, rgbaq(255, 0, 0, 128)},
               {GS_XYZ2, xyz(uint32_t(k.x0 + 100) * 16 + 3, uint32_t(k.y0 + 50) * 16 + 15, 0)},
               {GS_XYZ2, xyz(uint32_t(k.x1 + 100) * 16, uint32_t(k.y1 + 50) * 16 + 8, 0)}});
  }
  ASSERT_EQ(gsLogCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const GsLogEntry& e = gsLogEntries()[i];
    const Case& k = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.tag, k.tag);
    EXPECT_EQ(e.boxX0, std::min(k.x0, k.x1));
    EXPECT_EQ(e.boxY0, std::min(k.y0, k.y1));
    EXPECT_EQ(e.boxX1, std::max(k.x0, k.x1));
    EXPECT_EQ(e.boxY1, std::max(k.y0, k.y1));
    EXPECT_EQ(e.scissorX0, 2);
    EXPECT_EQ(e.scissorY0, 3);
    EXPECT_EQ(e.scissorX1, 20);
    EXPECT_EQ(e.scissorY1, 30);
  }
  // The second sprite's pixels inside the scissor: x 2..0, none.
  EXPECT_EQ(gsLogEntries()[1].pixels, 0u);
}

// What the GS finds of a triangle before it draws it: the centres its edges
// cover, those the depth test refuses against the buffer as the triangle
// finds it, its box of centres, and whether it was dropped at its kick.
TEST_F(GsDrawLog, RecordsWhatATriangleCoversAndWhatHidesIt) {
  drawInto(0, 0, 1);
  writeRegs({{GS_ZBUF_1, zbuf(400, PSMZ24, false)}, {GS_SCISSOR_1, scissor(0, 63, 0, 63)}});
  gsLogEnable(true);
  auto triangle = [](uint32_t test, uint32_t size16, uint32_t z, uint32_t alphaValue = 128) {
    writeRegs({{GS_TEST_1, test},
               {GS_PRIM, kTri},
               {GS_RGBAQ, rgbaq(255, 0, 0, alphaValue)},
               {GS_XYZ2, xyz(0, 0, z)},
               {GS_XYZ2, xyz(size16, 0, z)},
               {GS_XYZ2, xyz(0, size16, z)}});
  };
  auto corners = [](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    writeRegs({{GS_XYZ2, xyz(x0, y0, 9)}, {GS_XYZ2, xyz(x1, y1, 9)}, {GS_XYZ2, xyz(x2, y2, 9)}});
  };
  const uint64_t always = testReg(PixelTests{.zte = 1, .ztst = 1}), greater = testReg(PixelTests{.zte = 1, .ztst = 3});
  triangle(always, 16 * 16, 500);   // drawn whole, depth 500 written
  triangle(greater, 16 * 16, 500);  // the same again: every pixel behind what it left
  triangle(greater, 32 * 16, 500);  // twice the size: the first one's pixels hidden, the rest drawn
  triangle(testReg(PixelTests{.ate = 1, .atst = 5, .aref = 128}), 8 * 16, 0, 0);  // alpha 0 refused
  corners(10 * 16, 10 * 16, 10 * 16 + 15, 10 * 16, 10 * 16, 10 * 16 + 15);        // beside the centre of its box
  corners(0, 0, 30 * 16, 10 * 16, 60 * 16, 20 * 16);                              // no area
  corners(100 * 16, 0, 120 * 16, 0, 100 * 16, 9 * 16);                            // right of the scissor
  ASSERT_EQ(gsLogCount(), 7u);
  const GsLogEntry* e = gsLogEntries();
  const uint32_t small = e[0].pixels;
  EXPECT_GT(small, 100u);
  struct Expect {
    uint32_t pixels, covered, hidden, columns, rows;
    bool noArea, dropped;
  };
  const Expect expect[] = {
      {small, small, 0, 16, 16, false, false},
      {0, small, small, 16, 16, false, false},
      {e[2].covered - small, e[2].covered, small, 32, 32, false, false},
      {0, e[3].covered, 0, 8, 8, false, false},
      {0, 0, 0, 1, 1, false, true},
      {0, 0, 0, 60, 20, true, true},
      {0, 0, 0, 0, 0, false, true},
  };
  EXPECT_GT(e[2].covered, 3 * small);
  EXPECT_GT(e[3].covered, 20u);
  for (uint32_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(i);
    const Expect& k = expect[i];
    EXPECT_EQ(e[i].pixels, k.pixels);
    EXPECT_EQ(e[i].covered, k.covered);
    EXPECT_EQ(e[i].hidden, k.hidden);
    EXPECT_EQ(e[i].centreColumns, k.columns);
    EXPECT_EQ(e[i].centreRows, k.rows);
    EXPECT_EQ(e[i].noArea, k.noArea);
    EXPECT_EQ(e[i].dropped, k.dropped);
  }
}

}  // namespace
