// The span loops' vector stages against one pixel at a time, in every
// instruction set this machine runs (the portable one always among them):
// seeded tables of texture coordinates and blends, every value the same.
// The staged loops that call them are compared with the pixel-by-pixel path
// in triangle_path_test.cpp, also per instruction set.
#include "platform/gs/draw/span/run_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/gs/texture_sampling.h"

namespace {

// One pixel as the pixel-by-pixel path computes it.
int32_t floorFixed(double v) {
  // The comparison is written so that a NaN, which fails both halves, also becomes 0. The bounds
  // are 2^30 either way, so the cast below stays within int32_t, where an out-of-range double
  // would be undefined behaviour.
  if (!(v > -1073741824.0 && v < 1073741824.0)) v = 0.0;
  const int32_t t = static_cast<int32_t>(v);
  // The cast truncates toward zero, so a negative value with a fraction needs one taken off to
  // become a floor: -1.5 truncates to -1, is below it and gives -2, while -2.0 stays -2.
  return t - (v < static_cast<double>(t) ? 1 : 0);
}

// Each pixel is worked out from the row's start as start + step * x, not by adding the step
// repeatedly, so no rounding error builds up along a run. The test compares exact integers, so
// regrouping these operations could change an expected value near a texel boundary.
void stqPixel(const GsStqRow& r, uint32_t at, int32_t& u, int32_t& v) {
  const double x = static_cast<double>(at);
  const double q = (r.q + r.stepQ * x) * r.inv;
  const double s = (r.s + r.stepS * x) * r.inv, t = (r.t + r.stepT * x) * r.inv;
  // The factor 16 leaves four fraction bits: s / q of 0.5 in a 64-wide texture gives 512, which is
  // texel 32.0. When q is 0 the division yields an infinity or a NaN, which floorFixed turns into
  // 0.
  u = floorFixed(s / q * r.width * 16.0);
  v = floorFixed(t / q * r.height * 16.0);
}

// Computes ((x - y) * coef >> 7) + z, where 0 selects the source channel, 1 the destination and
// anything else zero. A coefficient of 128 stands for one: with source 200, destination 100, a =
// 0, b = 1, d = 1 and coef = 64, the result is (100 * 64 >> 7) + 100 = 150.
uint32_t blendChannel(const GsBlendRule& rule, int32_t cs, int32_t cd, int32_t coef) {
  const int32_t x = rule.a == 0 ? cs : (rule.a == 1 ? cd : 0);
  const int32_t y = rule.b == 0 ? cs : (rule.b == 1 ? cd : 0);
  const int32_t z = rule.d == 0 ? cs : (rule.d == 1 ? cd : 0);
  // The difference may be negative, and the shift then rounds down, not toward zero: -1 * 1 >> 7
  // is -1. A division by 128 would give 0 there and disagree.
  const int32_t v = (((x - y) * coef) >> 7) + z;
  if (rule.clamp) return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32_t>(v));
  // Without clamping only the low eight bits survive, so 300 becomes 44 and -1 becomes 255.
  return static_cast<uint32_t>(v) & 0xFF;
}

// Runs `body` once per instruction set, pinned, and goes back to the best.
template <typename Body>
void forEveryTarget(Body body) {
  const std::vector<std::string> targets = gsSpanVectorTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::string& target : targets) {
    ASSERT_TRUE(gsSpanVectorUse(target)) << target;
    ASSERT_EQ(gsSpanVectorTarget(), target);
    body(target);
    // An ASSERT inside `body` returns only from the body, so the loop has to look for the failure
    // itself. It breaks, rather than returns, so that the call after the loop still runs.
    if (::testing::Test::HasFatalFailure()) break;
  }
  gsSpanVectorUse("");
}

// A double of any sign and a wide spread of magnitudes, now and then zero.
double spread(std::mt19937& rng) {
  if (rng() % 16 == 0) return 0.0;
  const double m = static_cast<double>(rng()) / 4294967296.0;
  // The mantissa lies in [0, 1) and the exponent runs from -30 to 29, so a quotient of two such
  // values can be far larger or smaller than either of them.
  const double v = std::ldexp(m, static_cast<int>(rng() % 60) - 30);
  return rng() % 2 != 0 ? -v : v;
}

