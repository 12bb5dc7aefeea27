// The staged span loop of the common textured contexts in one pass over
// vector registers: a 32-bit frame (CT32, CT24), a 32-bit depth buffer (Z32,
// Z24) or none, texels from the texture's decoded copy (nearest or
// bilinear), STQ or UV, any texture function, fog, blend and alpha test.
// Each run of a row goes through depth, texture coordinates, texels,
// texture function, fog, blend and the masked writes without arrays between
// them, in the widest instruction set the CPU has (chosen once per triangle,
// run_stages.h's choice); a narrow STQ triangle's texture coordinates and
// texels are worked out a block of rows at a time, ahead of its runs, its
// rows' pixels packed together in the lanes; a colour or depth that is
// one value over a triangle (alike at its three vertices) is set once, not
// stepped lane by lane. Every lane does the integer and IEEE operations the
// pixel-by-pixel path does, so every byte is the same.
#pragma once

#include <cstdint>

#include "platform/gs/draw/span/staged_rows.h"

namespace gs_detail {

// Whether vectorRows draws triangles of context c whose texture setup ts
// samples from the decoded copy: the frame and depth formats, and the bytes
// the frame and the depth buffer may take inside the scissor apart, so that
// no pixel's writes reach another's reads and a run may read, test and
// write its words at once (the rest is per triangle). Called on the drawing
// thread, with the context of the vertex queue (g_context).
bool vectorRowsFit(const GsDrawContext& c);

// Draws the rows of t as the staged loops would; ts must sample from the
// decoded copy (ts.sample is sampleCopyRun) and c fit vectorRowsFit. Returns
// the pixels that pass.
uint32_t vectorRows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts);

}  // namespace gs_detail
