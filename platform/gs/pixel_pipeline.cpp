#include "platform/gs/pixel_pipeline.h"

#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/registers.h"
#include "platform/gs/swizzle_pool.h"

namespace {

// The drawing context's address tables. A picture draws into a dozen or so
// buffers (the screen, textures drawn each picture, their depths): a table
// dropped while queued jobs still use it would hold the caller until they
// are drawn.
GsSwizzlePool<16> g_frameTables;
GsSwizzlePool<16> g_depthTables;
GsSwizzlePool<128> g_textureTables;

const GsSwizzle& textureTableOf(uint32_t base, uint32_t width, uint32_t psm) {
  return g_textureTables.of(base, width, psm);
}

// FBMSK over a 16-bit pixel: the top five bits of each 8-bit channel and the alpha bit.
uint32_t frameMask16(uint32_t m) {
  return ((m >> 3) & 0x1F) | ((m >> 11) & 0x1F) << 5 | ((m >> 19) & 0x1F) << 10 | ((m >> 31) & 1) << 15;
}

bool setupFrame(GsDrawContext& c, uint64_t frame) {
  // FRAME: FBP 0-8 (pages), FBW 16-21, PSM 24-29, FBMSK 32-63.
  const uint32_t psm = gsBits(frame, 24, 6);
  const uint32_t mask = gsBits(frame, 32, 32);
  uint32_t layout;
  switch (psm) {
    case PSMCT32:
    case PSMZ32:
      c.frameBits = 32;
      c.frameKeep = mask;
      c.frameAlphaBits = 0xFF000000u;
      layout = PSMCT32;
      break;
    case PSMCT24:
    case PSMZ24:
      c.frameBits = 24;
      c.frameKeep = mask | 0xFF000000u;
      c.frameAlphaBits = 0;
      layout = PSMCT24;
      break;
    case PSMCT16:
    case PSMZ16:
      c.frameBits = 16;
      c.frameKeep = frameMask16(mask);
      c.frameAlphaBits = 0x8000;
      layout = PSMCT16;
      break;
    default:
      gsFault(kGsFaultUnsupported, 1, "frame format 0x%02X is not modelled; primitive dropped", psm);
      return false;
  }
  c.frameBase = gsBits(frame, 0, 9) * 32;
  c.frame = &g_frameTables.of(c.frameBase, gsBits(frame, 16, 6), layout);
  return true;
}

bool setupDepth(GsDrawContext& c, uint64_t zbuf, uint32_t frameWidth) {
  // ZBUF: ZBP 0-8 (pages), PSM 24-27 (low bits of 0x30-0x32), ZMSK 32. The depth
  // buffer has the frame buffer's width.
  const uint32_t psm = 0x30 | gsBits(zbuf, 24, 4);
  uint32_t layout;
  switch (psm) {
    case PSMZ32:
      c.depthBits = 32;
      c.depthMax = 0xFFFFFFFFu;
      layout = PSMCT32;
      break;
    case PSMZ24:
      c.depthBits = 24;
      c.depthMax = 0xFFFFFFu;
      layout = PSMCT24;
      break;
    case PSMZ16:
      c.depthBits = 16;
      c.depthMax = 0xFFFFu;
      layout = PSMCT16;
      break;
    default:
      // The depth buffer is untouched when neither tested nor written.
      if (!c.depthTest && !c.depthWrite) {
        c.depth = nullptr;
        return true;
      }
      gsFault(kGsFaultUnsupported, 1, "depth format 0x%02X is not modelled; primitive dropped", psm);
      return false;
  }
  c.depth = &g_depthTables.of(gsBits(zbuf, 0, 9) * 32, frameWidth, layout);
  return true;
}

}  // namespace

