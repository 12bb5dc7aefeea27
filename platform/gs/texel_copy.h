// Decoded copies of textures: each texel as the sampler gives it (RGBA, red
// in the low byte), in rows of 2^TW texels, so that the span loops read a
// texel with one load instead of an address-table walk, an index and a
// palette look-up.
//
// A copy belongs to one texture (base block, buffer width, format, size) and
// to what its decoding reads besides: the palette (and CSA) of an indexed
// texture, TEXA for a 24- or 16-bit one. It stays right by versions: every
// 8 KB page of local memory counts its writes (transfers, palette-source
// writes, drawing into a frame or depth buffer), and a copy notes the pages'
// counts and the palette it was decoded from. When they change, only the
// texels that lie in pages written since are decoded again (all of them
// when a palette entry the texture uses changed).
//
// Copies are built on the drawing thread, which does not wait for the
// drawing workers to build one: while queued jobs still write the texture's
// bytes or fill its palette, or still read the copy it would rewrite (each
// copy notes the last of them, like the address tables; see
// draw_workers.h), the decoding is queued behind them as a job of its own,
// and the primitives queued after it read the copy it leaves. A texture that a copy cannot
// serve (larger than 256 x 256, a region mode that reaches past the
// texture's size, or bytes the context's own drawing may write) keeps the
// address-table sampler.
#pragma once

#include <cstdint>

struct GsDrawContext;
struct GsTexture;

struct GsTexelCopy {
  const uint32_t* texels;  // width x height, row by row
  uint32_t widthShift;     // TW
  // Drawing jobs up to the last one that reads this copy: written by the
  // caller for every triangle it queues, so on a cache line of its own, away
  // from the fields the drawing workers read.
  alignas(64) mutable uint64_t jobs;
};

// Bytes [lo, hi) of local memory are about to be written (or queued to be).
void gsPagesWritten(uint64_t lo, uint64_t hi);
// Every byte of local memory may have changed.
void gsPagesWrittenAll();

// A primitive is about to be drawn with context `c`, built `build`th (the
// same number while the context stands): the pages its frame and depth
// buffers may write count as written, when the context changed or a copy
// was made since its last note.
void gsTexelCopyNoteDraw(const GsDrawContext& c, uint64_t build);

// The copy of c's texture, brought up to date; null where the
// address-table sampler must draw it. `build` as for gsTexelCopyNoteDraw:
// while it stands, c's texture does.
const GsTexelCopy* gsTexelCopyFor(const GsDrawContext& c, uint64_t build);

// Queued jobs up to `jobs` read `copy`.
void gsTexelCopyMarkJobs(const GsTexelCopy* copy, uint64_t jobs);

// Decodes texture t's texels (t.width x t.height, row by row) into `out`,
// each as gsTexel reads it; with `pagesChanged` (indexed by 8 KB page of
// local memory) only the texels whose bytes lie in a marked page, the others
// left as they were. Returns the texels written. t.psm is one gsTexel reads.
uint64_t gsTexelCopyDecode(uint32_t* out, const GsTexture& t, const bool* pagesChanged);

// Forgets every copy and version (after the drawing queue is drained).
void gsTexelCopiesReset();

// Copies made and copies brought up to date since the last reset, and texels
// decoded: for tests and benchmarks.
struct GsTexelCopyStats {
  uint64_t made, updated, texels;
};
GsTexelCopyStats gsTexelCopyStats();