TEST(GsSpanVector, TexelCoordinatesEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    // The generator is seeded inside the body, so each instruction set gets the same cases and a
    // failing case number means the same input in all of them.
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i) {
      GsStqRow r{};
      if (i % 2 == 0) {  // a race's perspective: Q near 1, S and T in a few texture widths
        r.inv = 1.0 / static_cast<double>(1 + rng() % 100000);
        r.q = static_cast<double>(rng() % 200000) * (0.25 + (rng() % 1000) / 250.0);
        r.s = (static_cast<double>(rng() % 600000) - 200000.0);
        r.t = (static_cast<double>(rng() % 600000) - 200000.0);
        // The remainder is made signed before 10000 is subtracted. In unsigned arithmetic the
        // lower half of the range would wrap to huge positive steps instead of reaching -10000.
        r.stepQ = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
        r.stepS = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
        r.stepT = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
      } else {  // anything: zero and negative Q, quotients past 2^30
        // Braced initialisers are evaluated left to right, so the draws reach the same fields with
        // any compiler. The two trailing zeros are the width and height, set just below.
        r = GsStqRow{spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), 0, 0};
      }
      r.width = static_cast<double>(1u << (rng() % 11));
      r.height = static_cast<double>(1u << (rng() % 11));
      // The run length goes from 1 to kGsRunLanes, so partly filled runs are covered as well as
      // full ones. Only the first n results are compared.
      const uint32_t at = rng() % 2048, n = 1 + rng() % kGsRunLanes;
      int32_t u[kGsRunLanes], v[kGsRunLanes];
      gsStqRun(r, at, u, v, n);
      for (uint32_t k = 0; k < n; ++k) {
        int32_t wantU, wantV;
        stqPixel(r, at + k, wantU, wantV);
        ASSERT_EQ(u[k], wantU) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(v[k], wantV) << target << " case " << i << " pixel " << k;
      }
    }
  });
}

// Not-a-number and infinite sums (Q zero, S infinite) give 0, as one pixel does.
TEST(GsSpanVector, UnusableQuotientsGiveZeroInEveryInstructionSet) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The fields are S, T, Q, their three steps, the common factor, width and height. The steps are
  // zero, so all lanes of a row expect the same pair. A bad S must not spoil a good T: in the NaN
  // row u is 0 while v is 1 / 1 * 64 * 16 = 1024.
  const GsStqRow rows[] = {
      {1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 64, 64},        // S / 0
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 64, 64},        // 0 / 0
      {inf, -inf, 1.0, 0.0, 0.0, 0.0, 1.0, 64, 64},       // infinite S and T
      {nan, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 64, 64},        // NaN S
      {1e300, -1e300, 1e-300, 0, 0, 0, 1.0, 1024, 1024},  // far past 2^30
  };
  forEveryTarget([&](const std::string& target) {
    for (const GsStqRow& r : rows) {
      int32_t u[kGsRunLanes], v[kGsRunLanes];
      gsStqRun(r, 0, u, v, kGsRunLanes);
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        int32_t wantU, wantV;
        stqPixel(r, k, wantU, wantV);
        ASSERT_EQ(u[k], wantU) << target;
        ASSERT_EQ(v[k], wantV) << target;
      }
    }
  });
}