bool gsBuildDrawContext(GsDrawContext& c, uint32_t prim) {
  const GsRegisterFile& r = gsRegs();
  const uint32_t k = gsBits(prim, 9, 1);
  c.prim = prim;
  c.context = k;
  c.gouraud = gsBits(prim, 3, 1) != 0;
  c.textured = gsBits(prim, 4, 1) != 0;
  c.fogged = gsBits(prim, 5, 1) != 0;
  c.blended = gsBits(prim, 6, 1) != 0;
  c.uvCoords = gsBits(prim, 8, 1) != 0;

  const uint64_t offset = r.reg[GS_XYOFFSET_1 + k];
  c.offsetX = static_cast<int32_t>(gsBits(offset, 0, 16));
  c.offsetY = static_cast<int32_t>(gsBits(offset, 32, 16));
  const uint64_t scissor = r.reg[GS_SCISSOR_1 + k];
  c.scissorX0 = static_cast<int32_t>(gsBits(scissor, 0, 11));
  c.scissorX1 = static_cast<int32_t>(gsBits(scissor, 16, 11));
  c.scissorY0 = static_cast<int32_t>(gsBits(scissor, 32, 11));
  c.scissorY1 = static_cast<int32_t>(gsBits(scissor, 48, 11));

  const uint64_t fogcol = r.reg[GS_FOGCOL];
  c.fogR = gsBits(fogcol, 0, 8);
  c.fogG = gsBits(fogcol, 8, 8);
  c.fogB = gsBits(fogcol, 16, 8);

  // TEST: ATE 0, ATST 1-3, AREF 4-11, AFAIL 12-13, DATE 14, DATM 15, ZTE 16, ZTST 17-18.
  const uint64_t test = r.reg[GS_TEST_1 + k];
  c.alphaTest = gsBits(test, 0, 1) != 0;
  c.alphaFunc = gsBits(test, 1, 3);
  c.alphaRef = gsBits(test, 4, 8);
  c.alphaFail = gsBits(test, 12, 2);
  c.destAlphaTest = gsBits(test, 14, 1) != 0;
  c.destAlphaMode = gsBits(test, 15, 1);
  c.depthTest = gsBits(test, 16, 1) != 0;
  c.depthFunc = gsBits(test, 17, 2);

  // ALPHA: A 0-1, B 2-3, C 4-5, D 6-7, FIX 32-39 (value 3 of A, B, D reads as zero).
  const uint64_t alpha = r.reg[GS_ALPHA_1 + k];
  c.blendA = gsBits(alpha, 0, 2);
  c.blendB = gsBits(alpha, 2, 2);
  c.blendC = gsBits(alpha, 4, 2);
  c.blendD = gsBits(alpha, 6, 2);
  c.blendFix = gsBits(alpha, 32, 8);
  c.pabe = gsBits(r.reg[GS_PABE], 0, 1) != 0;
  c.colourClamp = gsBits(r.reg[GS_COLCLAMP], 0, 1) != 0;
  c.fba = gsBits(r.reg[GS_FBA_1 + k], 0, 1) != 0;

  const uint64_t frame = r.reg[GS_FRAME_1 + k];
  const uint64_t zbuf = r.reg[GS_ZBUF_1 + k];
  c.depthWrite = gsBits(zbuf, 32, 1) == 0;
  if (!setupFrame(c, frame)) return false;
  if (!setupDepth(c, zbuf, gsBits(frame, 16, 6))) return false;
  // A test that every pixel passes, with the depth masked, leaves the depth
  // buffer unread and unwritten: drawn as without one, so that the loops do
  // not touch its bytes (they may be another buffer's, drawn meanwhile).
  if (c.depthTest && c.depthFunc == 1 && !c.depthWrite) c.depthTest = false;

  c.plain = !c.alphaTest && !(c.destAlphaTest && c.frameBits != 24) && !c.fogged && !c.blended &&
            c.frameKeep == (c.frameBits == 24 ? 0xFF000000u : 0) && (!c.depthTest || c.depthFunc == 1);

  c.tex0 = r.reg[GS_TEX0_1 + k];
  if (c.textured &&
      !gsTextureSetup(c.texture, textureTableOf, c.tex0, r.reg[GS_TEX1_1 + k], r.reg[GS_CLAMP_1 + k], r.reg[GS_TEXA])) {
    gsFault(kGsFaultUnsupported, 1, "texture format 0x%02X is not modelled; primitive dropped", gsBits(c.tex0, 20, 6));
    return false;
  }
  return true;
}

