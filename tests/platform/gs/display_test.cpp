/*
 * Checks the path from a frame buffer in GS memory to the screen picture and on to a PNG file. The
 * fixture fills a buffer with a pattern that depends on position; tests then write DISPFB,
 * followed by DISPLAY, to make a put and compare the screen with the pattern or with a separate
 * pixel by pixel conversion. The last test counts read-outs to show that puts nobody watches are
 * put off without changing the final picture.
 */
#include "platform/gs/display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gs/png_file.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

// Blue follows x and green follows y, so a shift by one column or row shows up; the pattern
// repeats after 256 pixels each way. For example, (5, 6) gives red 35 + 78 = 113, so 0x80050671.
uint32_t pattern(uint32_t x, uint32_t y) {
  return ((x * 7 + y * 13) & 0xFF) | (y & 0xFF) << 8 | (x & 0xFF) << 16 | 0x80000000u;
}

// FBP counts pages and FBW units of 64 pixels, whereas the rectangle functions take blocks, hence
// the factor of 32 elsewhere. DBX and DBY are widened first because their shifts reach past 32
// bits.
uint64_t dispfb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx, uint32_t dby) {
  return fbp | fbw << 9 | psm << 15 | uint64_t{dbx} << 32 | uint64_t{dby} << 43;
}
// 640 pixels at MAGH 3 (2560 clocks), `lines` lines.
uint64_t display(uint32_t lines) { return uint64_t{3} << 23 | uint64_t{2559} << 32 | uint64_t{lines - 1} << 44; }

uint32_t screenPixel(uint32_t x, uint32_t y) {
  const uint8_t* p = readScreen() + 4 * (y * kGsScreenWidth + x);
  // Red lands in the low byte, as in pattern(). The top byte is cast first because shifting 0x80
  // left by 24 would overflow an int.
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
      // Screen row 443 now shows buffer row 444, and so does screen row 444, which is left from
      // the first put.
      ASSERT_EQ(screenPixel(x, y), y < 444 ? pattern(x, y + 1) : pattern(x, y)) << x << "," << y;
    }
  }
}

// Both values are tried, so a bit stuck at either one would fail.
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
    // Alpha reads back as 255 although the screen holds 0x80 there; the colour bytes must match
    // exactly.
    ASSERT_EQ(back[i], i % 4 == 3 ? 255 : screen[i]) << "byte " << i;
  }
  std::remove(path.c_str());
  // A size that does not match and a file that is not there are refused.
  EXPECT_FALSE(gsReadPng(path.c_str(), back.data(), 640, 448));
  EXPECT_FALSE(gsWritePng((testing::TempDir() + "no/such/dir.png").c_str(), screen, 640, 448));
}

// The picture of a put, converted pixel by pixel from what gsReadRect reads.
std::vector<uint32_t> expectedPicture(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx, uint32_t dby,
                                      uint32_t width, uint32_t height) {
  // Bytes per pixel as gsReadRect packs them: 24-bit pixels take three, with no padding.
  const uint32_t bytes = psm == PSMCT32 ? 4 : (psm == PSMCT24 ? 3 : 2);
  std::vector<uint8_t> raw(size_t{width} * height * bytes);
  EXPECT_TRUE(gsReadRect(GsRect{fbp * 32, fbw, psm, dbx, dby, width, height}, raw.data(), raw.size()));
  std::vector<uint32_t> out(size_t{width} * height);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(raw[i * bytes + k]) << (8 * k);
    // The 24-bit format stores no alpha, so the picture gets 0x80.
    if (psm == PSMCT24) v |= 0x80000000u;
    if (psm == PSMCT16) {
      // Five-bit channels move up by three without filling the low bits, so 31 becomes 248, and
      // the top bit becomes alpha 0x80 or 0. For example, 0x801F gives 0x800000F8.
      v = (v & 0x1F) << 3 | (v >> 5 & 0x1F) << 11 | (v >> 10 & 0x1F) << 19 | ((v & 0x8000) ? 0x80000000u : 0);
    }
    out[i] = v;
  }
  return out;
}

// Display widths: 640, 512 and 200 pixels (MAGH 3 over 2560, 2048 and 800 clocks).
uint64_t displaySized(uint32_t clocks, uint32_t lines) {
  // Both counts are stored less one, so neither may be 0. At four clocks a pixel, 800 clocks show
  // 200 pixels.
  return uint64_t{3} << 23 | uint64_t{clocks - 1} << 32 | uint64_t{lines - 1} << 44;
}

