// The span kernel's common contexts in vector registers: untextured
// triangles, flat or Gouraud, over a 32-bit frame (CT32, CT24) and a 32-bit
// depth buffer (Z32, Z24) or none, with or without the alpha test. Each
// run of a row takes its colours, depths, tests and masked writes a block
// row at a time in the widest instruction set the CPU has (run_stages.h's
// choice), every lane doing the integer operations the span kernel does for
// its pixel, so every byte is the same.
#pragma once

#include <cstdint>

#include "platform/gs/draw/span/staged_rows.h"

namespace gs_detail {

// Whether kernelVectorRows draws the triangles of context c, which fits
// spanKernelFits: a 32-bit frame, and a 32-bit depth buffer or none. A run
// reads and writes its depth words before it reads its frame words, so a
// depth buffer on the frame's own words gives what the span kernel gives
// pixel by pixel: in a run, a pixel's depth word is no other pixel's frame
// word (a block row's words lie in the same order in every 32-bit format).
bool kernelVectorFits(const GsDrawContext& c);

// Whether every channel of a Gouraud triangle stays where it starts (its
// vertices' colours alike): no step across or down.
inline bool colourIsConstant(const Step32x4& c) {
  const Step32x4::U steps =
      c.dqx | c.dqy | reinterpret_cast<const Step32x4::U&>(c.drx) | reinterpret_cast<const Step32x4::U&>(c.dry);
  return (steps[0] | steps[1] | steps[2] | steps[3]) == 0;
}

// Draws the rows of t as the span kernel would, for c fitting
// kernelVectorFits. Returns the pixels that pass.
uint32_t kernelVectorRows(const GsDrawContext& c, const SpanSetup& t);

}  // namespace gs_detail
