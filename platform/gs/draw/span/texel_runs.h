// Texel sampling a run at a time for the staged span loops: the wrap of
// each axis as one rule, and the filtered texels of up to a block row of
// pixels, from the address tables (one loop per texel format and filter)
// or from the texture's decoded copy (texel_copy.h). Gives the texels
// gsSample gives pixel by pixel.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/gs/local_memory.h"
#include "platform/gs/pixel_pipeline.h"
#include "platform/gs/draw/span/run_stages.h"

namespace gs_detail {

// One axis's wrap as c < lo ? lo : (c > hi ? hi : c), then & andMask | orBits:
// repeat, clamp, region clamp and region repeat all take this form.
struct WrapRule {
  int32_t lo, hi, andMask, orBits;

  static WrapRule of(uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
    switch (mode) {
      case 0:
        return {INT32_MIN, INT32_MAX, size - 1, 0};
      case 1:
        return {0, size - 1, -1, 0};
      case 2:
        return {lo, hi, -1, 0};
      default:
        return {INT32_MIN, INT32_MAX, lo, hi};
    }
  }
  GS_HOT int32_t operator()(int32_t c) const { return ((c < lo ? lo : (c > hi ? hi : c)) & andMask) | orBits; }
};

// The most pixels one run holds (a block row of a 16-bit buffer).
constexpr uint32_t kMaxRun = 16;
static_assert(kMaxRun == kGsRunLanes);

using SampleRunFn = void (*)(const GsTexture&, const WrapRule&, const WrapRule&, const int32_t*, const int32_t*,
                             uint32_t*, uint32_t);


template <bool Bilinear>
SampleRunFn sampleRunOf(uint32_t psm);
template <bool Bilinear>
void sampleCopyRun(const GsTexture& texture, const WrapRule& wrapS, const WrapRule& wrapT, const int32_t* u16,
                   const int32_t* v16, uint32_t* out, uint32_t n);

}  // namespace gs_detail