namespace {

// 16-bit words of a run through a host pointer; the type may alias the byte arena.
using GsHalf = uint16_t __attribute__((may_alias));

// Pixels x0..x1 of row y of a 32- or 16-bit buffer, one block row at a time:
// a block row's pixels lie side by side, so each run needs one table look-up.
template <typename Word, typename Op>
GS_HOT void forRuns(const GsSwizzle& t, uint32_t y, uint32_t x0, uint32_t x1, Op op) {
  constexpr uint32_t kRun = sizeof(Word) == 4 ? 8 : 16;  // block width of CT32/CT24 and CT16
  const uint32_t row = t.row[y & (kGsCoordLimit - 1)];
  for (uint32_t x = x0; x <= x1;) {
    uint32_t n = kRun - (x & (kRun - 1));
    if (n > x1 - x + 1) n = x1 - x + 1;
    Word* p = reinterpret_cast<Word*>(gsMem() + ((row + t.col[x & (kGsCoordLimit - 1)]) & t.mask));
    for (uint32_t k = 0; k < n; ++k) p[k] = op(p[k]);
    x += n;
  }
}

void writeDepthSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t z) {
  if (!c.depthWrite) return;
  const GsSwizzle& d = *c.depth;
  const uint32_t zv = z > c.depthMax ? c.depthMax : z;
  using Word = uint32_t __attribute__((may_alias));
  switch (c.depthBits) {
    case 32:
      forRuns<Word>(d, y, x0, x1, [zv](uint32_t) { return zv; });
      break;
    case 24:
      forRuns<Word>(d, y, x0, x1, [zv](uint32_t old) { return (old & 0xFF000000u) | zv; });
      break;
    default:
      forRuns<GsHalf>(d, y, x0, x1, [zv](uint16_t) { return static_cast<uint16_t>(zv); });
      break;
  }
}

}  // namespace

namespace {

// Unit address of the first pixel of a block row: the eight pixels of a
// 32-bit block row lie four bytes apart inside one block, so a span is
// handled in runs that need one table look-up per buffer each.
GS_HOT uint32_t rowStart(const GsSwizzle& t, uint32_t rowUnits, uint32_t x) {
  return (rowUnits + t.col[x & (kGsCoordLimit - 1)]) & t.mask;
}
GS_HOT uint32_t runLeft(uint32_t x) { return 8 - (x & 7); }
GS_HOT uint32_t minOf(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Two texels weighted (16 - f, f), per channel, rounded down: the four-texel
// blend with the other fraction zero (its weights are 16 times these).
GS_HOT uint32_t blend2(uint32_t c0, uint32_t c1, uint32_t f) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  const uint32_t rb = ((c0 & kLanes) * (16 - f) + (c1 & kLanes) * f) >> 4;
  const uint32_t ga = ((c0 >> 8 & kLanes) * (16 - f) + (c1 >> 8 & kLanes) * f) >> 4;
  return (rb & kLanes) | (ga & kLanes) << 8;
}

}  // namespace

// Words of one run through host pointers, so that the loops vectorise; the
// type may alias the byte arena.
using GsWord = uint32_t __attribute__((may_alias));
GS_HOT GsWord* words(uint32_t unit) { return reinterpret_cast<GsWord*>(gsMem() + unit); }
// Whether two block rows (eight words) share no word.
GS_HOT bool apart(const GsWord* a, const GsWord* b) { return a + 8 <= b || b + 8 <= a; }

uint32_t gsCopySpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v, uint32_t z) {
  if (x0 > x1) return 0;
  const GsSwizzle &f = *c.frame, &t = *c.texture.table;
  const uint32_t outRow = f.row[y & (kGsCoordLimit - 1)], inRow = t.row[v & (kGsCoordLimit - 1)];
  for (uint32_t x = x0, u = u0; x <= x1;) {
    const uint32_t n = minOf(minOf(runLeft(x), runLeft(u)), x1 - x + 1);
    GsWord* out = words(rowStart(f, outRow, x));
    const GsWord* in = words(rowStart(t, inRow, u));
    if (n == 8 && apart(out, in)) {
      std::memcpy(out, in, 32);
    } else {  // a frame copied from itself keeps the pixel-by-pixel order
      for (uint32_t k = 0; k < n; ++k) out[k] = in[k];
    }
    x += n;
    u += n;
  }
  writeDepthSpan(c, y, x0, x1, z);
  if (g_gsWriterMapOn) gsWriterMapNoteSpan(c, y, x0, x1);
  return x1 - x0 + 1;
}

// n pixels of two-texel blends. A whole block row goes byte by byte through
// copies, which the compiler turns into 16-bit vector arithmetic: every
// channel's weighted sum stays below 4096.

