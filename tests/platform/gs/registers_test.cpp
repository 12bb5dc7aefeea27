/*
 * Checks that skipping a context rebuild when a register is rewritten with the value it already
 * holds does not change what is drawn. A seeded list of register writes and triangles is played
 * twice from the same reset scene: once as it stands, and once with each register write preceded
 * by a differing one. Both frames and the depth buffer must then match word for word, and the
 * first run must have built fewer contexts. Register state carries over from step to step, so
 * order matters and each run needs its own reset and scene.
 */
#include "platform/gs/registers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gs/draw/rasteriser.h"
#include "tests/platform/gs/gs_test_support.h"

namespace registers_test {
namespace {

using namespace gstest;

// Page numbers; the block addresses used below are these times 32. A 64 x 64 square of 32-bit
// pixels fills two pages, so the targets take 40-41, 60-61 and 100-101 and never overlap.
constexpr uint32_t kFramePage = 40, kOtherFramePage = 60, kDepthPage = 100, kSide = 64;
constexpr uint32_t kTextureBlock = 160 * 32;

// Register values the context reads, two or three per register; some pairs
// differ only in their upper 32 bits (the blend's FIX, the frame's mask, the
// clamp's MAXV, TA1), so that a rebuild rule that looked at part of a value
// would draw with a stale context.
struct Choice {
  uint32_t address;
  std::vector<uint64_t> values;
};

std::vector<Choice> choices() {
  return {
      {GS_PRIM,
       {kTri | kIip, kTri | kTme | kAbe, kStrip | kIip | kTme | kFge, kTri | kIip | kCtxt2, kFan | kTme | kIip | kAbe}},
      {GS_ALPHA_1, {alpha(0, 1, 2, 1, 0x20), alpha(0, 1, 2, 1, 0x80), alpha(0, 1, 0, 1)}},
      {GS_ALPHA_2, {alpha(0, 2, 2, 1, 0x40), alpha(0, 2, 2, 1, 0x10)}},
      {GS_TEST_1, {testReg({}), testReg({.zte = 1, .ztst = 2}), testReg({.ate = 1, .atst = 5, .aref = 0x40})}},
      {GS_FRAME_1, {frame(kFramePage, 1, PSMCT32), frame(kFramePage, 1, PSMCT32, 0x00FF0000u)}},
      {GS_FRAME_2, {frame(kOtherFramePage, 1, PSMCT32), frame(kOtherFramePage, 1, PSMCT32, 0xFF000000u)}},
      {GS_ZBUF_1, {zbuf(kDepthPage, PSMZ32, false), zbuf(kDepthPage, PSMZ32, true)}},
      {GS_XYOFFSET_1, {xyoffset(0, 0), xyoffset(16 * 3, 16 * 5)}},
      {GS_SCISSOR_1, {scissor(0, 63, 0, 63), scissor(4, 50, 2, 40)}},
      {GS_FOGCOL, {0x102030, 0x605040}},
      {GS_TEX1_1, {tex1(false), tex1(true)}},
      {GS_CLAMP_1, {clampReg(0, 0), clampReg(2, 2, 0, 15, 0, 15), clampReg(2, 2, 0, 15, 0, 7)}},
      {GS_TEXA, {texa(0x80, false, 0x10), texa(0x80, false, 0x70)}},
      {GS_PABE, {0, 1}},
      {GS_FBA_1, {0, 1}},
  };
}

// `triangle` picks the fields that count: the vertex arrays if true, else `address` and `value`.
// The others stay zero.
struct Step {
  bool triangle;
  uint32_t address;
  uint64_t value;
  uint32_t x16[3], y16[3], colour[3], z[3];
  float s[3], t[3];
};

// The same seed gives the same steps. About a third are register writes, drawn from so few values
// that many repeat the one held.
std::vector<Step> stream(uint32_t seed) {
  std::mt19937 rng(seed);
  const std::vector<Choice> regs = choices();
  std::vector<Step> steps;
  for (int i = 0; i < 600; ++i) {
    Step s{};
    s.triangle = rng() % 3 != 0;
    if (!s.triangle) {
      const Choice& c = regs[rng() % regs.size()];
      s.address = c.address;
      s.value = c.values[rng() % c.values.size()];
    } else {
      for (int k = 0; k < 3; ++k) {
        // In sixteenths of a pixel: 0 to 1023 is 0 to 63 15/16, inside the square before any
        // XYOFFSET.
        s.x16[k] = rng() % (16 * kSide);
        s.y16[k] = rng() % (16 * kSide);
        s.colour[k] = rng();
        s.z[k] = rng() % 0x10000;
        s.s[k] = static_cast<float>(rng() % 1000) / 500.0f;
        s.t[k] = static_cast<float>(rng() % 1000) / 500.0f;
      }
    }
    steps.push_back(s);
  }
  return steps;
}

// Call after gsReset. The fixed seed gives both runs the same texels.
void setUpScene() {
  drawInto(0, kFramePage, 1);
  drawInto(1, kOtherFramePage, 1);
  std::vector<uint32_t> texels(16 * 16);
  std::mt19937 rng(7);
  for (uint32_t& t : texels) t = rng();
  upload32(kTextureBlock, 1, 16, 16, texels);
  writeRegs({{GS_TEX0_1, tex0({.tbp = kTextureBlock, .tbw = 1, .tw = 4, .th = 4, .tfx = 0})},
             {GS_TEX0_2, tex0({.tbp = kTextureBlock, .tbw = 1, .tw = 4, .th = 4, .tfx = 1})}});
}

// Plays the stream; `rebuildEveryWrite` first writes each register with a
// value it does not hold, as the rasteriser rebuilt its context after every
// write before rewrites of a held value were told apart.
void play(const std::vector<Step>& steps, bool rebuildEveryWrite) {
  for (const Step& s : steps) {
    Packet p;
    if (!s.triangle) {
      if (rebuildEveryWrite) {
        // With 0x102030 held and picked again, this writes 0x8000000000102030, then 0x102030: two
        // changes instead of none. No vertex comes between, so the flipped value never draws.
        p.ad({{s.address, s.value ^ (uint64_t{1} << 63)}, {s.address, s.value}});
      } else {
        p.ad({{s.address, s.value}});
      }
      p.put();
      continue;
    }
    // Nine quadwords follow: three registers for each of three vertices.
    p.tag(9, 0, 1, 0xE);
    for (int k = 0; k < 3; ++k) {
      const uint32_t c = s.colour[k];
      // Alpha is 0 or 0x80, on either side of the alpha test's reference, 0x40.
      p.qw(rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24 & 0x80, 1.0f), GS_RGBAQ);
      p.qw(st(s.s[k], s.t[k]), GS_ST);
      // Last of the three, as XYZ2 kicks the vertex with the colour and ST already written.
      p.qw(xyz(s.x16[k], s.y16[k], s.z[k]), GS_XYZ2);
    }
    p.put();
  }
}

std::vector<uint32_t> frames() {
  std::vector<uint32_t> out = read32(kFramePage * 32, 1, 0, 0, kSide, kSide);
  const std::vector<uint32_t> other = read32(kOtherFramePage * 32, 1, 0, 0, kSide, kSide);
  // Read like a colour buffer; the order of the words is harmless, since they are only compared
  // between runs.
  const std::vector<uint32_t> depth = read32(kDepthPage * 32, 1, 0, 0, kSide, kSide);
  out.insert(out.end(), other.begin(), other.end());
  out.insert(out.end(), depth.begin(), depth.end());
  return out;
}

class GsRegisters : public GsTest {};

TEST_F(GsRegisters, RewritingHeldValuesDrawsAsRebuildingTheContextAfterEveryWrite) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    gsReset();
    setUpScene();
    const std::vector<Step> steps = stream(seed);
    // Taken after the scene is set up, so that only the stream's builds count.
    const uint64_t before = gsRasteriserContextBuilds();
    play(steps, false);
    const uint64_t kept = gsRasteriserContextBuilds() - before;
    const std::vector<uint32_t> drawn = frames();

    gsReset();
    setUpScene();
    const uint64_t before2 = gsRasteriserContextBuilds();
    play(steps, true);
    const uint64_t rebuilt = gsRasteriserContextBuilds() - before2;
    EXPECT_EQ(drawn, frames()) << "seed " << seed;
    // Held values were rewritten often: the context was built fewer times.
    EXPECT_LT(kept, rebuilt) << "seed " << seed;
  }
}

}  // namespace

}  // namespace registers_test