TEST_F(GsDisplay, BlockRowReadOutMatchesEachFormatPixelByPixel) {
  struct Case {
    uint32_t psm, fbw, dbx, dby, clocks, lines;
  };
  // Odd offsets make the read start inside a block. With DBX 3, a 640 pixel row runs three pixels
  // past a buffer 640 wide, and both ways of reading must agree there too.
  const Case cases[] = {
      {PSMCT32, 10, 0, 0, 2560, 448}, {PSMCT32, 10, 3, 1, 2560, 444}, {PSMCT32, 12, 13, 5, 2048, 300},
      {PSMCT24, 10, 0, 0, 2560, 448}, {PSMCT24, 11, 5, 2, 800, 17},   {PSMCT16, 10, 0, 0, 2560, 448},
      {PSMCT16, 10, 7, 3, 2560, 444}, {PSMCT16, 12, 9, 1, 800, 100},
  };
  for (const Case& c : cases) {
    // Random stored bytes over the whole buffer, as each format stores them.
    std::vector<uint8_t> bytes(size_t{64} * c.fbw * 512 * 4);
    uint32_t seed = c.dbx * 31 + c.psm;
    // Takes bits from 16 up because the low bits of this generator repeat after short cycles. The
    // seed depends on the case alone, so a failure can be repeated.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const uint32_t hostBytes = c.psm == PSMCT32 ? 4 : (c.psm == PSMCT24 ? 3 : 2);
    ASSERT_TRUE(gsWriteRect(GsRect{100 * 32, c.fbw, c.psm, 0, 0, 64 * c.fbw, 512}, bytes.data(),
                            size_t{64} * c.fbw * 512 * hostBytes));
    gsWritePrivileged(GS_DISPFB1, dispfb(100, c.fbw, c.psm, c.dbx, c.dby));
    gsWritePrivileged(GS_DISPLAY1, displaySized(c.clocks, c.lines));
    const uint32_t width = c.clocks / 4;
    const std::vector<uint32_t> want = expectedPicture(100, c.fbw, c.psm, c.dbx, c.dby, width, c.lines);
    for (uint32_t y = 0; y < c.lines; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        ASSERT_EQ(screenPixel(x, y), want[y * width + x]) << "format " << c.psm << " at " << x << "," << y;
      }
    }
  }
}

// Unwatched, a put only remembers what to show; the picture is converted when
// it is asked for, and it is the picture the same puts give when watched.
TEST_F(GsDisplay, UnwatchedPutsReadOutOnlyWhenThePictureIsAskedFor) {
  struct Put {
    uint32_t dby, lines, clocks;
  };
  const std::vector<std::vector<Put>> sequences = {
      {{0, 448, 2560}},
      {{0, 448, 2560}, {1, 444, 2560}},                  // the two fields: the second keeps the last rows
      {{1, 444, 2560}, {0, 448, 2560}, {1, 444, 2560}},  // the first put is covered by the second
      {{0, 448, 2560}, {0, 100, 800}, {2, 50, 2560}, {3, 20, 800}, {1, 10, 2048}},  // more than it keeps
  };
  for (const std::vector<Put>& puts : sequences) {
    // Plays the puts from a fresh display state and returns the read-out count with the final
    // picture, so the two modes can be compared.
    auto run = [&](bool watched) {
      gsDisplayReset();
      gsDisplaySetWatched(watched);
      for (const Put& p : puts) {
        gsWritePrivileged(GS_DISPFB1, dispfb(280, 10, PSMCT32, 0, p.dby));
        gsWritePrivileged(GS_DISPLAY1, displaySized(p.clocks, p.lines));
      }
      // Must be read before readScreen, which itself converts the puts still waiting.
      const uint64_t readOutsBeforeLooking = gsDisplayReadOuts();
      std::vector<uint8_t> picture(readScreen(), readScreen() + kGsScreenWidth * kGsScreenHeight * 4);
      gsDisplaySetWatched(true);
      return std::make_pair(readOutsBeforeLooking, picture);
    };
    const auto watched = run(true);
    const auto unwatched = run(false);
    // While watched, every put converts at once, so the count equals the number of puts.
    EXPECT_EQ(watched.first, puts.size());
    EXPECT_LT(unwatched.first, 2u) << "at most the oldest of five puts not covered by later ones";
    EXPECT_TRUE(watched.second == unwatched.second) << puts.size() << " puts";
  }
  // Nobody looking: no conversion at all, however many puts.
  gsDisplayReset();
  gsDisplaySetWatched(false);
  // Even puts show 448 lines from row 0, odd ones 444 lines from row 1, so the last two puts, 98
  // and 99, decide the whole picture.
  for (uint32_t i = 0; i < 100; ++i) {
    gsWritePrivileged(GS_DISPFB1, dispfb(280, 10, PSMCT32, 0, i & 1));
    gsWritePrivileged(GS_DISPLAY1, displaySized(2560, 448 - 4 * (i & 1)));
  }
  EXPECT_EQ(gsDisplayReadOuts(), 0u);
  gsDisplaySetWatched(true);
  EXPECT_EQ(gsDisplayReadOuts(), 2u) << "turning the watch on shows the last two fields";
  // Row 5 comes from put 99, which starts one row down, so it shows buffer row 6. Row 446 lies
  // below that put's 444 lines and keeps what put 98 showed.
  EXPECT_EQ(screenPixel(5, 5), pattern(5, 6));
  EXPECT_EQ(screenPixel(5, 446), pattern(5, 446));
}

}  // namespace
