#include "platform/gs/transfer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

// The whole arena seen as one 32-bit rectangle: every byte exactly once.
const GsRect kAllMemory = {0, 16, PSMCT32, 0, 0, 1024, 1024};

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> memoryCopy() {
  const uint8_t* m = gsLocalMemory();
  return std::vector<uint8_t>(m, m + kGsMemoryBytes);
}

// Sends a transfer's register writes and IMAGE data on PATH3 in random pieces.
void uploadInPieces(std::mt19937& rng, const GsRect& r, const std::vector<uint8_t>& data) {
  Packet p;
  p.ad({{GS_BITBLTBUF, uint64_t{r.base} << 32 | uint64_t{r.width} << 48 | uint64_t{r.psm} << 56},
        {GS_TRXPOS, uint64_t{r.x} << 32 | uint64_t{r.y} << 48},
        {GS_TRXREG, r.w | uint64_t{r.h} << 32},
        {GS_TRXDIR, 0}},
       false);
  p.image(data.data(), data.size());
  const uint8_t* bytes = static_cast<const uint8_t*>(p.data());
  uint32_t sent = 0;
  while (sent < p.bytes()) {
    const uint32_t n = std::min<uint32_t>(p.bytes() - sent, 1 + rng() % 100);
    gsPathPut(GS_PATH3, bytes + sent, n);
    sent += n;
  }
  gsPathEnd(GS_PATH3);
}

// A T4 rectangle of odd size leaves half of its last byte unused.
void clearUnusedNibble(const GsRect& r, std::vector<uint8_t>& bytes) {
  if (r.psm == PSMT4 && (uint64_t{r.w} * r.h) % 2 == 1) bytes.back() &= 0x0F;
}

TEST(GsTransfer, RandomRectanglesRoundTripAndTouchNothingElse) {
  std::mt19937 rng(1234);
  const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4, PSMZ32, PSMZ24, PSMZ16};
  const std::vector<uint8_t> noise = randomBytes(rng, kGsMemoryBytes);
  for (int round = 0; round < 40; ++round) {
    gsReset();
    ASSERT_TRUE(gsWriteRect(kAllMemory, noise.data(), noise.size()));
    const std::vector<uint8_t> background = memoryCopy();
    // Rectangles stay inside the buffer's width: beyond it a row runs into
    // the pages of the rows below.
    GsRect r;
    r.base = static_cast<uint32_t>(rng() % kGsBlockCount);
    r.width = 1 + static_cast<uint32_t>(rng() % 10);
    r.psm = formats[rng() % 8];
    r.w = 1 + static_cast<uint32_t>(rng() % 64);
    r.h = 1 + static_cast<uint32_t>(rng() % 80);
    r.x = static_cast<uint32_t>(rng() % (64 * r.width - r.w + 1));
    r.y = static_cast<uint32_t>(rng() % 300);
    SCOPED_TRACE(testing::Message() << "round " << round << " psm " << r.psm << " base " << r.base << " width "
                                    << r.width << " at " << r.x << "," << r.y << " size " << r.w << "x" << r.h);
    std::vector<uint8_t> saved(gsRectBytes(r));
    ASSERT_TRUE(gsReadRect(r, saved.data(), saved.size()));
    std::vector<uint8_t> data = randomBytes(rng, gsRectBytes(r));
    clearUnusedNibble(r, data);

    uploadInPieces(rng, r, data);
    std::vector<uint8_t> back(data.size());
    ASSERT_TRUE(gsReadRect(r, back.data(), back.size()));
    EXPECT_EQ(back, data);

    // Putting the old contents back must restore every byte of the arena.
    ASSERT_TRUE(gsWriteRect(r, saved.data(), saved.size()));
    EXPECT_TRUE(memoryCopy() == background);
    EXPECT_EQ(gsStats().surplusImageBytes, 0u);
    EXPECT_EQ(gsStats().unfinishedPackets, 0u);
  }
}