// A frame drawn from itself keeps the pixel-by-pixel order of reads and writes.
GS_HOT void blendRun(GsWord* out, const GsWord* p0, const GsWord* p1, uint32_t f, uint32_t n) {
  if (f == 8) {  // halfway: each channel is floor((a + b) / 2), the carry-free byte average
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t a = p0[k], b = p1[k];
      out[k] = (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
    }
    return;
  }
  if (n != 8 || !apart(out, p0) || !apart(out, p1)) {
    for (uint32_t k = 0; k < n; ++k) out[k] = blend2(p0[k], p1[k], f);
    return;
  }
  uint8_t a[32], b[32], o[32];
  std::memcpy(a, p0, sizeof a);
  std::memcpy(b, p1, sizeof b);
  const uint16_t w0 = static_cast<uint16_t>(16 - f), w1 = static_cast<uint16_t>(f);
  for (uint32_t i = 0; i < 32; ++i) o[i] = static_cast<uint8_t>((a[i] * w0 + b[i] * w1) >> 4);
  std::memcpy(out, o, sizeof o);
}

uint32_t gsFilterSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v,
                      uint32_t fu, uint32_t fv, uint32_t z) {
  if (x0 > x1) return 0;
  const GsSwizzle &f = *c.frame, &t = *c.texture.table;
  const uint32_t du = fu != 0 ? 1 : 0, dv = fv != 0 ? 1 : 0;
  const uint32_t outRow = f.row[y & (kGsCoordLimit - 1)];
  const uint32_t topRow = t.row[v & (kGsCoordLimit - 1)], bottomRow = t.row[(v + dv) & (kGsCoordLimit - 1)];
  for (uint32_t x = x0, u = u0; x <= x1;) {
    const uint32_t n = minOf(minOf(runLeft(x), runLeft(u)), minOf(runLeft(u + du), x1 - x + 1));
    GsWord* out = words(rowStart(f, outRow, x));
    const GsWord* top = words(rowStart(t, topRow, u));
    if (fu == 0) {  // one column: rows v and v + 1 only
      blendRun(out, top, words(rowStart(t, bottomRow, u)), fv, n);
    } else if (fv == 0) {  // one row: columns u and u + 1 only
      blendRun(out, top, words(rowStart(t, topRow, u + du)), fu, n);
    } else {
      const GsWord* bottom = words(rowStart(t, bottomRow, u));
      const GsWord* topRight = words(rowStart(t, topRow, u + du));
      const GsWord* bottomRight = words(rowStart(t, bottomRow, u + du));
      for (uint32_t k = 0; k < n; ++k) out[k] = gsBlend4(top[k], topRight[k], bottom[k], bottomRight[k], fu, fv);
    }
    x += n;
    u += n;
  }
  writeDepthSpan(c, y, x0, x1, z);
  if (g_gsWriterMapOn) gsWriterMapNoteSpan(c, y, x0, x1);
  return x1 - x0 + 1;
}

uint32_t gsFillSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t rgba, uint32_t z) {
  if (x0 > x1) return 0;
  if (c.fba) rgba |= 0x80000000u;
  const GsSwizzle& f = *c.frame;
  switch (c.frameBits) {
    case 32:
      forRuns<GsWord>(f, y, x0, x1, [rgba](uint32_t) { return rgba; });
      break;
    case 24:
      forRuns<GsWord>(f, y, x0, x1, [rgba](uint32_t old) { return (old & 0xFF000000u) | (rgba & 0xFFFFFF); });
      break;
    default: {
      const uint16_t v = static_cast<uint16_t>((rgba & 0xF8) >> 3 | (rgba & 0xF800) >> 6 | (rgba & 0xF80000) >> 9 |
                                               (rgba >> 31) << 15);
      forRuns<GsHalf>(f, y, x0, x1, [v](uint16_t) { return v; });
      break;
    }
  }
  writeDepthSpan(c, y, x0, x1, z);
  if (g_gsWriterMapOn) gsWriterMapNoteSpan(c, y, x0, x1);
  return x1 - x0 + 1;
}

