// The sound processor's sample blocks: decoding and scanning.
//
// A sample is a run of 16-byte blocks, each holding 28 samples of 4 bits.
// Byte 0: bits 0-3 shift (0-12), bits 4-6 filter (0-4). Byte 1: bit 0 end
// (last block of the sample or of its loop), bit 1 repeat (with bit 0: go on
// at the loop address), bit 2 loop start (sets the loop address). Bytes 2-15:
// 28 signed nibbles, low nibble first. A sample is
//   s = ((nibble << 12) >> shift) + ((h1 * f0 + h2 * f1 + 32) >> 6)
// clamped to 16 bits, h1 and h2 the last two outputs, (f0, f1) from
// kSpuFilters. A block with a shift above 12 or a filter above 4 decodes as
// silence. Integer arithmetic only; the encoder (tools/qmbuild) and the
// sample-file validator use these same functions, so all three agree.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSpuBlockBytes = 16;
constexpr int kSpuBlockSamples = 28;
constexpr int kSpuMaxShift = 12;
constexpr int kSpuFilterCount = 5;

// Byte 1 of a block.
constexpr uint8_t kSpuBlockEnd = 0x01;
constexpr uint8_t kSpuBlockRepeat = 0x02;
constexpr uint8_t kSpuBlockLoopStart = 0x04;

// Prediction coefficients (f0, f1) in 1/64, by filter number.
extern const int32_t kSpuFilters[kSpuFilterCount][2];

// The decoder's memory: the last output (h1) and the one before it (h2).
struct SpuHistory {
  int32_t h1 = 0;
  int32_t h2 = 0;
};

// One sample from a signed nibble (-8..7) with a valid shift and filter; updates the history.
int16_t spuDecodeNibble(int nibble, int shift, int filter, SpuHistory& history);
// The 28 samples of one block; a bad shift or filter gives silence (and a silent history).
void spuDecodeBlock(const uint8_t* block, int16_t* out, SpuHistory& history);
// spuDecodeBlock through a table of blocks decoded before. A block's samples are a function of
// its header and data bytes (byte 1, the flags, plays no part) and of the history it starts
// from, nothing else; so a block met again with the same bytes and history (voices keyed on
// the same sample, a loop played again) takes the samples decoded the first time. The table is
// keyed by that whole input, so an entry can only miss, never give other samples; it is shared
// by every caller (one thread: the sound processor's).
void spuDecodeBlockReused(const uint8_t* block, int16_t* out, SpuHistory& history);
// Whether byte 0 of a block names a shift and filter the decoder knows.
bool spuBlockHeaderValid(uint8_t header);

// What a walk over a sample's blocks from its first finds.
struct SpuSampleScan {
  int blocks = 0;           // blocks up to and including the first end block (all when none)
  bool ended = false;       // an end block was found
  bool loops = false;       // that end block repeats
  int loopStartBlock = -1;  // the last loop-start block at or before it, -1 when none
  int badBlocks = 0;        // blocks with a bad shift or filter
};
// Walks `bytes` of sample data (whole blocks only; a partial tail counts as a bad block).
SpuSampleScan spuScanSample(const uint8_t* data, size_t bytes);
// Decodes a sample as a voice at pitch 0x1000 would play it once through (no loop repeat):
// writes up to `capacity` samples, returns how many the data holds up to its end block.
size_t spuDecodeSample(const uint8_t* data, size_t bytes, int16_t* out, size_t capacity);
