// The sample encoder: 16-bit PCM to the sound processor's 4-bit blocks.
//
// Each block of 28 samples gets the filter and shift (platform/spu/adpcm.h)
// whose decoded result has the least squared error against the input, trying
// every pair while carrying the decoder's own history from block to block, so
// what the encoder predicts is exactly what the voice will play. The input is
// padded with silence to whole blocks. A one-shot sample ends with an end
// block; a looped one marks its loop-start block and ends with end + repeat,
// so the voice goes on at the loop start. Deterministic: the same input gives
// the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Blocks for `count` samples (at least one block). loopStartBlock -1: one-shot; otherwise
// the block the loop starts at, which must lie inside the sample (else the result is empty).
std::vector<uint8_t> encodeSpuSample(const int16_t* pcm, size_t count, int loopStartBlock);