namespace {

// The bytes a buffer's pixels [0, x1] x [y0, y1] may touch, from the first
// page of row y0's page row to the end of the page holding (x1, y1) (columns
// past the buffer's width run on into the next page row), without wrapping
// the arena; false when they wrap.
struct UnitRange {
  uint32_t lo, hi;  // [lo, hi)
};
bool pageRowsOf(const GsSwizzle& t, uint32_t x1, uint32_t y0, uint32_t y1, UnitRange& out) {
  const GsFormat& f = *gsFormat(t.psm);
  const uint64_t ppr = (64 * uint64_t{t.width} + f.pageWidth - 1) / f.pageWidth;
  const uint64_t base = uint64_t{t.base % kGsBlockCount} * kGsBlockBytes;
  const uint64_t lo = base + uint64_t{y0 / f.pageHeight} * ppr * kGsPageBytes;
  const uint64_t hi = base + (uint64_t{y1 / f.pageHeight} * ppr + x1 / f.pageWidth + 1) * kGsPageBytes;
  if (hi > kGsMemoryBytes) return false;
  out = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
  return true;
}

// The rows of [x0, x1] x [y0, y1] around the blocks [xa, xb) x [ya, yb)
// (inside it, in pixels), as rows(from, to, left, right) for rows [from, to)
// and pixels left..right: the parts a rectangle drawn block by block leaves
// to its rows.
template <typename Rows>
void ringRows(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t xa, uint32_t xb, uint32_t ya, uint32_t yb,
              Rows rows) {
  rows(y0, ya, x0, x1);
  if (x0 < xa) rows(ya, yb, x0, xa - 1);
  if (xb <= x1) rows(ya, yb, xb, x1);
  rows(yb, y1 + 1, x0, x1);
}

// One whole block of a buffer: its 256 bytes lie together from the address
// of its top-left pixel.
template <typename Word, typename Op>
GS_HOT void fillBlock(uint32_t unit, Op op) {
  Word* p = reinterpret_cast<Word*>(gsMem() + unit);
  for (uint32_t k = 0; k < kGsBlockBytes / sizeof(Word); ++k) p[k] = op(p[k]);
}

// The whole blocks of rows [by0, by1) x columns [bx0, bx1) (in blocks) of a
// buffer with blocks bw x bh pixels.
template <typename Word, typename Op>
void fillBlocks(const GsSwizzle& t, uint32_t bw, uint32_t bh, uint32_t bx0, uint32_t bx1, uint32_t by0, uint32_t by1,
                Op op) {
  for (uint32_t by = by0; by < by1; ++by) {
    const uint32_t row = t.row[by * bh];
    for (uint32_t bx = bx0; bx < bx1; ++bx) fillBlock<Word>((row + t.col[bx * bw]) & t.mask, op);
  }
}

void fillFrameBlocks(const GsDrawContext& c, uint32_t bx0, uint32_t bx1, uint32_t by0, uint32_t by1, uint32_t rgba) {
  const GsSwizzle& f = *c.frame;
  switch (c.frameBits) {
    case 32:
      fillBlocks<GsWord>(f, 8, 8, bx0, bx1, by0, by1, [rgba](uint32_t) { return rgba; });
      break;
    case 24:
      fillBlocks<GsWord>(f, 8, 8, bx0, bx1, by0, by1,
                         [rgba](uint32_t old) { return (old & 0xFF000000u) | (rgba & 0xFFFFFF); });
      break;
    default: {
      const uint16_t v = static_cast<uint16_t>((rgba & 0xF8) >> 3 | (rgba & 0xF800) >> 6 | (rgba & 0xF80000) >> 9 |
                                               (rgba >> 31) << 15);
      fillBlocks<GsHalf>(f, 16, 8, bx0 / 2, bx1 / 2, by0, by1, [v](uint16_t) { return v; });
      break;
    }
  }
}

void fillDepthBlocks(const GsDrawContext& c, uint32_t bx0, uint32_t bx1, uint32_t by0, uint32_t by1, uint32_t z) {
  if (!c.depthWrite) return;
  const GsSwizzle& d = *c.depth;
  const uint32_t zv = z > c.depthMax ? c.depthMax : z;
  switch (c.depthBits) {
    case 32:
      fillBlocks<GsWord>(d, 8, 8, bx0, bx1, by0, by1, [zv](uint32_t) { return zv; });
      break;
    case 24:
      fillBlocks<GsWord>(d, 8, 8, bx0, bx1, by0, by1, [zv](uint32_t old) { return (old & 0xFF000000u) | zv; });
      break;
    default:
      fillBlocks<GsHalf>(d, 16, 8, bx0 / 2, bx1 / 2, by0, by1, [zv](uint16_t) { return static_cast<uint16_t>(zv); });
      break;
  }
}

}  // namespace

