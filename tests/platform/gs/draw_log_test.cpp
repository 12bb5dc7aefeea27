#include "platform/gs/draw_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
            "primitive path 1 chain 12 program 7 prim 0x316 context 2 tbp0 0x1234 psm 0x14 cbp 0x0300 pixels 15");
}

}  // namespace
