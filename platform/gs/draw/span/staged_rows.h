// The span loops: a set-up triangle's rows drawn through one loop chosen
// per context. The span kernel takes plain untextured contexts; the staged
// loops take the rest (texture coordinates, texels, texture function and
// fog, then tests, blend and writes, a run at a time), both writing the
// bytes the pixel-by-pixel pipeline writes.
#pragma once

#include <cstdint>

#include "platform/gs/draw/rasteriser_parts.h"
#include "platform/gs/draw/span/texel_runs.h"

namespace gs_detail {

// What a textured triangle adds to SpanSetup: UV stepped exactly (as depth
// is), or the STQ sums of the edge functions' steps, and fog.
struct TextureSetup {
  bool uv;
  Step32 u, v;
  // STQ: each row's sums come from its edge functions at the span's first pixel.
  Edge e[3];
  double s[3], t[3], q[3];
  double stepS, stepT, stepQ, inv;
  // Adds to s, t, q the STQ sums at pixel px of row py (at the pixel's
  // centre), as the pixel-by-pixel path forms them.
  void addStqAt(int64_t px, int64_t py, double& sSum, double& tSum, double& qSum) const {
    const int64_t cy = 16 * py + 8;
    for (int i = 0; i < 3; ++i) {
      const double w = static_cast<double>(e[i].at(px, cy));
      sSum += w * s[i];
      tSum += w * t[i];
      qSum += w * q[i];
    }
  }
  bool fogSteps;  // Gouraud and fogged: fog interpolated, else the flat vertex's
  Step32 fog;
  uint32_t flatFog;
  SampleRunFn sample;
  WrapRule wrapS, wrapT;
  // Blended, and the frame's pixels of a run may be read before its depth
  // writes (no depth buffer, or one apart from the frame): the run blends in
  // lanes ahead of its tests and writes.
  bool blendAhead;
};

// Where every span can go through one loop chosen for its context: no
// texture, fog, blending, destination alpha test or frame mask, and the depth
// test off, ALWAYS, GEQUAL or GREATER. Other contexts take the staged loops
// (stagedRowsFor), or pixel by pixel.
bool spanKernelFits(const GsDrawContext& c);

using KernelRowsFn = uint32_t (*)(const GsDrawContext&, const SpanSetup&);
KernelRowsFn kernelRowsFor(const GsDrawContext& c);

using StagedRowsFn = uint32_t (*)(const GsDrawContext&, const SpanSetup&, const TextureSetup&);
StagedRowsFn stagedRowsFor(const GsDrawContext& c);

}  // namespace gs_detail
