// Fill rate of the software GS against the memory copies it stands in for:
// a full-screen textured sprite (nearest and bilinear) against memcpy of its
// bytes, 10,000 depth-tested Gouraud triangles of about 30 pixels, the
// race's untextured triangles (ns a pixel, no baseline), race-like
// textured triangles of about 60 and 120 pixels and flat-shaded ones of
// about 15 (the race's commonest textured kind), a full-screen perspective
// textured quad and a full-screen clear against memset of the bytes they
// write (colour and depth). The closing table gives pixels per second, ns a
// pixel and each case's time over its baseline (medians with
// --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gs/gs.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr uint32_t kScreenPixels = kWidth * kHeight;   // 286,720
constexpr uint32_t kTextureBytes = kScreenPixels * 4;  // 1,146,880
constexpr uint32_t kFramePage = 0, kDepthPage = 140, kTexturePage = 280;
constexpr uint32_t kTriangles = 10000;

// GIF packet building: a tag, then 64-bit value / register pairs (A+D).
struct Packet {
  std::vector<uint64_t> q;
  void tag(uint32_t nloop, uint32_t flg, uint32_t nreg, uint64_t regs, bool eop) {
    q.push_back(nloop | uint64_t{eop} << 15 | uint64_t{flg} << 58 | uint64_t{nreg & 0xF} << 60);
    q.push_back(regs);
  }
  void ad(uint32_t reg, uint64_t value) {
    q.push_back(value);
    q.push_back(reg);
  }
  // A packed ST register word (S and T as float bits) and the Q that goes with it.
  void stq(float s, float t, float w) {
    uint32_t sb, tb, wb;
    std::memcpy(&sb, &s, 4);
    std::memcpy(&tb, &t, 4);
    std::memcpy(&wb, &w, 4);
    q.push_back(sb | uint64_t{tb} << 32);
    q.push_back(wb);
  }
  void put() const { gsPut(q.data(), static_cast<uint32_t>(q.size() * 8)); }
};

uint64_t xyz(uint32_t x16, uint32_t y16, uint32_t z) { return x16 | uint64_t{y16} << 16 | uint64_t{z} << 32; }
uint64_t rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | uint64_t{a} << 24 | uint64_t{0x3F800000} << 32;
}

// Screen-sized drawing state in context 1: frame at page 0, Z24 at page 140,
// the 640 x 448 picture centred at (2048, 2048) as the engine draws it.
void setUpScreen(uint64_t test, bool depthWrites) {
  Packet p;
  p.tag(7, 0, 1, 0xE, true);
  p.ad(GS_FRAME_1, kFramePage | uint64_t{10} << 16);
  p.ad(GS_ZBUF_1, kDepthPage | uint64_t{1} << 24 | uint64_t{depthWrites ? 0u : 1u} << 32);
  p.ad(GS_XYOFFSET_1, uint64_t{1728 * 16} | uint64_t{1824 * 16} << 32);
  p.ad(GS_SCISSOR_1, uint64_t{639} << 16 | uint64_t{447} << 48);
  p.ad(GS_TEST_1, test);
  p.ad(GS_COLCLAMP, 1);
  p.ad(GS_TEXA, 0x80);
  p.put();
}

constexpr uint64_t kDepthAlways = 1u << 16 | 1u << 17;  // ZTE 1, ZTST ALWAYS
constexpr uint64_t kDepthGequal = 1u << 16 | 2u << 17;  // ZTE 1, ZTST GEQUAL

Packet spritePacket(bool textured) {
  Packet p;
  p.tag(6, 0, 1, 0xE, true);
  p.ad(GS_PRIM, textured ? 6 | 1 << 4 | 1 << 8 : 6);  // sprite, TME, FST
  p.ad(GS_RGBAQ, textured ? rgbaq(128, 128, 128, 128) : rgbaq(0, 0, 128, 0));
  p.ad(GS_UV, 0);
  p.ad(GS_XYZ2, xyz(1728 * 16, 1824 * 16, 0));
  p.ad(GS_UV, uint64_t{kWidth * 16} | uint64_t{kHeight * 16} << 16);
  p.ad(GS_XYZ2, xyz(2368 * 16, 2272 * 16, 0));
  return p;
}

