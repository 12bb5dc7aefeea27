// The primitive VU1 program: what the console's primitive microcode does,
// for the 2D primitive system's packets.
//
// Input in VU1 data memory: the local-to-screen matrix L2S at quadwords 0-3
// (row by row, row-vector convention: p' = p L2S); at TOPS the header
// {2, 1, 0, 0}, {2n, 0, 0, 0}, a PACKED GIF tag (NLOOP n, PRE with PRIM,
// NREG 3: ST, RGBAQ, XYZ2), then n vertices of three quadwords: (x, y, z, w),
// (s, t, q, spare) as floats and (r, g, b, a) as integers.
//
// Per vertex (X, Y, Z, W) = (x, y, z, 1) L2S; the vertex is rewritten in
// place as ST = (s/W, t/W, q/W), RGBAQ = (r, g, b, a) and XYZ2 = (X/W, Y/W in
// 12.4 fixed point, clamped to 0..0xFFFF; Z/W clamped to 0..2^24 - 1), and
// the tag with its vertices is kicked to the GS. There is no clipping: a
// primitive with a vertex at W <= 0 is dropped whole. Triangles (a list of
// whole ones, a strip or a fan, PRIM given by the tag) whose vertices' box
// holds no pixel centre of the scissor (gsDrawBounds) are rewritten but not
// kicked: the GS would draw nothing of them.
#pragma once

#include "platform/vu/vu.h"

void vu1PrimitiveProgram(VuProgramCall& call);
