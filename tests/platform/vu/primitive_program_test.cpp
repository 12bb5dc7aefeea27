// The primitive program on packets put by hand into VU1 memory: which ones
// reach the GS (the draw log lists every primitive the GS is handed, drawn
// or not) and that a triangle on the screen still draws.
#include "platform/vu/primitive_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/vu/vu.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

constexpr uint32_t kFbw = 4;  // 256 pixels a row
constexpr uint32_t kTop = 16;

void putWords(uint32_t qw, const uint32_t w[4]) { std::memcpy(vuDataMemory(1) + 16 * qw, w, 16); }
void putFloats(uint32_t qw, float a, float b, float c, float d) {
  const float f[4] = {a, b, c, d};
  std::memcpy(vuDataMemory(1) + 16 * qw, f, 16);
}

// A packet at TOP: header, tag (PRE as asked) and the vertices at pixel (x, y), L2S the identity
// (the program turns x / w and y / w into 12.4 fixed point; no offset).
void putPacket(uint32_t prim, bool pre, const std::vector<std::pair<float, float>>& xy) {
  putFloats(0, 1, 0, 0, 0);
  putFloats(1, 0, 1, 0, 0);
  putFloats(2, 0, 0, 1, 0);
  putFloats(3, 0, 0, 0, 1);
  const uint32_t n = uint32_t(xy.size());
  const uint32_t head[4] = {2, 1, 0, 0}, count[4] = {2 * n, 0, 0, 0};
  putWords(kTop, head);
  putWords(kTop + 1, count);
  const uint64_t lo = n | 1ull << 15 | uint64_t(pre) << 46 | uint64_t(prim) << 47 | 3ull << 60, hi = 0x512;
  std::memcpy(vuDataMemory(1) + 16 * (kTop + 2), &lo, 8);
  std::memcpy(vuDataMemory(1) + 16 * (kTop + 2) + 8, &hi, 8);
  for (uint32_t i = 0; i < n; ++i) {
    putFloats(kTop + 3 + 3 * i, xy[i].first, xy[i].second, 10.0f, 0.0f);
    putFloats(kTop + 4 + 3 * i, 0, 0, 1, 0);
    const uint32_t colour[4] = {1, 0, 0, 128};
    putWords(kTop + 5 + 3 * i, colour);
  }
}

struct KickCase {
  const char* name;
  uint32_t prim;  // type (and attributes)
  bool pre;
  std::vector<std::pair<float, float>> pixels;  // the vertices, in pixels
  uint32_t handed;  // primitives the GS is handed
};

// Scissor: pixels 100-199 both ways (the centres 100.5 .. 199.5 in 12.4 with no offset).
TEST(PrimitiveProgram, TrianglesWithNoPixelCentreOfTheScissorAreNotKicked) {
  const std::vector<KickCase> cases = {
      {"triangle inside", kTri, true, {{120, 120}, {150, 120}, {120, 150}}, 1},
      {"triangle left of the scissor", kTri, true, {{10, 120}, {50, 120}, {10, 150}}, 0},
      {"triangle below the scissor", kTri, true, {{120, 210}, {150, 210}, {120, 250}}, 0},
      {"triangle between two centres", kTri, true, {{120.6f, 120}, {121.4f, 120}, {121, 150}}, 0},
      {"triangle reaching the first centre", kTri, true, {{90, 100.5f}, {100.5f, 90}, {90, 90}}, 1},
      {"triangle reaching the last centre", kTri, true, {{199.5f, 150}, {230, 150}, {230, 160}}, 1},
      {"fan of a quad off the screen", kFan, true, {{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 0},
      {"fan of a quad across the edge", kFan, true, {{50, 110}, {150, 110}, {150, 150}, {50, 150}}, 2},
      {"strip above the scissor", kStrip, true, {{110, 10}, {110, 20}, {130, 10}, {130, 20}}, 0},
      {"line off the screen", kLine, true, {{10, 10}, {50, 50}}, 1},
      {"triangle without PRE", kTri, false, {{10, 120}, {50, 120}, {10, 150}}, 1},
  };
  vuRegisterProgram(1, 4, vu1PrimitiveProgram, nullptr);
  for (const KickCase& c : cases) {
    gsReset();
    vuReset(1);
    drawInto(0, 0, kFbw);
    writeRegs({{GS_SCISSOR_1, scissor(100, 199, 100, 199)}, {GS_PRIM, kTri}});
    fill32(0, kFbw, 256, 256, 0);
    putPacket(c.prim, c.pre, c.pixels);
    gsLogEnable(true);
    gsLogClear();
    vuLoadProgram(1, 0, 4);
    vuCall(1, true, 0, kTop, 0);
    gsLogEnable(false);
    EXPECT_EQ(gsLogCount(), c.handed) << c.name;
  }
  // The triangle inside draws its pixels.
  gsReset();
  vuReset(1);
  drawInto(0, 0, kFbw);
  writeRegs({{GS_SCISSOR_1, scissor(100, 199, 100, 199)}});
  fill32(0, kFbw, 256, 256, 0);
  putPacket(kTri, true, {{120, 120}, {150, 120}, {120, 150}});
  vuLoadProgram(1, 0, 4);
  vuCall(1, true, 0, kTop, 0);
  EXPECT_EQ(red(read32(0, kFbw, 0, 0, 256, 256)[size_t(125) * 256 + 125]), 1u);
  vuUnregisterProgram(1, 4);
  vuReset(1);
}

}  // namespace