TEST(GsSpanVector, BlendsEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(91);
    for (int i = 0; i < 20000; ++i) {
      // Every choice of A, B, C, D (3 the unused code, read as zero), clamp and PABE.
      const auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
      const GsBlendRule rule{pick(4), pick(4), pick(4), pick(4), pick(256), pick(2) != 0, pick(2) != 0};
      const uint32_t n = 1 + rng() % kGsRunLanes;
      uint32_t dest[kGsRunLanes];
      uint16_t r[kGsRunLanes], g[kGsRunLanes], b[kGsRunLanes], a[kGsRunLanes];
      // All lanes get values, not just the first n, so a stage that loads whole vectors does not
      // read uninitialised elements.
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        dest[k] = static_cast<uint32_t>(rng());
        r[k] = static_cast<uint16_t>(rng() % 256);
        g[k] = static_cast<uint16_t>(rng() % 256);
        b[k] = static_cast<uint16_t>(rng() % 256);
        a[k] = static_cast<uint16_t>(rng() % 256);
      }
      uint16_t wr[kGsRunLanes], wg[kGsRunLanes], wb[kGsRunLanes];
      // The expected colours are computed before gsBlendRun is called, because it replaces r, g
      // and b in place and the source values are gone afterwards.
      for (uint32_t k = 0; k < n; ++k) {
        wr[k] = r[k], wg[k] = g[k], wb[k] = b[k];
        // With `all` off, a pixel whose source alpha is below 128 is not blended; the copy made on
        // the line above leaves its source colour as the expected result.
        if (!rule.all && a[k] < 128) continue;
        const uint32_t d = dest[k];
        // The coefficient is the source alpha for 0, the destination's top byte for 1, and `fix`
        // for both 2 and 3.
        const int32_t coef = static_cast<int32_t>(rule.c == 0 ? a[k] : (rule.c == 1 ? d >> 24 : rule.fix));
        wr[k] = static_cast<uint16_t>(blendChannel(rule, r[k], static_cast<int32_t>(d & 0xFF), coef));
        wg[k] = static_cast<uint16_t>(blendChannel(rule, g[k], static_cast<int32_t>(d >> 8 & 0xFF), coef));
        wb[k] = static_cast<uint16_t>(blendChannel(rule, b[k], static_cast<int32_t>(d >> 16 & 0xFF), coef));
      }
      gsBlendRun(rule, dest, r, g, b, a, n);
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(r[k], wr[k]) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(g[k], wg[k]) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(b[k], wb[k]) << target << " case " << i << " pixel " << k;
      }
    }
  });
}

// One pixel's tests and writes as the pixel-by-pixel path does them.
bool writePixel(const GsWriteRule& w, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t zv, uint32_t& frame,
                uint32_t& depth) {
  // The tests are kept as masks of all ones or all zeros, so they combine by AND and OR. `keep`
  // works the other way round: its set bits are frame bits that must not change.
  uint32_t pass = ~0u, zOk = ~0u, fOk = ~0u, keep = w.frameKeep;
  if (w.alphaTest) {
    const int32_t v = static_cast<int32_t>(a);
    // The range test is inclusive, and a full alphaInvert turns it inside out: with both limits at
    // 5, the inverted test passes everything but 5.
    const uint32_t aPass = ((v >= w.alphaLo && v <= w.alphaHi) ? ~0u : 0u) ^ w.alphaInvert;
    // A pixel that fails the alpha test may still live on. alphaAlive decides whether it does, and
    // alphaDepth and alphaFrame which buffer it may then write; since both writes are also masked
    // by `pass`, those two have no effect when alphaAlive is zero.
    pass = aPass | w.alphaAlive;
    zOk = aPass | w.alphaDepth;
    fOk = aPass | w.alphaFrame;
    keep |= ~aPass & w.alphaKeep;
  }
  // This reads the top bit of the frame word as it was before this pixel's own write, so it must
  // come before the frame update below.
  if (w.destTest && (frame >> 31) != w.destMode) pass = 0;
  if (w.depth) {
    // Adding one turns "greater" into "greater or equal". The sum is 64 bits wide because a depth
    // of 0xFFFFFFFF plus one would wrap to 0 in 32 bits and fail against an equal stored depth.
    if (!w.always && !(uint64_t{zv} + (w.ge ? 1 : 0) > (depth & w.zmax))) pass = 0;
    const uint32_t take = pass & zOk & (w.zwrite ? ~0u : 0u);
    // The bits in zkeep come from the stored word. With a 24-bit depth, storing 0x000777 over
    // 0xAB123456 leaves 0xAB000777.
    depth = (depth & ~take) | (((depth & w.zkeep) | zv) & take);
  }
  // fba is merged into the alpha only here, after the alpha test has looked at the original value.
  const uint32_t value = r | g << 8 | b << 16 | (a | w.fba) << 24;
  const uint32_t take = pass & fOk & ~keep;
  frame = (frame & ~take) | (value & take);
  // The result says whether the pixel survived its tests, not whether any bit was written: a
  // survivor with every write masked still counts.
  return pass != 0;
}

// Depths near the edges that matter: equal, one apart, saturated, Z24's top byte set.
uint32_t depthNear(std::mt19937& rng, uint32_t other) {
  switch (rng() % 4) {
    case 0:
      return other;
    case 1:
      // Gives one above, equal or one below. At 0 the lower neighbour wraps to 0xFFFFFFFF, which
      // the caller then limits to the largest depth of the format.
      return other + 1 - rng() % 3;
    case 2:
      return 0xFFFFFFFFu - rng() % 2;
    default:
      return static_cast<uint32_t>(rng());
  }
}