uint32_t gsFillRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgba,
                    uint32_t z) {
  if (x0 > x1 || y0 > y1) return 0;
  // Whole blocks in 16 x 8 pixel steps fit the blocks of every 32- and 16-bit
  // format. Row by row and block by block write the same bytes as long as the
  // frame and depth buffers keep apart (each pixel is then written once) and
  // nobody watches the spans.
  const uint32_t bx0 = (x0 + 15) / 16 * 2, bx1 = (x1 + 1) / 16 * 2;  // in 8-pixel columns
  const uint32_t by0 = (y0 + 7) / 8, by1 = (y1 + 1) / 8;
  bool blocks = bx0 < bx1 && by0 < by1 && !g_gsWriterMapOn;
  if (blocks && c.depthWrite) {
    UnitRange f, d;
    blocks =
        pageRowsOf(*c.frame, x1, y0, y1, f) && pageRowsOf(*c.depth, x1, y0, y1, d) && (f.hi <= d.lo || d.hi <= f.lo);
  }
  if (!blocks) {
    uint32_t written = 0;
    for (uint32_t y = y0; y <= y1; ++y) written += gsFillSpan(c, y, x0, x1, rgba, z);
    return written;
  }
  const uint32_t xa = bx0 * 8, xb = bx1 * 8, ya = by0 * 8, yb = by1 * 8;  // the blocks: [xa, xb) x [ya, yb)
  for (uint32_t y = y0; y < ya; ++y) gsFillSpan(c, y, x0, x1, rgba, z);
  for (uint32_t y = ya; y < yb; ++y) {
    if (x0 < xa) gsFillSpan(c, y, x0, xa - 1, rgba, z);
    if (xb <= x1) gsFillSpan(c, y, xb, x1, rgba, z);
  }
  for (uint32_t y = yb; y <= y1; ++y) gsFillSpan(c, y, x0, x1, rgba, z);
  fillFrameBlocks(c, bx0, bx1, by0, by1, c.fba ? rgba | 0x80000000u : rgba);
  fillDepthBlocks(c, bx0, bx1, by0, by1, z);
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}

uint32_t gsCopyRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t u0,
                    uint32_t v0, uint32_t z) {
  if (x0 > x1 || y0 > y1) return 0;
  // Frame blocks [bx0, bx1) x [by0, by1) (8 x 8 pixels) meet whole texture
  // blocks when the texture's corner lies on the same block phase; each is
  // then 256 bytes copied at once. Rows and blocks write the same bytes when
  // nothing is both read and written and nobody watches the spans.
  const uint32_t bx0 = (x0 + 7) / 8, bx1 = (x1 + 1) / 8, by0 = (y0 + 7) / 8, by1 = (y1 + 1) / 8;
  const bool inPhase = (u0 - x0) % 8 == 0 && (v0 - y0) % 8 == 0;
  bool blocks = inPhase && bx0 < bx1 && by0 < by1 && !c.depthWrite && !g_gsWriterMapOn;
  if (blocks) {
    UnitRange out, in;
    blocks = pageRowsOf(*c.frame, x1, y0, y1, out) &&
             pageRowsOf(*c.texture.table, u0 + (x1 - x0), v0, v0 + (y1 - y0), in) &&
             (out.hi <= in.lo || in.hi <= out.lo);
  }
  if (!blocks) {
    for (uint32_t y = y0; y <= y1; ++y) gsCopySpan(c, y, x0, x1, u0, v0 + (y - y0), z);
    return (x1 - x0 + 1) * (y1 - y0 + 1);
  }
  auto rows = [&](uint32_t from, uint32_t to, uint32_t left, uint32_t right) {  // rows [from, to), pixels left..right
    for (uint32_t y = from; y < to; ++y) gsCopySpan(c, y, left, right, u0 + (left - x0), v0 + (y - y0), z);
  };
  ringRows(x0, y0, x1, y1, bx0 * 8, bx1 * 8, by0 * 8, by1 * 8, rows);
  const GsSwizzle &f = *c.frame, &t = *c.texture.table;
  for (uint32_t by = by0; by < by1; ++by) {
    const uint32_t y = by * 8, outRow = f.row[y], inRow = t.row[(v0 + (y - y0)) & (kGsCoordLimit - 1)];
    for (uint32_t bx = bx0; bx < bx1; ++bx) {
      const uint32_t x = bx * 8, u = u0 + (x - x0);
      std::memcpy(words(rowStart(f, outRow, x)), words(rowStart(t, inRow, u)), kGsBlockBytes);
    }
  }
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}