void setUpTexturedSprite(bool bilinear) {
  gsReset();
  std::vector<uint32_t> texels(kScreenPixels);
  std::mt19937 rng(5);
  for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
  gsWriteRect(GsRect{kTexturePage * 32, 10, PSMCT32, 0, 0, kWidth, kHeight}, texels.data(), kTextureBytes);
  setUpScreen(0, false);
  Packet p;
  p.tag(2, 0, 1, 0xE, true);
  // TEX0: TBP0, TBW 10, CT32, 1024 x 512, RGBA, DECAL.
  p.ad(GS_TEX0_1, kTexturePage * 32 | uint64_t{10} << 14 | uint64_t{10} << 26 | uint64_t{9} << 30 | uint64_t{1} << 34 |
                      uint64_t{1} << 35);
  p.ad(GS_TEX1_1, bilinear ? 0x60 : 0);
  p.put();
}

// 10,000 triangles of about 30 pixels each across the screen, Gouraud,
// random depths, as one PACKED packet: RGBAQ and XYZ2 per vertex.
Packet trianglePacket() {
  std::mt19937 rng(17);
  Packet p;
  p.tag(kTriangles * 3, 0, 2, 0x51, true);
  p.q[0] |= uint64_t{1} << 46 | uint64_t{3 | 1 << 3} << 47;  // PRE: PRIM triangle, Gouraud
  for (uint32_t i = 0; i < kTriangles; ++i) {
    const uint32_t x = 1728 * 16 + static_cast<uint32_t>(rng() % ((kWidth - 12) * 16));
    const uint32_t y = 1824 * 16 + static_cast<uint32_t>(rng() % ((kHeight - 12) * 16));
    const uint32_t corners[3][2] = {{x, y}, {x + 8 * 16, y + 2 * 16}, {x + 2 * 16, y + 8 * 16}};
    for (const auto& c : corners) {
      const uint32_t colour = static_cast<uint32_t>(rng());
      p.q.push_back((colour & 0xFF) | uint64_t{(colour >> 8) & 0xFF} << 32);
      p.q.push_back(((colour >> 16) & 0xFF) | uint64_t{128} << 32);
      p.q.push_back(c[0] | uint64_t{c[1]} << 32);
      p.q.push_back(rng() % 0xFFFFFF);
    }
  }
  return p;
}

uint64_t pixelsLogged(const Packet& p) {
  gsLogClear();
  gsLogEnable(true);
  p.put();
  gsLogEnable(false);
  uint64_t n = 0;
  for (uint32_t i = 0; i < gsLogCount(); ++i) n += gsLogEntries()[i].pixels;
  gsLogClear();
  return n;
}

// Measured once: fragments the triangles cover, and pixels they write once
// the depth buffer holds the nearest of them (every pass after the first).
struct TriangleCounts {
  uint64_t covered;
  uint64_t written;
};
const TriangleCounts& triangleCounts() {
  static const TriangleCounts counts = [] {
    const Packet p = trianglePacket();
    gsReset();
    setUpScreen(kDepthAlways, true);
    const uint64_t covered = pixelsLogged(p);
    setUpScreen(kDepthGequal, true);
    pixelsLogged(p);
    return TriangleCounts{covered, pixelsLogged(p)};
  }();
  return counts;
}