TEST(GsSpanVector, TestsAndWritesEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(57);
    const auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int i = 0; i < 20000; ++i) {
      GsWriteRule w{};
      const bool z24 = pick(2) != 0;
      w.zmax = z24 ? 0xFFFFFFu : 0xFFFFFFFFu;
      w.zkeep = z24 ? 0xFF000000u : 0;
      w.depth = pick(4) != 0;
      w.always = pick(4) == 0;
      w.ge = pick(2) != 0;
      w.zwrite = pick(3) != 0;
      // A third of the rules keep a random set of frame bits, a third keep the top byte and a
      // third keep nothing.
      w.frameKeep = pick(3) == 0 ? static_cast<uint32_t>(rng()) : (pick(2) != 0 ? 0xFF000000u : 0);
      w.fba = pick(4) == 0 ? 0x80 : 0;
      w.destTest = pick(4) == 0;
      w.destMode = pick(2);
      w.alphaTest = pick(2) != 0;
      if (w.alphaTest) {
        const int32_t ref = static_cast<int32_t>(pick(256));
        const uint32_t func = pick(4);  // inside [lo, hi], below, above, NOTEQUAL
        // With a reference of 100, func 0 accepts only 100, func 1 accepts 0 to 100, func 2
        // accepts 100 to 255, and func 3 accepts everything but 100 through the inversion.
        w.alphaLo = func == 2 ? ref : (func == 3 ? ref : 0);
        w.alphaHi = func == 1 ? ref : (func == 3 ? ref : 255);
        if (func == 0) w.alphaLo = w.alphaHi = ref;
        w.alphaInvert = func == 3 ? ~0u : 0u;
        w.alphaAlive = pick(2) != 0 ? ~0u : 0u;
        w.alphaDepth = pick(3) == 0 ? ~0u : 0u;
        w.alphaFrame = pick(3) == 0 ? ~0u : 0u;
        w.alphaKeep = pick(3) == 0 ? 0xFF000000u : 0u;
      } else {
        // The full range holds every 8-bit alpha and the other alpha masks are still zero, so
        // applying the range test to such a rule passes each pixel just as skipping it does.
        w.alphaLo = 0;
        w.alphaHi = 255;
      }
      const uint32_t n = 1 + pick(kGsRunLanes);
      uint16_t r[kGsRunLanes], g[kGsRunLanes], b[kGsRunLanes], a[kGsRunLanes];
      uint32_t zv[kGsRunLanes], frame[kGsRunLanes], depth[kGsRunLanes];
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        r[k] = static_cast<uint16_t>(pick(256));
        g[k] = static_cast<uint16_t>(pick(256));
        b[k] = static_cast<uint16_t>(pick(256));
        a[k] = static_cast<uint16_t>(pick(4) == 0 ? pick(2) * 255 : pick(256));
        frame[k] = static_cast<uint32_t>(rng());
        depth[k] = static_cast<uint32_t>(rng());
        // The stored depth is masked to the format's bits before a neighbour is chosen, and the
        // result is capped at zmax, so a 24-bit case gets 0xFFFFFF where depthNear returned
        // something larger.
        zv[k] = std::min(depthNear(rng, depth[k] & w.zmax), w.zmax);
      }
      uint32_t wantFrame[kGsRunLanes], wantDepth[kGsRunLanes], wantCount = 0;
      // gsWriteRun32 updates frame and depth in place, so the expected words start as copies and
      // the scalar path works on those.
      std::memcpy(wantFrame, frame, sizeof frame);
      std::memcpy(wantDepth, depth, sizeof depth);
      for (uint32_t k = 0; k < n; ++k) {
        if (writePixel(w, r[k], g[k], b[k], a[k], zv[k], wantFrame[k], wantDepth[k])) ++wantCount;
      }
      ASSERT_EQ(gsWriteRun32(w, r, g, b, a, zv, frame, depth, n), wantCount) << target << " case " << i;
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(frame[k], wantFrame[k]) << target << " case " << i << " pixel " << k;
        // Depth words are compared only when the rule uses depth; otherwise they are not part of
        // what is checked.
        if (w.depth) {
          ASSERT_EQ(depth[k], wantDepth[k]) << target << " case " << i << " pixel " << k;
        }
      }
    }
  });
}

