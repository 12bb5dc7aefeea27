/*
 * Checks the sound processor's block decoder against hand-worked samples, against a
 * nibble-at-a-time decoder and against the variant that reuses earlier results. A block is a
 * header byte with filter and shift, a flag byte, then packed nibbles. SpuHistory carries the last
 * two samples from one block into the next, so the output depends on the history as well as the
 * bytes, and the tests compare both. The scan test concerns the flag and header bytes alone.
 */
#include "platform/spu/adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A block from its header byte and its first nibbles (the rest 0), no flags.
std::array<uint8_t, kSpuBlockBytes> block(uint8_t header, std::vector<int> nibbles) {
  // The even nibble goes in the low half of its byte and the odd one in the high half, so {7, -8}
  // gives 0x87 in byte 2. The or needs the array to start at zero, and 28 nibbles fill bytes 2 to
  // 15.
  std::array<uint8_t, kSpuBlockBytes> b{};
  b[0] = header;
  for (size_t i = 0; i < nibbles.size(); ++i)
    b[2 + i / 2] |= static_cast<uint8_t>((nibbles[i] & 0x0F) << ((i & 1) ? 4 : 0));
  return b;
}

// Filter 1 at shift 12 shows the sum: 7, then 7 + ((7 * 60 + 32) >> 6) = 14, then 7 + ((14 * 60 +
// 32) >> 6) = 20. In the negative clamp case an unclamped history of -63488 would predict -59520
// and give -32768 instead of -30720.
TEST(Adpcm, HandComputedBlocks) {
  // header = (filter << 4) | shift; expected = the first three decoded samples from an empty history.
  const struct {
    const char* what;
    uint8_t header;
    std::vector<int> nibbles;
    std::array<int, 3> expected;
  } cases[] = {
      {"filter 0, shift 12: the nibbles themselves", 0x0C, {7, -8, 1}, {7, -8, 1}},
      {"filter 0, shift 0: nibble x 4096", 0x00, {7, -8, 1}, {28672, -32768, 4096}},
      {"filter 1 (60, 0)", 0x1C, {7, 7, 7}, {7, 14, 20}},
      {"filter 1 with negatives rounds down", 0x1C, {-1, -1, -1}, {-1, -2, -3}},
      {"filter 2 (115, -52)", 0x2C, {1, 1, 1}, {1, 3, 6}},
      {"filter 3 (98, -55)", 0x3C, {1, 1, 1}, {1, 3, 5}},
      {"filter 4 (122, -60)", 0x4C, {1, 1, 1}, {1, 3, 6}},
      {"positive clamp", 0x10, {7, 7, 7}, {28672, 32767, 32767}},
      {"negative clamp; the history holds the clamped value", 0x10, {-8, -8, 0}, {-32768, -32768, -30720}},
      {"shift 13 is silence", 0x0D, {7, 7, 7}, {0, 0, 0}},
      {"filter 5 is silence", 0x5C, {7, 7, 7}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto b = block(c.header, c.nibbles);
    int16_t out[kSpuBlockSamples];
    SpuHistory h;
    spuDecodeBlock(b.data(), out, h);
    EXPECT_EQ(out[0], c.expected[0]) << c.what;
    EXPECT_EQ(out[1], c.expected[1]) << c.what;
    EXPECT_EQ(out[2], c.expected[2]) << c.what;
  }
}

TEST(Adpcm, HistoryCarriesAcrossBlocksAndSilenceResetsIt) {
  const auto a = block(0x0C, std::vector<int>(28, 7));  // ends on 7, 7
  const auto b = block(0x1C, {0});                        // prediction only: (7 * 60 + 32) >> 6 = 7
  int16_t out[kSpuBlockSamples];
  SpuHistory h;
  spuDecodeBlock(a.data(), out, h);
  spuDecodeBlock(b.data(), out, h);
  EXPECT_EQ(out[0], 7);
  // The 7s predicted by b leave 7, 7 in the history, so the zeros below come from this block's
  // invalid shift of 15.
  const auto bad = block(0x0F, {7});
  spuDecodeBlock(bad.data(), out, h);
  EXPECT_EQ(h.h1, 0);
  EXPECT_EQ(h.h2, 0);
}

TEST(Adpcm, ScanFindsTheEndTheLoopAndBadBlocks) {
  std::vector<uint8_t> data(4 * kSpuBlockBytes, 0);
  data[1 * kSpuBlockBytes + 1] = kSpuBlockLoopStart;
  data[2 * kSpuBlockBytes + 1] = kSpuBlockEnd | kSpuBlockRepeat;
  data[3 * kSpuBlockBytes] = 0x0D;
  SpuSampleScan s = spuScanSample(data.data(), data.size());
  EXPECT_EQ(s.blocks, 3) << "the walk stops at the first end block";
  EXPECT_TRUE(s.ended);
  EXPECT_TRUE(s.loops);
  EXPECT_EQ(s.loopStartBlock, 1);
  EXPECT_EQ(s.badBlocks, 0) << "blocks after the end are never read";

  // Block 3 has no flags set, so the walk runs out of bytes without meeting an end.
  s = spuScanSample(data.data() + kSpuBlockBytes * 3, kSpuBlockBytes + 5);
  EXPECT_FALSE(s.ended);
  EXPECT_EQ(s.badBlocks, 2) << "a bad header and a partial block";
}

// The plain decoder spelled out per nibble: the reference for spuDecodeBlock's per-filter loops.
void decodeByNibbles(const uint8_t* block, int16_t* out, SpuHistory& h) {
  if (!spuBlockHeaderValid(block[0])) {
    std::fill(out, out + kSpuBlockSamples, int16_t{0});
    h = {};
    return;
  }
  for (int i = 0; i < kSpuBlockSamples; ++i) {
    // The low nibble comes first. It is read unsigned, so values from 8 up are brought below zero
    // in the next step: 0xF becomes -1.
    const int raw = (i & 1) ? (block[2 + i / 2] >> 4) : (block[2 + i / 2] & 0x0F);
    out[i] = spuDecodeNibble(raw >= 8 ? raw - 16 : raw, block[0] & 0x0F, (block[0] >> 4) & 0x07, h);
  }
}

// Seeded blocks of every header (bad ones too) from seeded histories, each decoded several times
// over: the reused samples and histories equal a fresh decode every time, also for the same
// bytes met with the same last sample but another one before it, or with other flags.
TEST(Adpcm, ReusedBlocksEqualAFreshDecode) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::vector<std::array<uint8_t, kSpuBlockBytes>> blocks(300);
  for (auto& b : blocks)
    for (uint8_t& byte : b) byte = static_cast<uint8_t>(next());
  const int32_t edges[] = {0, 1, -1, 32767, -32768, 12000, -12000};
  for (int round = 0; round < 4; ++round) {
    for (size_t k = 0; k < blocks.size(); ++k) {
      auto b = blocks[k];
      if (round == 3) b[1] = static_cast<uint8_t>(b[1] ^ 0x07);
      // The amount added is 1 to 200, never a multiple of 256, so the byte really changes. Rounds
      // 0 and 1 leave the bytes alone, and round 3 flips just flag bits.
      if (round == 2) b[k % kSpuBlockBytes] = static_cast<uint8_t>(b[k % kSpuBlockBytes] + 1 + k % 200);  // one byte off
      // Every third block takes an h1 fixed by k, so it meets the same last sample again in later
      // rounds; the others draw a new one.
      const int32_t h1 = k % 3 == 0 ? edges[k % 7] : static_cast<int32_t>(next() % 65536) - 32768;
      // Two choices of h2 go with one h1: a lookup that ignored the older sample would hand back
      // wrong samples for the filters that use it.
      for (int32_t h2 : {edges[(k + static_cast<size_t>(round)) % 7], h1 / 2 - 77}) {
        SpuHistory fresh{h1, h2}, reused{h1, h2};
        int16_t a[kSpuBlockSamples], r[kSpuBlockSamples], n[kSpuBlockSamples];
        SpuHistory byNibbles{h1, h2};
        spuDecodeBlock(b.data(), a, fresh);
        decodeByNibbles(b.data(), n, byNibbles);
        spuDecodeBlockReused(b.data(), r, reused);
        ASSERT_TRUE(std::equal(a, a + kSpuBlockSamples, n)) << "block " << k;
        ASSERT_TRUE(std::equal(a, a + kSpuBlockSamples, r)) << "block " << k << " round " << round << " h2 " << h2;
        ASSERT_EQ(reused.h1, fresh.h1);
        ASSERT_EQ(reused.h2, fresh.h2);
        ASSERT_EQ(byNibbles.h1, fresh.h1);
        ASSERT_EQ(byNibbles.h2, fresh.h2);
      }
    }
  }
}

}  // namespace