// Arg 0 nearest, 1 bilinear (texel centres land on pixel centres, as in the
// display's down-sample), 2 bilinear half a pixel down (the other field's
// down-sample: every pixel weighs two texels).
void BM_TexturedSprite(benchmark::State& state) {
  const bool bilinear = state.range(0) != 0;
  setUpTexturedSprite(bilinear);
  if (state.range(0) == 2) {
    Packet p;
    p.tag(1, 0, 1, 0xE, true);
    p.ad(GS_XYOFFSET_1, uint64_t{1728 * 16} | uint64_t{1824 * 16 + 8} << 32);
    p.put();
  }
  const Packet p = spritePacket(true);
  for (auto _ : state) p.put();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenPixels);
  state.SetLabel(state.range(0) == 0 ? "nearest" : (state.range(0) == 1 ? "bilinear" : "bilinear, half pixel"));
}
BENCHMARK(BM_TexturedSprite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_MemcpySprite(benchmark::State& state) {
  static std::vector<uint8_t> from(kTextureBytes, 1), to(kTextureBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kTextureBytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenPixels);
}
BENCHMARK(BM_MemcpySprite)->Unit(benchmark::kMicrosecond);

void BM_GouraudTriangles(benchmark::State& state) {
  const TriangleCounts& counts = triangleCounts();
  const Packet p = trianglePacket();
  gsReset();
  setUpScreen(kDepthGequal, true);
  p.put();
  for (auto _ : state) p.put();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * counts.covered));
  state.counters["written"] = static_cast<double>(counts.written);
}
BENCHMARK(BM_GouraudTriangles)->Unit(benchmark::kMicrosecond);

// The race's two leading untextured kinds, as PACKED packets (RGBAQ and
// XYZ2 per vertex, Gouraud). Arg 0: 10,000 triangles of about 24 pixels, one
// colour each (its three vertices alike), no depth test or write, as the
// racers' shadows are drawn into their textures. Arg 1: 200 triangles of
// about 4,900 pixels (rows of ~70), colours and alphas apart, the alpha
// test GREATER 100 (failing pixels kept) and GEQUAL depth, written.
Packet untexturedPacket(bool large) {
  std::mt19937 rng(23);
  const uint32_t count = large ? 200 : kTriangles, reach = large ? 100 : 7;
  Packet p;
  p.tag(count * 3, 0, 2, 0x51, true);
  p.q[0] |= uint64_t{1} << 46 | uint64_t{3 | 1 << 3} << 47;  // PRE: PRIM triangle, Gouraud
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t x = 1728 * 16 + static_cast<uint32_t>(rng() % ((kWidth - reach - 4) * 16));
    const uint32_t y = 1824 * 16 + static_cast<uint32_t>(rng() % ((kHeight - reach - 4) * 16));
    const uint32_t corners[3][2] = {{x, y}, {x + reach * 16, y + reach / 7 * 16}, {x + reach / 7 * 16, y + reach * 16}};
    const uint32_t one = static_cast<uint32_t>(rng());
    for (const auto& c : corners) {
      const uint32_t colour = large ? static_cast<uint32_t>(rng()) : one;
      p.q.push_back((colour & 0xFF) | uint64_t{(colour >> 8) & 0xFF} << 32);
      p.q.push_back(((colour >> 16) & 0xFF) | uint64_t{colour >> 24} << 32);
      p.q.push_back(c[0] | uint64_t{c[1]} << 32);
      p.q.push_back(large ? rng() % 0xFFFFFF : 0);
    }
  }
  return p;
}