namespace {

// One frame block from a texture block and the block below it, each row
// blending texture rows k and k + 1 with fraction f, into a local block
// first so that the arithmetic vectorises (the blocks keep apart).
void blendBlockRows(GsWord* out, const GsWord* in, const GsWord* below, uint32_t f) {
  constexpr uint32_t kWords = kGsBlockBytes / 4, kRow = 8, kUpper = kWords - kRow;
  uint32_t o[kWords];
  if (f == 8) {  // halfway: the carry-free byte average
    auto average = [](uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); };
    for (uint32_t k = 0; k < kUpper; ++k) o[k] = average(in[k], in[k + kRow]);
    for (uint32_t k = 0; k < kRow; ++k) o[kUpper + k] = average(in[kUpper + k], below[k]);
  } else {
    uint8_t x[kGsBlockBytes], y[kGsBlockBytes], z[kGsBlockBytes];
    std::memcpy(x, in, sizeof x);
    std::memcpy(y, in + kRow, kUpper * 4);
    std::memcpy(y + kUpper * 4, below, kRow * 4);
    const uint16_t w0 = static_cast<uint16_t>(16 - f), w1 = static_cast<uint16_t>(f);
    for (uint32_t i = 0; i < kGsBlockBytes; ++i) z[i] = static_cast<uint8_t>((x[i] * w0 + y[i] * w1) >> 4);
    std::memcpy(o, z, sizeof o);
  }
  std::memcpy(out, o, sizeof o);
}

}  // namespace

uint32_t gsFilterRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t u0,
                      uint32_t v0, uint32_t fu, uint32_t fv, uint32_t z) {
  if (x0 > x1 || y0 > y1) return 0;
  // With no fraction across, each frame block (8 x 8 pixels) blends texture
  // rows v and v + 1: when the texture's corner lies on the frame's block
  // phase, rows 0-6 of a frame block come from rows 0-7 of one texture block
  // (224 bytes against the same shifted one row) and row 7 from its last row
  // and the first row of the block below. Rows and blocks write the same
  // bytes when nothing is both read and written and nobody watches the spans.
  const uint32_t bx0 = (x0 + 7) / 8, bx1 = (x1 + 1) / 8, by0 = (y0 + 7) / 8, by1 = (y1 + 1) / 8;
  const bool inPhase = (u0 - x0) % 8 == 0 && (v0 - y0) % 8 == 0;
  bool blocks = fu == 0 && fv != 0 && inPhase && bx0 < bx1 && by0 < by1 && !c.depthWrite && !g_gsWriterMapOn;
  if (blocks) {
    UnitRange out, in;
    blocks = pageRowsOf(*c.frame, x1, y0, y1, out) &&
             pageRowsOf(*c.texture.table, u0 + (x1 - x0), v0, v0 + (y1 - y0) + 1, in) &&
             (out.hi <= in.lo || in.hi <= out.lo);
  }
  auto rows = [&](uint32_t from, uint32_t to, uint32_t left, uint32_t right) {  // rows [from, to), pixels left..right
    for (uint32_t y = from; y < to; ++y) gsFilterSpan(c, y, left, right, u0 + (left - x0), v0 + (y - y0), fu, fv, z);
  };
  if (!blocks) {
    rows(y0, y1 + 1, x0, x1);
    return (x1 - x0 + 1) * (y1 - y0 + 1);
  }
  ringRows(x0, y0, x1, y1, bx0 * 8, bx1 * 8, by0 * 8, by1 * 8, rows);
  const GsSwizzle &f = *c.frame, &t = *c.texture.table;
  for (uint32_t by = by0; by < by1; ++by) {
    const uint32_t y = by * 8, v = v0 + (y - y0);
    const uint32_t outRow = f.row[y], inRow = t.row[v & (kGsCoordLimit - 1)],
                   belowRow = t.row[(v + 8) & (kGsCoordLimit - 1)];
    for (uint32_t bx = bx0; bx < bx1; ++bx) {
      const uint32_t x = bx * 8, u = u0 + (x - x0);
      blendBlockRows(words(rowStart(f, outRow, x)), words(rowStart(t, inRow, u)), words(rowStart(t, belowRow, u)), fv);
    }
  }
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}