TEST(GsTransfer, ShortDataLeaveTheRestAndSurplusIsDropped) {
  gsReset();
  const GsRect r = {100, 2, PSMCT32, 3, 5, 10, 4};
  fill32(0, 16, 1024, 64, 0xDDDDDDDDu);
  std::vector<uint32_t> first(16, 0x11111111u);  // 16 of 40 pixels
  upload(r.base, r.width, r.psm, r.x, r.y, r.w, r.h, first.data(), first.size() * 4);
  std::vector<uint32_t> got(40);
  ASSERT_TRUE(gsReadRect(r, got.data(), got.size() * 4));
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(got[i], i < 16 ? 0x11111111u : 0xDDDDDDDDu) << i;

  // A new TRXDIR starts at the rectangle's first pixel again; 8 pixels too many.
  std::vector<uint32_t> second(48, 0x22222222u);
  upload(r.base, r.width, r.psm, r.x, r.y, r.w, r.h, second.data(), second.size() * 4);
  ASSERT_TRUE(gsReadRect(r, got.data(), got.size() * 4));
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(got[i], 0x22222222u) << i;
  EXPECT_EQ(gsStats().surplusImageBytes, 32u);
  // Outside the rectangle nothing changed.
  const std::vector<uint32_t> row = read32(r.base, r.width, 0, r.y - 1, 128, 1);
  for (uint32_t v : row) EXPECT_EQ(v, 0xDDDDDDDDu);
}

TEST(GsTransfer, ImageDataWithoutTransferAreCountedAndDropped) {
  gsReset();
  const uint64_t before = gsMemoryHash();
  const uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Packet().image(words, sizeof words).put();
  EXPECT_EQ(gsStats().imageWithoutTransfer, 2u);
  // TRXDIR 3 closes the transfer: its data are dropped too.
  writeRegs({{GS_TRXDIR, 3}});
  Packet().image(words, sizeof words).put();
  EXPECT_EQ(gsStats().imageWithoutTransfer, 4u);
  EXPECT_EQ(gsMemoryHash(), before);
}

TEST(GsTransfer, TwentyFourBitPixelsKeepTheTopByte) {
  gsReset();
  fill32(0, 1, 4, 1, 0xAB000000u);
  const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  upload(0, 1, PSMCT24, 0, 0, 4, 1, rgb, sizeof rgb);
  EXPECT_EQ(read32(0, 1, 0, 0, 4, 1), (std::vector<uint32_t>{0xAB030201u, 0xAB060504u, 0xAB090807u, 0xAB0C0B0Au}));
}

TEST(GsTransfer, FourBitPixelsPackTwoToAByteLowNibbleFirst) {
  gsReset();
  const uint8_t packed[2] = {0x21, 0x43};  // pixels 1, 2, 3, 4
  upload(0, 1, PSMT4, 5, 0, 4, 1, packed, sizeof packed);
  uint8_t back[3] = {};
  ASSERT_TRUE(gsReadRect(GsRect{0, 1, PSMT4, 4, 0, 6, 1}, back, sizeof back));
  EXPECT_EQ(back[0], 0x10);  // pixel 4 untouched (0), pixel 5 = 1
  EXPECT_EQ(back[1], 0x32);
  EXPECT_EQ(back[2], 0x04);  // pixel 9 untouched
}

TEST(GsTransfer, RectangleFunctionsRefuseWhatTheyCannotDo) {
  gsReset();
  uint8_t buf[16] = {};
  EXPECT_FALSE(gsReadRect(GsRect{0, 1, 0x0A, 0, 0, 2, 2}, buf, sizeof buf));      // CT16S not modelled
  EXPECT_FALSE(gsWriteRect(GsRect{0, 1, PSMCT32, 0, 0, 4, 4}, buf, sizeof buf));  // 64 bytes needed
  // A transfer to an unmodelled format drops its data quietly after one report.
  const uint64_t before = gsMemoryHash();
  upload(0, 1, 0x0A, 0, 0, 4, 2, buf, sizeof buf);
  EXPECT_EQ(gsStats().unsupported, 1u);
  EXPECT_EQ(gsStats().imageWithoutTransfer, 0u);
  EXPECT_EQ(gsMemoryHash(), before);
}

}  // namespace