int32_t wrapOf(const GsWrapLanes& w, int32_t c) {
  // The clamp comes first, then the mask, then the fixed bits. Repeating over 64 texels leaves the
  // clamp open and masks with 63, so -1 becomes 63 and 70 becomes 6; clamping uses a mask of all
  // ones, so 70 becomes 63.
  return ((c < w.lo ? w.lo : (c > w.hi ? w.hi : c)) & w.andMask) | w.orBits;
}

// A wrap of each kind for an axis of `size` texels (a power of two), every
// result inside the axis.
GsWrapLanes wrapFor(std::mt19937& rng, int32_t size) {
  const auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  switch (pick(4)) {
    case 0:
      return {INT32_MIN, INT32_MAX, size - 1, 0};  // repeat
    case 1:
      return {0, size - 1, -1, 0};  // clamp
    case 2: {
      // lo is at most size - 1, so size - lo is at least 1. That keeps the modulus in `pick` from
      // being zero and hi inside the axis.
      const int32_t lo = pick(size), hi = lo + pick(size - lo);
      return {lo, hi, -1, 0};  // region clamp
    }
    default: {
      // The fixed bits are cleared wherever the mask has a one. Both values are below the
      // power-of-two size, so their union is too, and no index can leave the axis.
      const int32_t mask = pick(size), bits = pick(size) & ~mask;
      return {INT32_MIN, INT32_MAX, mask, bits};  // region repeat
    }
  }
}

TEST(GsSpanVector, TexelsFromTheDecodedCopyEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(73);
    // Room for the largest texture, 256 by 256. Narrower ones use the front of the table with rows
    // packed 1 << shiftU apart, and the wraps keep the highest index at (255 << 8) + 255 = 65535.
    std::vector<uint32_t> texels(256 * 256);
    for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
    for (int i = 0; i < 20000; ++i) {
      const uint32_t shiftU = rng() % 9, shiftV = rng() % 9;
      const GsWrapLanes ws = wrapFor(rng, 1 << shiftU), wt = wrapFor(rng, 1 << shiftV);
      const bool bilinear = rng() % 2 != 0;
      const uint32_t n = 1 + rng() % kGsRunLanes;
      int32_t u16[kGsRunLanes], v16[kGsRunLanes];
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        // Inside, just outside and far outside the texture, negative too.
        const int32_t reach = 16 << (rng() % 4 == 0 ? 14 : std::max(shiftU, shiftV) + 1);
        // Coordinates carry four fraction bits and run from -reach to reach - 1. With shifts 6 and
        // 3 the usual reach is 16 << 7 = 2048, or 128 texels either way, twice the longer side.
        u16[k] = static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * reach)) - reach;
        v16[k] = static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * reach)) - reach;
      }
      uint32_t out[kGsRunLanes];
      gsSampleCopyRun(texels.data(), shiftU, bilinear, ws, wt, u16, v16, out, n);
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t want;
        if (!bilinear) {
          // The right shift rounds down for negative coordinates as well, so -1 belongs to texel
          // -1 and not to texel 0, before the wrap is applied.
          want = texels[(static_cast<uint32_t>(wrapOf(wt, v16[k] >> 4)) << shiftU) +
                        static_cast<uint32_t>(wrapOf(ws, u16[k] >> 4))];
        } else {
          // Taking off 8 sixteenths, half a texel, measures from texel centres. A coordinate of 40
          // (2.5 texels) gives 32: column 2 with fraction 0. A coordinate of 4 gives -4: columns
          // -1 and 0 with fraction 12.
          const int32_t uu = u16[k] - 8, vv = v16[k] - 8;
          // Each neighbour is wrapped on its own, after the one is added. At column 63 of 64,
          // repeating pairs it with column 0 and clamping pairs it with itself.
          const uint32_t u0 = static_cast<uint32_t>(wrapOf(ws, uu >> 4)),
                         u1 = static_cast<uint32_t>(wrapOf(ws, (uu >> 4) + 1));
          const uint32_t r0 = static_cast<uint32_t>(wrapOf(wt, vv >> 4)) << shiftU;
          const uint32_t r1 = static_cast<uint32_t>(wrapOf(wt, (vv >> 4) + 1)) << shiftU;
          want = gsBlend4Scalar(texels[r0 + u0], texels[r0 + u1], texels[r1 + u0], texels[r1 + u1],
                                static_cast<uint32_t>(uu & 15), static_cast<uint32_t>(vv & 15));
        }
        ASSERT_EQ(out[k], want) << target << " case " << i << " pixel " << k;
      }
    }
  });
}

