// Helpers for the GS tests: register values from named fields, GIF packets
// built by hand, and small drawing set-ups. Every helper drives the GS
// through its public door (GIF packets and register writes), as the layers
// above will.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gs/capture.h"
#include "platform/gs/gs.h"

namespace gstest {

// ---- Register values -------------------------------------------------------

inline uint64_t frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t fbmsk = 0) {
  return fbp | uint64_t{fbw} << 16 | uint64_t{psm} << 24 | uint64_t{fbmsk} << 32;
}
inline uint64_t zbuf(uint32_t zbp, uint32_t psm, bool zmsk) {
  return zbp | uint64_t{psm & 0xF} << 24 | uint64_t{zmsk ? 1u : 0u} << 32;
}
inline uint64_t xyoffset(uint32_t ofx, uint32_t ofy) { return ofx | uint64_t{ofy} << 32; }
inline uint64_t scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  return x0 | uint64_t{x1} << 16 | uint64_t{y0} << 32 | uint64_t{y1} << 48;
}
struct PixelTests {
  uint32_t ate = 0, atst = 0, aref = 0, afail = 0, date = 0, datm = 0, zte = 0, ztst = 0;
};
inline uint64_t testReg(const PixelTests& t) {
  return t.ate | t.atst << 1 | t.aref << 4 | t.afail << 12 | t.date << 14 | t.datm << 15 | t.zte << 16 | t.ztst << 17;
}
inline uint64_t alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
  return a | b << 2 | c << 4 | d << 6 | uint64_t{fix} << 32;
}
struct Tex0 {
  uint32_t tbp = 0, tbw = 1, psm = PSMCT32, tw = 4, th = 4, tcc = 1, tfx = 1, cbp = 0, cpsm = 0, csm = 0, csa = 0,
           cld = 0;
};
inline uint64_t tex0(const Tex0& t) {
  return t.tbp | uint64_t{t.tbw} << 14 | uint64_t{t.psm} << 20 | uint64_t{t.tw} << 26 | uint64_t{t.th} << 30 |
         uint64_t{t.tcc} << 34 | uint64_t{t.tfx} << 35 | uint64_t{t.cbp} << 37 | uint64_t{t.cpsm} << 51 |
         uint64_t{t.csm} << 55 | uint64_t{t.csa} << 56 | uint64_t{t.cld} << 61;
}
inline uint64_t tex1(bool bilinear) { return bilinear ? 0x60 : 0; }
inline uint64_t clampReg(uint32_t wms, uint32_t wmt, uint32_t minu = 0, uint32_t maxu = 0, uint32_t minv = 0,
                         uint32_t maxv = 0) {
  return wms | wmt << 2 | uint64_t{minu} << 4 | uint64_t{maxu} << 14 | uint64_t{minv} << 24 | uint64_t{maxv} << 34;
}
inline uint64_t texa(uint32_t ta0, bool aem, uint32_t ta1) {
  return ta0 | uint64_t{aem ? 1u : 0u} << 15 | uint64_t{ta1} << 32;
}

// PRIM: type in bits 0-2, then IIP, TME, FGE, ABE, AA1, FST, CTXT.
constexpr uint32_t kPoint = 0, kLine = 1, kLineStrip = 2, kTri = 3, kStrip = 4, kFan = 5, kSprite = 6;
constexpr uint32_t kIip = 1 << 3, kTme = 1 << 4, kFge = 1 << 5, kAbe = 1 << 6, kFst = 1 << 8, kCtxt2 = 1 << 9;

inline uint64_t rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f) {
  uint32_t qb;
  std::memcpy(&qb, &q, 4);
  return r | g << 8 | b << 16 | uint64_t{a} << 24 | uint64_t{qb} << 32;
}
inline uint64_t st(float s, float t) {
  uint32_t sb, tb;
  std::memcpy(&sb, &s, 4);
  std::memcpy(&tb, &t, 4);
  return sb | uint64_t{tb} << 32;
}
inline uint64_t uv(uint32_t u16, uint32_t v16) { return u16 | uint64_t{v16} << 16; }
// XYZ2 from 12.4 coordinates.
inline uint64_t xyz(uint32_t x16, uint32_t y16, uint32_t z) { return x16 | uint64_t{y16} << 16 | uint64_t{z} << 32; }

// ---- Packets ----------------------------------------------------------------

