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

}  // namespace
