// The span loops' vector stages: whole runs of pixels (a block row, at most
// 16) at a time in the widest instruction set the CPU has, chosen at run
// time (Google Highway's dispatch: AVX-512, AVX2, SSE4, SSSE3, or portable
// code on any other machine).
//
// Each stage does, lane by lane, exactly the integer and IEEE double
// operations the pixel-by-pixel path does for one pixel, in the same order
// and without fused multiply-adds, so every variant writes the same bytes.
// The stages only compute, on the staged span loops' arrays and copies of a
// run's words: the loops own every byte of local memory they touch.
//
// Arrays passed in and out hold kGsRunLanes entries whatever the run's
// length: a stage may fill the entries past the run's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kGsRunLanes = 16;

// One row's STQ sums at the span's first pixel and their steps across, and
// the texture's size: pixel k of a run that starts `at` pixels into the span
// has S = (s + stepS (at + k)) inv, likewise T and Q, and texel coordinates
// in sixteenths floor(S / Q width 16), floor(T / Q height 16) (0 for a
// quotient outside +-2^30 or not a number).
struct GsStqRow {
  double s, t, q;
  double stepS, stepT, stepQ;
  double inv;
  double width, height;
};
void gsStqRun(const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n);

// ALPHA and COLCLAMP, fixed for a draw: A, B and D pick the source colour
// (0), the destination (1) or zero (2); C the source alpha (0), the
// destination alpha (1) or `fix`.
struct GsBlendRule {
  uint32_t a, b, c, d, fix;
  bool clamp;
  bool all;  // every pixel blends; else (PABE) only those whose alpha is at least 128
};

// The blend of a run's colours: r, g and b (0-255) with alpha `a` over the
// destination pixels `dest` (RGBA, red in the low byte), per channel
// ((X - Y) Z >> 7) + W clamped to 0-255 or cut to 8 bits; pixels that do
// not blend keep their colours.
void gsBlendRun(const GsBlendRule& rule, const uint32_t* dest, uint16_t* r, uint16_t* g, uint16_t* b, const uint16_t* a,
                uint32_t n);

// The tests and writes of a run of 32-bit frame pixels (CT32, CT24) over a
// 32-bit depth buffer (Z32, Z24) or none, fixed for a draw. The alpha test,
// when on, passes alpha a (0-255) inside [alphaLo, alphaHi], the other way
// round with alphaInvert all ones; a failing pixel keeps the masks' parts
// (alive: still tested and counted; depth, frame: still writes those;
// keep: frame bits it leaves).
struct GsWriteRule {
  uint32_t zmax;       // incoming depths are saturated here; stored bits above are not compared
  uint32_t zkeep;      // stored depth bits a write keeps (Z24's top byte)
  bool depth;          // a depth buffer is tested or written
  bool always;         // the depth test passes whatever is stored
  bool ge;             // GEQUAL (else GREATER)
  bool zwrite;         // passing pixels write their depths
  uint32_t frameKeep;  // frame bits never written (FBMSK; CT24's alpha)
  uint32_t fba;        // 0x80: alpha's top bit set as written
  bool destTest;       // the destination alpha test: the stored top bit must be destMode
  uint32_t destMode;
  bool alphaTest;
  int32_t alphaLo, alphaHi;
  uint32_t alphaInvert, alphaAlive, alphaDepth, alphaFrame, alphaKeep;
};

// Pixel k of n: the colour r g b a (0-255), incoming depth zv, the stored
// frame word frame[k] and depth word depth[k] (the caller's copies of the
// run, apart from each other) tested and written in place as the
// pixel-by-pixel path does. Returns the pixels that pass (and count).
uint32_t gsWriteRun32(const GsWriteRule& rule, const uint16_t* r, const uint16_t* g, const uint16_t* b,
                      const uint16_t* a, const uint32_t* zv, uint32_t* frame, uint32_t* depth, uint32_t n);

// The texture function and fog, fixed for a draw.
struct GsShadeRule {
  bool textured;
  uint32_t tfx;  // MODULATE, DECAL, HIGHLIGHT, HIGHLIGHT2
  bool tcc;      // the texel's alpha takes part
  bool fogged;
  uint32_t fogR, fogG, fogB;
};

// A run's colours r g b a in place: textured, texel k (RGBA, red in the low
// byte) through the texture function with the vertex colour; fogged, then
// (F C + (255 - F) FOGCOL) >> 8 per channel with F = fog[k].
void gsShadeRun(const GsShadeRule& rule, const uint32_t* texel, const uint16_t* fog, uint16_t* r, uint16_t* g,
                uint16_t* b, uint16_t* a, uint32_t n);

// One axis's wrap of a texel coordinate c, fixed for a draw:
// (c < lo ? lo : (c > hi ? hi : c)) & andMask | orBits covers repeat,
// clamp, region clamp and region repeat.
struct GsWrapLanes {
  int32_t lo, hi, andMask, orBits;
};

// Texels of n pixels at (u16[k], v16[k]) in sixteenths of a texel from a
// decoded copy (RGBA, `1 << widthShift` texels a row), whose wraps keep
// every coordinate inside it: nearest, or bilinear from the four texels
// around (u - 8, v - 8) weighed by the fractions in sixteenths, each
// channel (sum of texel x weight) >> 8 as gsBlend4 gives it.
void gsSampleCopyRun(const uint32_t* texels, uint32_t widthShift, bool bilinear, const GsWrapLanes& wrapS,
                     const GsWrapLanes& wrapT, const int32_t* u16, const int32_t* v16, uint32_t* out, uint32_t n);

// The instruction sets this build has code for and the CPU runs, best first,
// and a way to pin one (for the tests that compare every variant; "" goes
// back to the best).
std::vector<std::string> gsSpanVectorTargets();
bool gsSpanVectorUse(const std::string& target);
// The instruction set the stages now run.
std::string gsSpanVectorTarget();