void BM_RaceUntexturedTriangles(benchmark::State& state) {
  const bool large = state.range(0) != 0;
  constexpr uint64_t kAlphaGreater100 = 1 | 6 << 1 | 100 << 4;  // ATE, ATST GREATER, AREF 100, AFAIL KEEP
  const Packet p = untexturedPacket(large);
  gsReset();
  setUpScreen(large ? kAlphaGreater100 | kDepthGequal : 0, large);
  const uint64_t covered = pixelsLogged(p);
  for (auto _ : state) p.put();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * covered));
  state.SetLabel(large ? "~4,900 px, alpha test, GEQUAL" : "~24 px, one colour, no depth");
}
BENCHMARK(BM_RaceUntexturedTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 10,000 textured triangles of about 60 pixels as a race draws its world:
// Gouraud, perspective (STQ), a bilinear 8-bit indexed 128 x 128 texture
// modulated by the vertex colour, depth-tested GEQUAL and written. Arg 1
// adds fog, Arg 2 blends (Cs - Cd) As + Cd with the texel's alpha. Counted in covered pixels (the log's count with the depth test
// ALWAYS).
// Size 60 (corners 12 x 3 and 3 x 11 pixels from the first), 120 (16 x 4
// and 4 x 16) or 15 (6 x 1 and 1 x 5).
Packet texturedTrianglePacket(int size = 60) {
  std::mt19937 rng(23);
  Packet p;
  p.tag(kTriangles * 3, 0, 3, 0x412, true);  // ST (and Q), RGBAQ, XYZF2
  const uint32_t a = size == 15 ? 6 : (size == 60 ? 12 : 16), b = size == 15 ? 1 : (size == 60 ? 3 : 4);
  const uint32_t c = size == 15 ? 5 : (size == 60 ? 11 : 16);
  const uint32_t margin = size == 15 ? 10 : (size == 60 ? 16 : 20);
  for (uint32_t i = 0; i < kTriangles; ++i) {
    const uint32_t x = 1728 * 16 + static_cast<uint32_t>(rng() % ((kWidth - margin) * 16));
    const uint32_t y = 1824 * 16 + static_cast<uint32_t>(rng() % ((kHeight - margin) * 16));
    const uint32_t corners[3][2] = {{x, y}, {x + a * 16, y + b * 16}, {x + b * 16, y + c * 16}};
    for (const auto& c : corners) {
      const float q = 0.5f + static_cast<float>(rng() % 1000) / 1000.0f;
      const float s = static_cast<float>(rng() % 1000) / 500.0f * q, t = static_cast<float>(rng() % 1000) / 500.0f * q;
      p.stq(s, t, q);
      const uint32_t colour = static_cast<uint32_t>(rng());
      p.q.push_back((colour & 0xFF) | uint64_t{(colour >> 8) & 0xFF} << 32);
      p.q.push_back(((colour >> 16) & 0xFF) | uint64_t{128} << 32);
      p.q.push_back(c[0] | uint64_t{c[1]} << 32);
      p.q.push_back(uint64_t{rng() % 0xFFFFFF} << 4 | uint64_t{rng() % 256} << 36);  // depth, fog
    }
  }
  return p;
}

// The texture and its palette filled from a seed; PRIM set for the
// triangles (flat shaded: the last vertex's colour for the whole triangle).
void setUpTexturedTriangles(uint64_t test, bool fog, bool blend, bool flat = false) {
  constexpr uint32_t kClutBlock = kTexturePage * 32 + 64;
  std::vector<uint32_t> texels(128 * 128 / 4);
  std::mt19937 rng(29);
  for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
  gsWriteRect(GsRect{kTexturePage * 32, 2, PSMT8, 0, 0, 128, 128}, texels.data(), 128 * 128);
  std::vector<uint32_t> clut(256);
  for (uint32_t& c : clut) c = static_cast<uint32_t>(rng());
  gsWriteRect(GsRect{kClutBlock, 1, PSMCT32, 0, 0, 16, 16}, clut.data(), 256 * 4);
  setUpScreen(test, true);
  Packet p;
  p.tag(6, 0, 1, 0xE, true);
  // TEX0: TBP0, TBW 2, T8, 128 x 128, RGBA, MODULATE, CBP, CT32 palette, CLD 1.
  p.ad(GS_TEX0_1, kTexturePage * 32 | uint64_t{2} << 14 | uint64_t{PSMT8} << 20 | uint64_t{7} << 26 |
                      uint64_t{7} << 30 | uint64_t{1} << 34 | uint64_t{kClutBlock} << 37 | uint64_t{1} << 61);
  p.ad(GS_TEX1_1, 0x60);
  p.ad(GS_CLAMP_1, 0);
  p.ad(GS_FOGCOL, 0x405060);
  p.ad(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
  // Triangle, Gouraud (or flat), TME, (FGE, ABE), STQ.
  p.ad(GS_PRIM, 3 | (flat ? 0 : 1 << 3) | 1 << 4 | (fog ? 1 << 5 : 0) | (blend ? 1 << 6 : 0));
  p.put();
}

// A full-screen quad as two triangles, in perspective: Q falls from 1 at the
// top to 0.5 at the bottom, the texture repeats 5 times across and 3.5
// down, one depth for every vertex (so GEQUAL passes every pass).
Packet texturedQuadPacket() {
  Packet p;
  p.tag(6, 0, 3, 0x412, true);  // ST (and Q), RGBAQ, XYZF2
  const uint32_t x0 = 1728 * 16, x1 = 2368 * 16, y0 = 1824 * 16, y1 = 2272 * 16;
  const uint32_t corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const auto& c : corners) {
    const float q = c[1] == y0 ? 1.0f : 0.5f;
    const float s = (c[0] == x0 ? 0.0f : 5.0f) * q, t = (c[1] == y0 ? 0.0f : 3.5f) * q;
    p.stq(s, t, q);
    p.q.push_back(200 | uint64_t{160} << 32);
    p.q.push_back(120 | uint64_t{128} << 32);
    p.q.push_back(c[0] | uint64_t{c[1]} << 32);
    p.q.push_back(uint64_t{0x800000} << 4);
  }
  return p;
}

// The textured cases: triangles of about 60 pixels (plain, fog, blend), of
// about 120 (plain, blend), of about 15 flat shaded (plain), and the quad
// (plain, blend).
struct TexturedCase {
  int shape;  // 15, 60, 120: triangles of that size (15 flat shaded); 0: the quad
  int mode;   // 0 plain, 1 fog, 2 blend
};
Packet texturedPacket(const TexturedCase& k) {
  return k.shape == 0 ? texturedQuadPacket() : texturedTrianglePacket(k.shape);
}

// Measured once a case: pixels covered (the log's count with the depth test
// ALWAYS) and pixels written once the depth buffer holds the nearest.
const TriangleCounts& texturedCounts(const TexturedCase& k) {
  static std::vector<std::pair<std::pair<int, int>, TriangleCounts>> known;
  for (const auto& [key, counts] : known)
    if (key == std::make_pair(k.shape, k.mode)) return counts;
  const Packet p = texturedPacket(k);
  gsReset();
  setUpTexturedTriangles(kDepthAlways, k.mode == 1, k.mode == 2, k.shape == 15);
  const uint64_t covered = pixelsLogged(p);
  setUpTexturedTriangles(kDepthGequal, k.mode == 1, k.mode == 2, k.shape == 15);
  pixelsLogged(p);
  known.push_back({{k.shape, k.mode}, TriangleCounts{covered, pixelsLogged(p)}});
  return known.back().second;
}

void runTextured(benchmark::State& state, const TexturedCase& k) {
  const TriangleCounts& counts = texturedCounts(k);
  const Packet p = texturedPacket(k);
  gsReset();
  setUpTexturedTriangles(kDepthGequal, k.mode == 1, k.mode == 2, k.shape == 15);
  p.put();
  for (auto _ : state) p.put();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * counts.covered));
  state.counters["written"] = static_cast<double>(counts.written);
  state.SetLabel(k.shape == 15 ? "flat" : (k.mode == 1 ? "fog" : (k.mode == 2 ? "blend" : "plain")));
}

