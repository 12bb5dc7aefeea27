/*
 * Turns PCM into blocks by exhaustive search. The public function cuts the input into blocks and
 * passes one decoder history through them in order. For each block the search tries every filter
 * and shift on a copy of that history, then codes the winner on the real one. Flags are set last,
 * once the block bytes exist.
 */
#include "tools/qmbuild/sample_encoder.h"

#include <algorithm>
#include <cstring>

#include "platform/spu/adpcm.h"

namespace {

// The nibble closest to `target` given the prediction, as the decoder would scale it.
int chooseNibble(int32_t target, int shift, int filter, const SpuHistory& h) {
  const int32_t predicted = (h.h1 * kSpuFilters[filter][0] + h.h2 * kSpuFilters[filter][1] + 32) >> 6;
  // The step is 1 at the largest shift and doubles for each shift below it, so low shifts reach
  // loud residuals and high shifts keep fine detail.
  const int32_t step = int32_t{1} << (kSpuMaxShift - shift);
  const int32_t residual = target - predicted;
  // Round to nearest, halves away from zero.
  const int32_t q = residual >= 0 ? (residual + step / 2) / step : -((-residual + step / 2) / step);
  return std::clamp(q, -8, 7);
}

// Squared error of coding `in` (28 samples) with a filter and shift from history `h`; the
// trial stops once it reaches `bound` (when not negative), as it can no longer win.
int64_t trialError(const int16_t* in, int shift, int filter, SpuHistory h, int64_t bound) {
  int64_t error = 0;
  for (int i = 0; i < kSpuBlockSamples; ++i) {
    const int nibble = chooseNibble(in[i], shift, filter, h);
    const int64_t d = int64_t{in[i]} - spuDecodeNibble(nibble, shift, filter, h);
    error += d * d;
    if (bound >= 0 && error >= bound) return error;
  }
  return error;
}

// The history must leave here exactly as the decoder would have it after this block, because the
// next block's predictions start from it.
void encodeBlock(const int16_t* in, uint8_t* out, SpuHistory& h) {
  int bestShift = 0, bestFilter = 0;
  int64_t bestError = -1;
  for (int filter = 0; filter < kSpuFilterCount; ++filter) {
    for (int shift = 0; shift <= kSpuMaxShift; ++shift) {
      // The history goes in by value, so a trial cannot disturb the next one. A negative best
      // error means no pair has been tried yet; on a tie the earlier pair stays.
      const int64_t e = trialError(in, shift, filter, h, bestError);
      if (bestError < 0 || e < bestError) {
        bestError = e;
        bestShift = shift;
        bestFilter = filter;
      }
    }
  }
  std::memset(out, 0, kSpuBlockBytes);
  out[0] = static_cast<uint8_t>((bestFilter << 4) | bestShift);
  for (int i = 0; i < kSpuBlockSamples; ++i) {
    const int nibble = chooseNibble(in[i], bestShift, bestFilter, h);
    // Called only to advance the history; the decoded value is not needed here.
    spuDecodeNibble(nibble, bestShift, bestFilter, h);
    // Even samples take the low half of a byte and odd ones the high half; the mask turns -1 into
    // 0x0F.
    out[2 + i / 2] |= static_cast<uint8_t>((nibble & 0x0F) << ((i & 1) ? 4 : 0));
  }
}

}  // namespace

std::vector<uint8_t> encodeSpuSample(const int16_t* pcm, size_t count, int loopStartBlock) {
  // Rounds up: 28 samples make one block, 29 make two, and none still makes one silent block.
  const size_t blocks = std::max<size_t>(1, (count + kSpuBlockSamples - 1) / kSpuBlockSamples);
  if (loopStartBlock >= 0 && static_cast<size_t>(loopStartBlock) >= blocks) return {};
  if (pcm == nullptr && count > 0) return {};
  std::vector<uint8_t> out(blocks * kSpuBlockBytes);
  SpuHistory h;
  int16_t in[kSpuBlockSamples];
  for (size_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < kSpuBlockSamples; ++i) {
      const size_t k = b * kSpuBlockSamples + static_cast<size_t>(i);
      in[i] = k < count ? pcm[k] : 0;
    }
    encodeBlock(in, &out[b * kSpuBlockBytes], h);
  }
  uint8_t& lastFlags = out[(blocks - 1) * kSpuBlockBytes + 1];
  // The flags are OR-ed in because a one-block loop has its start and its end in the same byte.
  lastFlags |= kSpuBlockEnd;
  if (loopStartBlock >= 0) {
    out[static_cast<size_t>(loopStartBlock) * kSpuBlockBytes + 1] |= kSpuBlockLoopStart;
    lastFlags |= kSpuBlockRepeat;
  }
  return out;
}