// A GIF packet under construction (quadwords as lo/hi pairs).
class Packet {
 public:
  Packet& tag(uint32_t nloop, uint32_t flg, uint32_t nreg, uint64_t regs, bool eop = true, bool pre = false,
              uint32_t prim = 0) {
    const uint64_t lo = nloop | uint64_t{eop ? 1u : 0u} << 15 | uint64_t{pre ? 1u : 0u} << 46 | uint64_t{prim} << 47 |
                        uint64_t{flg} << 58 | uint64_t{nreg & 0xF} << 60;
    return qw(lo, regs);
  }
  Packet& qw(uint64_t lo, uint64_t hi) {
    words_.push_back(lo);
    words_.push_back(hi);
    return *this;
  }
  // One A+D tag for a list of register writes.
  Packet& ad(std::initializer_list<std::pair<uint32_t, uint64_t>> writes, bool eop = true) {
    tag(static_cast<uint32_t>(writes.size()), 0, 1, 0xE, eop);
    for (const auto& w : writes) qw(w.second, w.first);
    return *this;
  }
  // IMAGE tags carrying `bytes` (padded to whole quadwords; NLOOP holds at most 32767).
  Packet& image(const void* data, size_t bytes, bool eop = true) {
    const size_t qwc = (bytes + 15) / 16;
    std::vector<uint8_t> padded(qwc * 16, 0);
    if (bytes > 0) std::memcpy(padded.data(), data, bytes);
    size_t done = 0;
    do {
      const size_t n = qwc - done < 32767 ? qwc - done : 32767;
      tag(static_cast<uint32_t>(n), 2, 1, 0, eop && done + n == qwc);
      for (size_t i = done; i < done + n; ++i) {
        uint64_t lo, hi;
        std::memcpy(&lo, padded.data() + 16 * i, 8);
        std::memcpy(&hi, padded.data() + 16 * i + 8, 8);
        qw(lo, hi);
      }
      done += n;
    } while (done < qwc);
    return *this;
  }
  const void* data() const { return words_.data(); }
  uint32_t bytes() const { return static_cast<uint32_t>(words_.size() * 8); }
  void put() const { gsPut(data(), bytes()); }
  void clear() { words_.clear(); }

 private:
  std::vector<uint64_t> words_;
};

inline void writeRegs(std::initializer_list<std::pair<uint32_t, uint64_t>> writes) { Packet().ad(writes).put(); }

// ---- Set-ups ----------------------------------------------------------------

// Context `ctx` (0 or 1) draws into a buffer at page `fbp` of `fbw` units and
// format `psm`, no offset, scissor over the whole 2048 x 2048 plane, no tests,
// no depth writes (depth buffer at page `zbp`, Z24), blend (Cs - Cd) As + Cd.
inline void drawInto(uint32_t ctx, uint32_t fbp, uint32_t fbw, uint32_t psm = PSMCT32, uint32_t zbp = 400) {
  writeRegs({{GS_FRAME_1 + ctx, frame(fbp, fbw, psm)},
             {GS_ZBUF_1 + ctx, zbuf(zbp, PSMZ24, true)},
             {GS_XYOFFSET_1 + ctx, xyoffset(0, 0)},
             {GS_SCISSOR_1 + ctx, scissor(0, 2047, 0, 2047)},
             {GS_TEST_1 + ctx, testReg(PixelTests{})},
             {GS_ALPHA_1 + ctx, alpha(0, 1, 0, 1)},
             {GS_COLCLAMP, 1}});
}

// Host-to-local transfer through BITBLTBUF/TRXPOS/TRXREG/TRXDIR and IMAGE data.
inline void upload(uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   const void* data, size_t bytes) {
  Packet p;
  p.ad({{GS_BITBLTBUF, uint64_t{dbp} << 32 | uint64_t{dbw} << 48 | uint64_t{psm} << 56},
        {GS_TRXPOS, uint64_t{x} << 32 | uint64_t{y} << 48},
        {GS_TRXREG, w | uint64_t{h} << 32},
        {GS_TRXDIR, 0}},
       false);
  p.image(data, bytes);
  p.put();
}

inline void upload32(uint32_t dbp, uint32_t dbw, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
  upload(dbp, dbw, PSMCT32, 0, 0, w, h, pixels.data(), pixels.size() * 4);
}

inline std::vector<uint32_t> read32(uint32_t base, uint32_t width, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                    uint32_t psm = PSMCT32) {
  std::vector<uint32_t> out(size_t{w} * h);
  EXPECT_TRUE(gsReadRect(GsRect{base, width, psm, x, y, w, h}, out.data(), out.size() * 4));
  return out;
}

inline void fill32(uint32_t base, uint32_t width, uint32_t w, uint32_t h, uint32_t value) {
  std::vector<uint32_t> px(size_t{w} * h, value);
  ASSERT_TRUE(gsWriteRect(GsRect{base, width, PSMCT32, 0, 0, w, h}, px.data(), px.size() * 4));
}

// A sprite from pixel (x0, y0) to (x1, y1), colour rgba, texture UV in texels.
inline void sprite(uint32_t prim, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint64_t colour, uint32_t u0 = 0,
                   uint32_t v0 = 0, uint32_t u1 = 0, uint32_t v1 = 0, uint32_t z = 0) {
  writeRegs({{GS_PRIM, kSprite | prim},
             {GS_RGBAQ, colour},
             {GS_UV, uv(u0 * 16, v0 * 16)},
             {GS_XYZ2, xyz(x0 * 16, y0 * 16, z)},
             {GS_UV, uv(u1 * 16, v1 * 16)},
             {GS_XYZ2, xyz(x1 * 16, y1 * 16, z)}});
}

inline uint32_t red(uint32_t rgba) { return rgba & 0xFF; }

// Resets the GS before each test.
class GsTest : public ::testing::Test {
 protected:
  void SetUp() override { gsReset(); }
};

// ---- Captures ---------------------------------------------------------------

// The PATH1 bytes (what VU1 kicked) of a capture file, in order.
inline std::vector<uint8_t> path1Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  size_t at = 8;
  while (at + 16 <= file.size()) {
    uint32_t head[4];
    std::memcpy(head, file.data() + at, 16);
    at += 16;
    if (head[0] == kGsCapturePath && head[1] == GS_PATH1 && at + head[3] <= file.size())
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                 file.begin() + static_cast<std::ptrdiff_t>(at + head[3]));
    at += head[3];
  }
  return out;
}

}  // namespace gstest
