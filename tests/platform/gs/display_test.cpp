#include "platform/gs/display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gs/png_file.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

uint32_t pattern(uint32_t x, uint32_t y) {
  return ((x * 7 + y * 13) & 0xFF) | (y & 0xFF) << 8 | (x & 0xFF) << 16 | 0x80000000u;
}

uint64_t dispfb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx, uint32_t dby) {
  return fbp | fbw << 9 | psm << 15 | uint64_t{dbx} << 32 | uint64_t{dby} << 43;
}
// 640 pixels at MAGH 3 (2560 clocks), `lines` lines.
uint64_t display(uint32_t lines) { return uint64_t{3} << 23 | uint64_t{2559} << 32 | uint64_t{lines - 1} << 44; }

uint32_t screenPixel(uint32_t x, uint32_t y) {
  const uint8_t* p = readScreen() + 4 * (y * kGsScreenWidth + x);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class GsDisplay : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    std::vector<uint32_t> px(640 * 448);
    for (uint32_t y = 0; y < 448; ++y) {
      for (uint32_t x = 0; x < 640; ++x) px[y * 640 + x] = pattern(x, y);
    }
    upload32(280 * 32, 10, 640, 448, px);
  }
};

TEST_F(GsDisplay, EachPutReadsTheDisplayBufferIntoThePicture) {
  gsWritePrivileged(GS_DISPFB2, dispfb(280, 10, PSMCT32, 0, 0));
  gsWritePrivileged(GS_DISPLAY2, display(448));
  for (uint32_t y = 0; y < 448; y += 7) {
    for (uint32_t x = 0; x < 640; x += 3) ASSERT_EQ(screenPixel(x, y), pattern(x, y)) << x << "," << y;
  }
  // The other field: DBY 1 and four lines fewer; the last four rows keep the old picture.
  gsWritePrivileged(GS_DISPFB2, dispfb(280, 10, PSMCT32, 0, 1));
  gsWritePrivileged(GS_DISPLAY2, display(444));
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 640; x += 5) {
      ASSERT_EQ(screenPixel(x, y), y < 444 ? pattern(x, y + 1) : pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(GsDisplay, CsrReportsTheFieldTheSchedulerSet) {
  gsSetField(1);
  EXPECT_EQ(gsReadPrivileged(GS_CSR) & kGsCsrField, kGsCsrField);
  gsSetField(0);
  EXPECT_EQ(gsReadPrivileged(GS_CSR) & kGsCsrField, 0u);
}

TEST_F(GsDisplay, PngReadsBackAsThePicture) {
  gsWritePrivileged(GS_DISPFB1, dispfb(280, 10, PSMCT32, 0, 0));
  gsWritePrivileged(GS_DISPLAY1, display(448));
  const std::string path = testing::TempDir() + "gs_display_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(gsSaveScreenPng(path.c_str()));
  std::vector<uint8_t> back(640 * 448 * 4);
  ASSERT_TRUE(gsReadPng(path.c_str(), back.data(), 640, 448));
  const uint8_t* screen = readScreen();
  for (size_t i = 0; i < back.size(); ++i) {
    ASSERT_EQ(back[i], i % 4 == 3 ? 255 : screen[i]) << "byte " << i;
  }
  std::remove(path.c_str());
  // A size that does not match and a file that is not there are refused.
  EXPECT_FALSE(gsReadPng(path.c_str(), back.data(), 640, 448));
  EXPECT_FALSE(gsWritePng((testing::TempDir() + "no/such/dir.png").c_str(), screen, 640, 448));
}

}  // namespace