// Bilinear runs as a triangle gives them: neighbouring coordinates a few
// texels apart, mostly away from the wrap, now and then across it or on a
// clamped edge (where a texel's right-hand neighbour is not the next one in
// the copy's row), in textures as narrow as two texels.
TEST(GsSpanVector, BilinearRunsOfNeighbouringTexelsEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(79);
    std::vector<uint32_t> texels(256 * 256);
    for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
    for (int i = 0; i < 20000; ++i) {
      // The width starts at two texels here, while the height may still be one.
      const uint32_t shiftU = 1 + rng() % 8, shiftV = rng() % 9;
      const GsWrapLanes ws = wrapFor(rng, 1 << shiftU), wt = wrapFor(rng, 1 << shiftV);
      const uint32_t n = 1 + rng() % kGsRunLanes;
      const int32_t sizeU = 16 << shiftU, sizeV = 16 << shiftV;
      // The start lies anywhere from one texture size before the origin to two past it, so runs
      // begin on either side of the wrap as well as inside.
      int32_t u = static_cast<int32_t>(rng() % static_cast<uint32_t>(3 * sizeU)) - sizeU;
      int32_t v = static_cast<int32_t>(rng() % static_cast<uint32_t>(3 * sizeV)) - sizeV;
      // Steps are at most 20 sixteenths, or 1.25 texels a pixel, in either direction and zero
      // included, so neighbouring pixels often share texels.
      const int32_t du = static_cast<int32_t>(rng() % 41) - 20, dv = static_cast<int32_t>(rng() % 41) - 20;
      int32_t u16[kGsRunLanes], v16[kGsRunLanes];
      for (uint32_t k = 0; k < kGsRunLanes; ++k, u += du, v += dv) {
        u16[k] = u;
        v16[k] = v;
      }
      uint32_t out[kGsRunLanes];
      gsSampleCopyRun(texels.data(), shiftU, true, ws, wt, u16, v16, out, n);
      for (uint32_t k = 0; k < n; ++k) {
        const int32_t uu = u16[k] - 8, vv = v16[k] - 8;
        const uint32_t u0 = static_cast<uint32_t>(wrapOf(ws, uu >> 4)),
                       u1 = static_cast<uint32_t>(wrapOf(ws, (uu >> 4) + 1));
        const uint32_t r0 = static_cast<uint32_t>(wrapOf(wt, vv >> 4)) << shiftU;
        const uint32_t r1 = static_cast<uint32_t>(wrapOf(wt, (vv >> 4) + 1)) << shiftU;
        const uint32_t want = gsBlend4Scalar(texels[r0 + u0], texels[r0 + u1], texels[r1 + u0], texels[r1 + u1],
                                             static_cast<uint32_t>(uu & 15), static_cast<uint32_t>(vv & 15));
        ASSERT_EQ(out[k], want) << target << " case " << i << " pixel " << k;
      }
    }
  });
}

