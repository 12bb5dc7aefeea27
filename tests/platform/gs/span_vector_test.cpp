// The span loops' vector stages against one pixel at a time, in every
// instruction set this machine runs (the portable one always among them):
// seeded tables of texture coordinates and blends, every value the same.
// The staged loops that call them are compared with the pixel-by-pixel path
// in triangle_path_test.cpp, also per instruction set.
#include "platform/gs/span_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// One pixel as the pixel-by-pixel path computes it.
int32_t floorFixed(double v) {
  if (!(v > -1073741824.0 && v < 1073741824.0)) v = 0.0;
  const int32_t t = static_cast<int32_t>(v);
  return t - (v < static_cast<double>(t) ? 1 : 0);
}

void stqPixel(const GsStqRow& r, uint32_t at, int32_t& u, int32_t& v) {
  const double x = static_cast<double>(at);
  const double q = (r.q + r.stepQ * x) * r.inv;
  const double s = (r.s + r.stepS * x) * r.inv, t = (r.t + r.stepT * x) * r.inv;
  u = floorFixed(s / q * r.width * 16.0);
  v = floorFixed(t / q * r.height * 16.0);
}

uint32_t blendChannel(const GsBlendRule& rule, int32_t cs, int32_t cd, int32_t coef) {
  const int32_t x = rule.a == 0 ? cs : (rule.a == 1 ? cd : 0);
  const int32_t y = rule.b == 0 ? cs : (rule.b == 1 ? cd : 0);
  const int32_t z = rule.d == 0 ? cs : (rule.d == 1 ? cd : 0);
  const int32_t v = (((x - y) * coef) >> 7) + z;
  if (rule.clamp) return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32_t>(v));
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
    if (::testing::Test::HasFatalFailure()) break;
  }
  gsSpanVectorUse("");
}

// A double of any sign and a wide spread of magnitudes, now and then zero.
double spread(std::mt19937& rng) {
  if (rng() % 16 == 0) return 0.0;
  const double m = static_cast<double>(rng()) / 4294967296.0;
  const double v = std::ldexp(m, static_cast<int>(rng() % 60) - 30);
  return rng() % 2 != 0 ? -v : v;
}

TEST(GsSpanVector, TexelCoordinatesEqualThePixelPathInEveryInstructionSet) {
  forEveryTarget([](const std::string& target) {
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i) {
      GsStqRow r{};
      if (i % 2 == 0) {  // a race's perspective: Q near 1, S and T in a few texture widths
        r.inv = 1.0 / static_cast<double>(1 + rng() % 100000);
        r.q = static_cast<double>(rng() % 200000) * (0.25 + (rng() % 1000) / 250.0);
        r.s = (static_cast<double>(rng() % 600000) - 200000.0);
        r.t = (static_cast<double>(rng() % 600000) - 200000.0);
        r.stepQ = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
        r.stepS = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
        r.stepT = static_cast<double>(static_cast<int32_t>(rng() % 20001) - 10000);
      } else {  // anything: zero and negative Q, quotients past 2^30
        r = GsStqRow{spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), spread(rng), 0, 0};
      }
      r.width = static_cast<double>(1u << (rng() % 11));
      r.height = static_cast<double>(1u << (rng() % 11));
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
  const GsStqRow rows[] = {
      {1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 64, 64},     // S / 0
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 64, 64},     // 0 / 0
      {inf, -inf, 1.0, 0.0, 0.0, 0.0, 1.0, 64, 64},    // infinite S and T
      {nan, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 64, 64},     // NaN S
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
      for (uint32_t k = 0; k < kGsRunLanes; ++k) {
        dest[k] = static_cast<uint32_t>(rng());
        r[k] = static_cast<uint16_t>(rng() % 256);
        g[k] = static_cast<uint16_t>(rng() % 256);
        b[k] = static_cast<uint16_t>(rng() % 256);
        a[k] = static_cast<uint16_t>(rng() % 256);
      }
      uint16_t wr[kGsRunLanes], wg[kGsRunLanes], wb[kGsRunLanes];
      for (uint32_t k = 0; k < n; ++k) {
        wr[k] = r[k], wg[k] = g[k], wb[k] = b[k];
        if (!rule.all && a[k] < 128) continue;
        const uint32_t d = dest[k];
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

// The portable variant is there on every machine, so a machine without
// AVX2 still runs (and this test still checks) the baseline.
TEST(GsSpanVector, ThePortableVariantIsAlwaysThere) {
  const std::vector<std::string> targets = gsSpanVectorTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_TRUE(targets.back() == "SCALAR" || targets.back() == "EMU128") << targets.back();
  EXPECT_EQ(targets.front(), gsSpanVectorTarget());
  EXPECT_FALSE(gsSpanVectorUse("no such instruction set"));
  EXPECT_EQ(gsSpanVectorTarget(), targets.front());
}

}  // namespace
