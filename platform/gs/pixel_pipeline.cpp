#include "platform/gs/pixel_pipeline.h"

#include "platform/gs/diagnostics.h"
#include "platform/gs/registers.h"

namespace {

// Address tables per drawing context, kept while the buffers stay the same.
GsSwizzle g_frameTables[2];
GsSwizzle g_depthTables[2];
GsSwizzle g_textureTables[2];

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
  GsSwizzle& table = g_frameTables[c.context];
  gsSwizzleFor(table, gsBits(frame, 0, 9) * 32, gsBits(frame, 16, 6), layout);
  c.frame = &table;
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
  GsSwizzle& table = g_depthTables[c.context];
  gsSwizzleFor(table, gsBits(zbuf, 0, 9) * 32, frameWidth, layout);
  c.depth = &table;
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

  c.plain = !c.alphaTest && !(c.destAlphaTest && c.frameBits != 24) && !c.fogged && !c.blended &&
            c.frameKeep == (c.frameBits == 24 ? 0xFF000000u : 0) && (!c.depthTest || c.depthFunc == 1);

  c.tex0 = r.reg[GS_TEX0_1 + k];
  if (c.textured && !gsTextureSetup(c.texture, g_textureTables[k], c.tex0, r.reg[GS_TEX1_1 + k], r.reg[GS_CLAMP_1 + k],
                                    r.reg[GS_TEXA])) {
    gsFault(kGsFaultUnsupported, 1, "texture format 0x%02X is not modelled; primitive dropped", gsBits(c.tex0, 20, 6));
    return false;
  }
  return true;
}

namespace {

void writeDepthSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t z) {
  if (!c.depthWrite) return;
  const GsSwizzle& d = *c.depth;
  const uint32_t zrow = d.row[y & (kGsCoordLimit - 1)];
  const uint32_t zv = z > c.depthMax ? c.depthMax : z;
  switch (c.depthBits) {
    case 32:
      for (uint32_t x = x0; x <= x1; ++x) gsStore32((zrow + d.col[x]) & d.mask, zv);
      break;
    case 24:
      for (uint32_t x = x0; x <= x1; ++x) {
        const uint32_t a = (zrow + d.col[x]) & d.mask;
        gsStore32(a, (gsLoad32(a) & 0xFF000000u) | zv);
      }
      break;
    default:
      for (uint32_t x = x0; x <= x1; ++x) gsStore16((zrow + d.col[x]) & d.mask, zv);
      break;
  }
}

}  // namespace

// Pixel addresses along a row of a 32-bit buffer: eight pixels of a block
// row lie four bytes apart, so the table is read once per block.
struct RowWalker {
  const GsSwizzle& table;
  uint32_t row;
  uint32_t x;
  uint32_t addr;

  RowWalker(const GsSwizzle& t, uint32_t y, uint32_t x0) : table(t), row(t.row[y & (kGsCoordLimit - 1)]), x(x0) {
    addr = (row + table.col[x & (kGsCoordLimit - 1)]) & table.mask;
  }
  GS_HOT void next() {
    ++x;
    addr = (x & 7) != 0 ? addr + 4 : (row + table.col[x & (kGsCoordLimit - 1)]) & table.mask;
  }
};

uint32_t gsCopySpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v, uint32_t z) {
  if (x0 > x1) return 0;
  RowWalker out(*c.frame, y, x0), in(*c.texture.table, v, u0);
  for (uint32_t x = x0; x <= x1; ++x, out.next(), in.next()) gsStore32(out.addr, gsLoad32(in.addr));
  writeDepthSpan(c, y, x0, x1, z);
  return x1 - x0 + 1;
}

uint32_t gsFilterSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v,
                      uint32_t fu, uint32_t fv, uint32_t z) {
  if (x0 > x1) return 0;
  const GsSwizzle& t = *c.texture.table;
  const uint32_t du = fu != 0 ? 1 : 0, dv = fv != 0 ? 1 : 0;
  RowWalker out(*c.frame, y, x0);
  RowWalker top(t, v, u0), bottom(t, v + dv, u0), topRight(t, v, u0 + du), bottomRight(t, v + dv, u0 + du);
  for (uint32_t x = x0; x <= x1; ++x) {
    gsStore32(out.addr, gsBlend4(gsLoad32(top.addr), gsLoad32(topRight.addr), gsLoad32(bottom.addr),
                                 gsLoad32(bottomRight.addr), fu, fv));
    out.next();
    top.next();
    bottom.next();
    topRight.next();
    bottomRight.next();
  }
  writeDepthSpan(c, y, x0, x1, z);
  return x1 - x0 + 1;
}

uint32_t gsFillSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t rgba, uint32_t z) {
  if (x0 > x1) return 0;
  if (c.fba) rgba |= 0x80000000u;
  const GsSwizzle& f = *c.frame;
  const uint32_t row = f.row[y & (kGsCoordLimit - 1)];
  switch (c.frameBits) {
    case 32:
      for (uint32_t x = x0; x <= x1; ++x) gsStore32((row + f.col[x]) & f.mask, rgba);
      break;
    case 24:
      for (uint32_t x = x0; x <= x1; ++x) {
        const uint32_t a = (row + f.col[x]) & f.mask;
        gsStore32(a, (gsLoad32(a) & 0xFF000000u) | (rgba & 0xFFFFFF));
      }
      break;
    default: {
      const uint32_t v = (rgba & 0xF8) >> 3 | (rgba & 0xF800) >> 6 | (rgba & 0xF80000) >> 9 | (rgba >> 31) << 15;
      for (uint32_t x = x0; x <= x1; ++x) gsStore16((row + f.col[x]) & f.mask, v);
      break;
    }
  }
  writeDepthSpan(c, y, x0, x1, z);
  return x1 - x0 + 1;
}
