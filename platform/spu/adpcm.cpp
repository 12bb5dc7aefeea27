/*
 * Decodes 16-byte sound blocks of 28 samples and scans the block flags of whole samples. An output
 * is predicted from the two before it, so blocks must be decoded in order, with the same
 * SpuHistory carried from one to the next. spuDecodeBlock() does the work; spuDecodeBlockReused()
 * keeps its results in a table, and spuDecodeSample() runs it up to the end block.
 * spuDecodeNibble() holds the same arithmetic for a single sample, so the two must change
 * together.
 */
#include "platform/spu/adpcm.h"

#include <algorithm>
#include <cstring>

namespace {
// Constant expressions for decodeScaled(); the public kSpuFilters is filled from them, so both
// hold the same numbers.
constexpr int32_t kSpuFiltersConst[kSpuFilterCount][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
}  // namespace

const int32_t kSpuFilters[kSpuFilterCount][2] = {
    {kSpuFiltersConst[0][0], kSpuFiltersConst[0][1]}, {kSpuFiltersConst[1][0], kSpuFiltersConst[1][1]},
    {kSpuFiltersConst[2][0], kSpuFiltersConst[2][1]}, {kSpuFiltersConst[3][0], kSpuFiltersConst[3][1]},
    {kSpuFiltersConst[4][0], kSpuFiltersConst[4][1]}};

// With nibble 3, shift 4, filter 1, h1 = 100 and h2 = 0: scaled is 12288 >> 4 = 768, predicted is
// (6000 + 32) >> 6 = 94, so the sample is 862; h1 becomes 862 and h2 100.
int16_t spuDecodeNibble(int nibble, int shift, int filter, SpuHistory& history) {
  const int32_t scaled = (nibble * 4096) >> shift;
  const int32_t predicted = (history.h1 * kSpuFilters[filter][0] + history.h2 * kSpuFilters[filter][1] + 32) >> 6;
  const int32_t s = std::clamp(scaled + predicted, -32768, 32767);
  history.h2 = history.h1;
  history.h1 = s;
  return static_cast<int16_t>(s);
}

bool spuBlockHeaderValid(uint8_t header) {
  return (header & 0x0F) <= kSpuMaxShift && ((header >> 4) & 0x07) < kSpuFilterCount;
}

namespace {

// spuDecodeNibble over a block with the filter's coefficients known at compile time: the
// nibbles are scaled first, then only the prediction runs from sample to sample.
template <int kFilter>
void decodeScaled(const int32_t* scaled, int16_t* out, SpuHistory& history) {
  constexpr int32_t f0 = kSpuFiltersConst[kFilter][0];
  constexpr int32_t f1 = kSpuFiltersConst[kFilter][1];
  int32_t h1 = history.h1;
  int32_t h2 = history.h2;
  for (int i = 0; i < kSpuBlockSamples; ++i) {
    const int32_t predicted = (h1 * f0 + h2 * f1 + 32) >> 6;
    const int32_t s = std::clamp(scaled[i] + predicted, -32768, 32767);
    h2 = h1;
    h1 = s;
    out[i] = static_cast<int16_t>(s);
  }
  history.h1 = h1;
  history.h2 = h2;
}

}  // namespace

void spuDecodeBlock(const uint8_t* block, int16_t* out, SpuHistory& history) {
  if (!spuBlockHeaderValid(block[0])) {
    std::fill(out, out + kSpuBlockSamples, int16_t{0});
    // The next block then predicts from silence, not from the samples before the bad block.
    history = {};
    return;
  }
  const int shift = block[0] & 0x0F;
  const int filter = (block[0] >> 4) & 0x07;
  int32_t scaled[kSpuBlockSamples];
  for (int i = 0; i < kSpuBlockSamples; ++i) {
    const uint8_t byte = block[2 + i / 2];
    const int raw = (i & 1) ? (byte >> 4) : (byte & 0x0F);
    // Nibbles 8-15 stand for -8 to -1.
    const int nibble = raw >= 8 ? raw - 16 : raw;
    scaled[i] = (nibble * 4096) >> shift;
  }
  switch (filter) {
    case 0: decodeScaled<0>(scaled, out, history); break;
    case 1: decodeScaled<1>(scaled, out, history); break;
    case 2: decodeScaled<2>(scaled, out, history); break;
    case 3: decodeScaled<3>(scaled, out, history); break;
    default: decodeScaled<4>(scaled, out, history); break;
  }
}

namespace {

// The blocks decoded before, direct-mapped by a hash of their key.
struct DecodedBlock {
  uint8_t key[kSpuBlockBytes];  // the block's bytes with byte 1 cleared
  int32_t h1;
  int32_t h2;
  bool filled;
  int16_t samples[kSpuBlockSamples];
};
constexpr int kDecodedBlockBits = 11;
DecodedBlock g_decodedBlocks[1u << kDecodedBlockBits];

}  // namespace

void spuDecodeBlockReused(const uint8_t* block, int16_t* out, SpuHistory& history) {
  if (!spuBlockHeaderValid(block[0])) {
    spuDecodeBlock(block, out, history);  // silence
    return;
  }
  uint8_t key[kSpuBlockBytes];
  std::memcpy(key, block, sizeof key);
  key[1] = 0;
  uint64_t a, b;
  std::memcpy(&a, key, sizeof a);
  std::memcpy(&b, key + sizeof a, sizeof b);
  // The uint32_t casts keep a negative h2 from spreading its sign over h1's half: h1 = 1, h2 = -1
  // gives 0x00000001FFFFFFFF.
  const uint64_t h = (uint64_t{static_cast<uint32_t>(history.h1)} << 32) | static_cast<uint32_t>(history.h2);
  const uint64_t hash = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (h * 0x165667B19E3779F9ull);
  DecodedBlock& e = g_decodedBlocks[(hash ^ (hash >> 29)) >> (64 - kDecodedBlockBits)];
  // The hash only picks the slot; the full comparison decides, and a different block in the slot
  // is overwritten below.
  if (e.filled && e.h1 == history.h1 && e.h2 == history.h2 && std::memcmp(e.key, key, sizeof key) == 0) {
    std::memcpy(out, e.samples, sizeof e.samples);
    // Outputs are clamped to 16 bits before they are stored, so the last two samples are the
    // history itself.
    history.h2 = out[kSpuBlockSamples - 2];
    history.h1 = out[kSpuBlockSamples - 1];
    return;
  }
  // Saved before decoding, which changes history.
  std::memcpy(e.key, key, sizeof key);
  e.h1 = history.h1;
  e.h2 = history.h2;
  spuDecodeBlock(block, out, history);
  std::memcpy(e.samples, out, sizeof e.samples);
  e.filled = true;
}

SpuSampleScan spuScanSample(const uint8_t* data, size_t bytes) {
  SpuSampleScan scan;
  const size_t whole = bytes / kSpuBlockBytes;
  // 40 bytes are two blocks and a tail of 8, which counts as one bad block.
  if (bytes % kSpuBlockBytes != 0) ++scan.badBlocks;
  for (size_t b = 0; b < whole; ++b) {
    const uint8_t* block = data + b * kSpuBlockBytes;
    ++scan.blocks;
    if (!spuBlockHeaderValid(block[0])) ++scan.badBlocks;
    if (block[1] & kSpuBlockLoopStart) scan.loopStartBlock = static_cast<int>(b);
    if (block[1] & kSpuBlockEnd) {
      scan.ended = true;
      scan.loops = (block[1] & kSpuBlockRepeat) != 0;
      break;
    }
  }
  return scan;
}

size_t spuDecodeSample(const uint8_t* data, size_t bytes, int16_t* out, size_t capacity) {
  SpuHistory history;
  int16_t block[kSpuBlockSamples];
  size_t n = 0;
  for (size_t b = 0; b + kSpuBlockBytes <= bytes; b += kSpuBlockBytes) {
    spuDecodeBlock(data + b, block, history);
    // n keeps counting past capacity: two blocks with room for 30 write 30 and return 56.
    for (int i = 0; i < kSpuBlockSamples; ++i, ++n)
      if (n < capacity) out[n] = block[i];
    if (data[b + 1] & kSpuBlockEnd) break;
  }
  return n;
}