// One pixel's texture function and fog as the pixel-by-pixel path does them.
void shadePixel(const GsShadeRule& w, uint32_t texel, uint32_t fog, uint16_t& r, uint16_t& g, uint16_t& b,
                uint16_t& a) {
  // Only the upper limit is needed: the values passed in are sums and products of unsigned numbers
  // and cannot be negative.
  const auto clamp = [](uint32_t v) { return static_cast<uint16_t>(v > 255 ? 255 : v); };
  if (w.textured) {
    const uint32_t tr = texel & 0xFF, tg = texel >> 8 & 0xFF, tb = texel >> 16 & 0xFF, ta = texel >> 24;
    // The incoming alpha is saved because `a` may be overwritten below.
    const uint32_t va = a;
    if (w.tfx == 1) {
      r = static_cast<uint16_t>(tr);
      g = static_cast<uint16_t>(tg);
      b = static_cast<uint16_t>(tb);
      if (w.tcc) a = static_cast<uint16_t>(ta);
    } else {
      // For tfx 2 and 3 the incoming alpha is added to each colour product; for 0 nothing is
      // added. A factor of 128 leaves a colour unchanged, and 255 * 255 >> 7 = 508 is cut to 255.
      const uint32_t add = w.tfx == 0 ? 0 : va;
      r = clamp(((tr * r) >> 7) + add);
      g = clamp(((tg * g) >> 7) + add);
      b = clamp(((tb * b) >> 7) + add);
      // The texel's alpha takes part only when tcc is set: multiplied for tfx 0, added for 2 and
      // taken as it is for 3. Otherwise the incoming alpha stays.
      if (w.tcc) a = w.tfx == 0 ? clamp((ta * va) >> 7) : (w.tfx == 2 ? clamp(ta + va) : static_cast<uint16_t>(ta));
    }
  }
  if (w.fogged) {
    const uint32_t nf = 255 - fog;
    // Fog works on the colour the texture step produced, so the two steps cannot be swapped. The
    // weights add up to 255 but the shift divides by 256, so even fog 255 darkens slightly: 255 *
    // 255 >> 8 is 254.
    r = static_cast<uint16_t>((fog * r + nf * w.fogR) >> 8);
    g = static_cast<uint16_t>((fog * g + nf * w.fogG) >> 8);
    b = static_cast<uint16_t>((fog * b + nf * w.fogB) >> 8);
  }
}

TEST(GsSpanVector, TextureFunctionAndFogEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(83);
    const auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int i = 0; i < 20000; ++i) {
      const GsShadeRule w{pick(4) != 0, pick(4), pick(2) != 0, pick(2) != 0, pick(256), pick(256), pick(256)};
      const uint32_t n = 1 + pick(kGsRunLanes);
      uint32_t texel[kGsRunLanes];
      uint16_t fog[kGsRunLanes], r[kGsRunLanes], g[kGsRunLanes], b[kGsRunLanes], a[kGsRunLanes];
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        texel[k] = static_cast<uint32_t>(rng());
        // Bright texels against bright colours reach the clamps; fog 0 and 255 its ends.
        fog[k] = static_cast<uint16_t>(pick(4) == 0 ? pick(2) * 255 : pick(256));
        r[k] = static_cast<uint16_t>(pick(256));
        g[k] = static_cast<uint16_t>(pick(256));
        b[k] = static_cast<uint16_t>(pick(256));
        a[k] = static_cast<uint16_t>(pick(256));
      }
      uint16_t wr[kGsRunLanes], wg[kGsRunLanes], wb[kGsRunLanes], wa[kGsRunLanes];
      for (uint32_t k = 0; k < n; ++k) {
        // shadePixel changes its colour arguments by reference, so it works on copies and leaves
        // the inputs intact for gsShadeRun, which also writes in place.
        wr[k] = r[k], wg[k] = g[k], wb[k] = b[k], wa[k] = a[k];
        shadePixel(w, texel[k], fog[k], wr[k], wg[k], wb[k], wa[k]);
      }
      gsShadeRun(w, texel, fog, r, g, b, a, n);
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(r[k], wr[k]) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(g[k], wg[k]) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(b[k], wb[k]) << target << " case " << i << " pixel " << k;
        ASSERT_EQ(a[k], wa[k]) << target << " case " << i << " pixel " << k;
      }
    }
  });
}

// The portable variant is there on every machine, so a machine without
// AVX2 still runs (and this test still checks) the baseline.
TEST(GsSpanVector, ThePortableVariantIsAlwaysThere) {
  const std::vector<std::string> targets = gsSpanVectorTargets();
  ASSERT_FALSE(targets.empty());
  // The list's order is part of what is checked: the portable variant comes last, and the first
  // entry is the one in use while nothing is pinned.
  EXPECT_TRUE(targets.back() == "SCALAR" || targets.back() == "EMU128") << targets.back();
  EXPECT_EQ(targets.front(), gsSpanVectorTarget());
  // An unknown name must be refused and must also leave the current choice alone, which the next
  // line checks.
  EXPECT_FALSE(gsSpanVectorUse("no such instruction set"));
  EXPECT_EQ(gsSpanVectorTarget(), targets.front());
}

}  // namespace
