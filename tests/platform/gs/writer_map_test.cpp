#include "platform/gs/writer_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gs/draw_log.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

constexpr uint32_t kFbp = 40;  // the watched frame, 64 pixels wide
constexpr uint32_t kOtherFbp = 80;

class GsWriterMap : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    drawInto(0, kFbp, 1);
    gsWriterMapEnable(kFbp * 32, 64, 32);
  }
  void TearDown() override { gsWriterMapDisable(); }

  static GsWriter at(uint32_t x, uint32_t y) { return gsWriterMapData()[y * gsWriterMapWidth() + x]; }
};

TEST_F(GsWriterMap, LastColourWriteWinsWithItsTagAndProgram) {
  gsLogSetSource(3, 11);
  gsSetDrawTag(5);
  sprite(0, 0, 0, 20, 10, rgbaq(255, 0, 0, 128));
  gsLogSetSource(4, 12);
  gsSetDrawTag(0x1002);
  sprite(0, 10, 5, 30, 20, rgbaq(0, 255, 0, 128));
  gsSetDrawTag(0);

  EXPECT_EQ(at(2, 2).tag, 5u);
  EXPECT_EQ(at(2, 2).program, 11u);
  EXPECT_EQ(at(15, 7).tag, 0x1002u);
  EXPECT_EQ(at(15, 7).program, 12u);
  EXPECT_EQ(at(29, 19).tag, 0x1002u);
  EXPECT_EQ(at(30, 20).tag, 0u);  // sprites cover [x0, x1) x [y0, y1)
  EXPECT_EQ(at(40, 2).tag, 0u);
}

TEST_F(GsWriterMap, TrianglesAndLinesAreRecorded) {
  gsSetDrawTag(9);
  writeRegs({{GS_PRIM, kTri},
             {GS_RGBAQ, rgbaq(10, 20, 30, 128)},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_XYZ2, xyz(32 * 16, 0, 0)},
             {GS_XYZ2, xyz(0, 16 * 16, 0)}});
  gsSetDrawTag(10);
  writeRegs({{GS_PRIM, kLine}, {GS_XYZ2, xyz(40 * 16, 25 * 16 + 8, 0)}, {GS_XYZ2, xyz(50 * 16, 25 * 16 + 8, 0)}});
  EXPECT_EQ(at(1, 1).tag, 9u);
  EXPECT_EQ(at(31, 15).tag, 0u);  // beyond the hypotenuse
  EXPECT_EQ(at(45, 25).tag, 10u);
}

// Only colour written to the watched frame counts: another frame buffer, a
// fragment failing the depth or alpha test, or a depth-only write leave the
// map as it was.
TEST_F(GsWriterMap, WritesThatDoNotReachTheWatchedColourAreNotRecorded) {
  gsSetDrawTag(1);
  sprite(0, 0, 0, 64, 32, rgbaq(1, 1, 1, 128));

  gsSetDrawTag(2);  // another frame buffer
  writeRegs({{GS_FRAME_1, frame(kOtherFbp, 1, PSMCT32)}});
  sprite(0, 0, 0, 8, 8, rgbaq(2, 2, 2, 128));
  writeRegs({{GS_FRAME_1, frame(kFbp, 1, PSMCT32)}});

  gsSetDrawTag(3);  // depth test: an equal-or-greater test against a nearer stored depth fails
  writeRegs({{GS_ZBUF_1, zbuf(400, PSMZ24, false)}, {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})}});
  sprite(0, 8, 0, 16, 8, rgbaq(3, 3, 3, 128), 0, 0, 0, 0, 1000);  // writes depth 1000 everywhere it covers
  writeRegs({{GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 2})}});
  gsSetDrawTag(4);
  sprite(0, 8, 0, 16, 8, rgbaq(4, 4, 4, 128), 0, 0, 0, 0, 500);  // fails: 500 < 1000

  gsSetDrawTag(5);  // alpha test failing, keep nothing
  writeRegs({{GS_TEST_1, testReg(PixelTests{.ate = 1, .atst = 0})}});
  sprite(0, 16, 0, 24, 8, rgbaq(5, 5, 5, 128));

  gsSetDrawTag(6);  // alpha test failing, depth only
  writeRegs({{GS_TEST_1, testReg(PixelTests{.ate = 1, .atst = 0, .afail = 2})}});
  sprite(0, 24, 0, 32, 8, rgbaq(6, 6, 6, 128));

  EXPECT_EQ(at(4, 4).tag, 1u);
  EXPECT_EQ(at(12, 4).tag, 3u);
  EXPECT_EQ(at(20, 4).tag, 1u);
  EXPECT_EQ(at(28, 4).tag, 1u);
}

TEST_F(GsWriterMap, ClearAndResetEmptyTheMapButKeepItOn) {
  gsSetDrawTag(7);
  sprite(0, 0, 0, 4, 4, rgbaq(1, 1, 1, 128));
  ASSERT_EQ(at(1, 1).tag, 7u);
  gsWriterMapClear();
  EXPECT_EQ(at(1, 1).tag, 0u);
  sprite(0, 0, 0, 4, 4, rgbaq(1, 1, 1, 128));
  gsReset();
  EXPECT_EQ(gsDrawTag(), 0u);
  ASSERT_NE(gsWriterMapData(), nullptr);
  EXPECT_EQ(at(1, 1).tag, 0u);
}

TEST_F(GsWriterMap, OffMeansNoMapAndPixelsAreTheSame) {
  gsSetDrawTag(7);
  sprite(0, 0, 0, 16, 16, rgbaq(200, 100, 50, 128));
  const std::vector<uint32_t> watched = read32(kFbp * 32, 1, 0, 0, 16, 16);
  gsWriterMapDisable();
  EXPECT_EQ(gsWriterMapData(), nullptr);
  gsReset();
  drawInto(0, kFbp, 1);
  sprite(0, 0, 0, 16, 16, rgbaq(200, 100, 50, 128));
  EXPECT_EQ(read32(kFbp * 32, 1, 0, 0, 16, 16), watched);
}

}  // namespace