void BM_TexturedTriangles(benchmark::State& state) { runTextured(state, {60, static_cast<int>(state.range(0))}); }
BENCHMARK(BM_TexturedTriangles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TexturedTriangles120(benchmark::State& state) { runTextured(state, {120, static_cast<int>(state.range(0))}); }
BENCHMARK(BM_TexturedTriangles120)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TexturedTriangles15(benchmark::State& state) { runTextured(state, {15, 0}); }
BENCHMARK(BM_TexturedTriangles15)->Unit(benchmark::kMicrosecond);

void BM_TexturedQuad(benchmark::State& state) { runTextured(state, {0, static_cast<int>(state.range(0))}); }
BENCHMARK(BM_TexturedQuad)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// memset of the colour and depth bytes a textured case writes: Args shape, mode.
void BM_MemsetTexturedBytes(benchmark::State& state) {
  const TriangleCounts& counts =
      texturedCounts({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
  static std::vector<uint8_t> to(kScreenPixels * 8);
  const size_t bytes = std::min<size_t>(counts.written * 8, to.size());
  for (auto _ : state) {
    std::memset(to.data(), 0x5A, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * counts.written));
}
BENCHMARK(BM_MemsetTexturedBytes)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({60, 2})
    ->Args({120, 0})
    ->Args({120, 2})
    ->Args({15, 0})
    ->Args({0, 0})
    ->Args({0, 2})
    ->Unit(benchmark::kMicrosecond);

void BM_MemsetTriangleBytes(benchmark::State& state) {
  const size_t bytes = triangleCounts().written * 8;  // colour and depth
  static std::vector<uint8_t> to(kScreenPixels * 8);
  for (auto _ : state) {
    std::memset(to.data(), 0x5A, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * triangleCounts().written));
}
BENCHMARK(BM_MemsetTriangleBytes)->Unit(benchmark::kMicrosecond);

void BM_Clear(benchmark::State& state) {
  gsReset();
  setUpScreen(kDepthAlways, true);
  const Packet p = spritePacket(false);
  for (auto _ : state) p.put();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenPixels);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

void BM_MemsetClearBytes(benchmark::State& state) {
  static std::vector<uint8_t> to(kScreenPixels * 8);
  for (auto _ : state) {
    std::memset(to.data(), 0x5A, to.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenPixels);
}
BENCHMARK(BM_MemsetClearBytes)->Unit(benchmark::kMicrosecond);

// The closing table: each case's pixels per second, ns a pixel and its time
// over its baseline, from the medians when the runs are repeated.
void summary(const RatioReporter& reporter) {
  std::printf("\n%-36s %14s %8s %10s %8s\n", "case", "pixels/s", "ns/px", "baseline", "ratio");
  auto row = [&](const std::string& what, const std::string& gs, const std::string& base, uint64_t pixels) {
    const double a = reporter.time(gs), b = reporter.time(base);
    if (a <= 0.0 || b <= 0.0) return;
    // Times are in the benchmarks' unit (microseconds).
    std::printf("%-36s %14.3e %8.2f %10s %8.1f\n", what.c_str(), static_cast<double>(pixels) / (a * 1e-6),
                a * 1e3 / static_cast<double>(pixels), base == "BM_MemcpySprite" ? "memcpy" : "memset", a / b);
  };
  row("textured sprite, nearest", "BM_TexturedSprite/0", "BM_MemcpySprite", kScreenPixels);
  row("textured sprite, bilinear", "BM_TexturedSprite/1", "BM_MemcpySprite", kScreenPixels);
  row("textured sprite, bilinear half px", "BM_TexturedSprite/2", "BM_MemcpySprite", kScreenPixels);
  row("Gouraud triangles (covered px)", "BM_GouraudTriangles", "BM_MemsetTriangleBytes", triangleCounts().covered);
  row("full-screen clear", "BM_Clear", "BM_MemsetClearBytes", kScreenPixels);
  const char* modes[] = {"plain", "fog", "blend"};
  for (const TexturedCase k : {TexturedCase{60, 0}, TexturedCase{60, 1}, TexturedCase{60, 2}, TexturedCase{120, 0},
                               TexturedCase{120, 2}, TexturedCase{15, 0}, TexturedCase{0, 0}, TexturedCase{0, 2}}) {
    const std::string what = (k.shape == 0 ? std::string("textured quad, ")
                                           : "textured triangles " + std::to_string(k.shape) + " px, ") +
                             (k.shape == 15 ? "flat" : modes[k.mode]);
    const std::string gs = k.shape == 15 ? std::string("BM_TexturedTriangles15")
                                         : (k.shape == 0 ? std::string("BM_TexturedQuad/")
                                                         : (k.shape == 60 ? std::string("BM_TexturedTriangles/")
                                                                          : std::string("BM_TexturedTriangles120/"))) +
                                               std::to_string(k.mode);
    const std::string base = "BM_MemsetTexturedBytes/" + std::to_string(k.shape) + "/" + std::to_string(k.mode);
    // Covered pixels per second and per ns; the baseline writes the bytes of the pixels written.
    row(what, gs, base, texturedCounts(k).covered);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}
