// The VU1 programs' GIF output: every byte kicked to PATH1 (read back from a
// GS capture) against a plain model of the packets, which converts each
// vertex where it is sent, on seeded strips, lists and clipped triangles that
// run over several packets.
#include "platform/vu/gif_emitter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/gs/capture.h"
#include "platform/gs/gs.h"
#include "platform/vu/vu.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using gstest::path1Bytes;

constexpr uint32_t kOutput = 800;
constexpr uint32_t kMaxPacket = (kVu1DataQwords - kOutput - 1) / 3;

ClipVertex randomVertex(std::mt19937& rng) {
  auto any = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 100000) / 100000.0f; };
  ClipVertex v{};
  for (int k = 0; k < 4; ++k) v.clip[k] = any(-1.5f, 1.5f);
  v.clip[3] = any(0.2f, 1.2f);
  for (int k = 0; k < 3; ++k) v.screen[k] = any(-2000.0f, 70000.0f);
  v.screen[2] = any(-10.0f, 3.0e7f);
  v.screen[3] = rng() % 10 == 0 ? any(-1.0f, 0.0f) : any(0.01f, 4.0f);  // some behind the eye
  v.st[0] = any(-4.0f, 4.0f);
  v.st[1] = any(-4.0f, 4.0f);
  for (float& c : v.rgba) c = any(-20.0f, 300.0f);
  if (rng() % 50 == 0) v.rgba[rng() % 4] = std::numeric_limits<float>::quiet_NaN();
  return v;
}

// ---- The model: each vertex converted as it is sent.

uint32_t modelColour(float c) {
  if (!(c > 0.0f)) return 0;
  return c >= 255.0f ? 255 : static_cast<uint32_t>(static_cast<int32_t>(c));
}
uint32_t modelFixed4(float v) {
  const float f = v * 16.0f;
  if (!(f > 0.0f)) return 0;
  return f >= 65535.0f ? 0xFFFF : static_cast<uint32_t>(f);
}
uint32_t modelDepth(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 16777215.0f ? 0xFFFFFF : static_cast<uint32_t>(v);
}

// A vertex's three quadwords, each field converted on its own.
void modelWords(const ClipVertex& v, uint32_t w[12]) {
  const float inv = v.screen[3] > 0.0f ? 1.0f / v.screen[3] : 0.0f;
  const float st[4] = {v.st[0] * inv, v.st[1] * inv, inv, 0.0f};
  std::memcpy(w, st, 16);
  for (int k = 0; k < 4; ++k) w[4 + k] = modelColour(v.rgba[k]);
  w[8] = modelFixed4(v.screen[0] * inv);
  w[9] = modelFixed4(v.screen[1] * inv);
  w[10] = modelDepth(v.screen[2] * inv);
  w[11] = 0;
}

void appendWords(std::vector<uint8_t>& out, const uint32_t* w, int n) {
  const auto* b = reinterpret_cast<const uint8_t*>(w);
  out.insert(out.end(), b, b + 4 * n);
}

struct Model {
  std::vector<uint8_t> bytes;  // every packet kicked
  std::vector<uint32_t> pending;
  uint64_t prim = 0;
  bool strip = false;
  uint32_t count = 0, history = 0;
  ClipVertex last[2]{};

  void flush() {
    if (count == 0) return;
    const uint64_t tag[2] = {count | 1ull << 15 | 1ull << 46 | (prim & 0x7FF) << 47 | 3ull << 60, 0x512};
    appendWords(bytes, reinterpret_cast<const uint32_t*>(tag), 4);
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(pending.data()),
                 reinterpret_cast<const uint8_t*>(pending.data() + pending.size()));
    pending.clear();
    count = 0;
  }
  void begin(uint64_t p, bool s) {
    flush();
    prim = p;
    strip = s;
    history = 0;
  }
  void put(const ClipVertex& v, bool adc) {
    uint32_t w[12];
    modelWords(v, w);
    if (adc) w[11] = 0x8000u;
    pending.insert(pending.end(), w, w + 12);
    ++count;
  }
  void vertex(const ClipVertex& v, bool adc) {
    const uint32_t cap = strip ? kMaxPacket : kMaxPacket - kMaxPacket % 3;
    if (count == cap) {
      flush();
      if (strip && history >= 2) {
        put(last[0], true);
        put(last[1], true);
      }
    }
    put(v, adc);
    last[0] = last[1];
    last[1] = v;
    ++history;
  }
  void clipped(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    const uint32_t oa = clipOutcode(a.clip), ob = clipOutcode(b.clip), oc = clipOutcode(c.clip);
    if ((oa & ob & oc) != 0) return;
    if ((oa | ob | oc) == 0) {
      vertex(a, false);
      vertex(b, false);
      vertex(c, false);
      return;
    }
    ClipVertex poly[kClipMaxVerts];
    const int n = clipTriangle(a, b, c, poly);
    for (int i = 1; i + 1 < n; ++i) {
      vertex(poly[0], false);
      vertex(poly[i], false);
      vertex(poly[i + 1], false);
    }
  }
};

TEST(VuGifEmitter, PacketsHoldEveryVertexAsItsValuesSayAcrossPacketsAndClipping) {
  const std::string capture = testing::TempDir() + "vu_gif_emitter_test_" + std::to_string(getpid()) + ".qmgs";
  std::mt19937 rng(1215);
  for (int round = 0; round < 6; ++round) {
    gsReset();
    vuReset(1);
    Model model;
    ASSERT_TRUE(gsCaptureStart(capture.c_str()));
    {
      VuGifEmitter e(vuDataMemory(1), kVu1DataQwords, kOutput);
      for (int run = 0; run < 8; ++run) {
        const uint32_t n = 3 + rng() % 200;  // up to three packets of a strip
        std::vector<VuEmitVertex> v(n);
        for (uint32_t i = 0; i < n; ++i) vuEmitVertexSet(v[i], randomVertex(rng), true);
        const uint64_t prim = 0x1B | (rng() % 2) << 9;
        switch (rng() % 3) {
          case 0:  // a strip, some vertices adding no triangle; packed and unpacked vertices mixed
            e.begin(prim | 4, true);
            model.begin(prim | 4, true);
            for (uint32_t i = 0; i < n; ++i) {
              const bool adc = i < 2 || rng() % 7 == 0;
              if (i % 2 == 0) {
                e.vertex(v[i].gif(), adc);
              } else {
                e.vertex(v[i].v, adc);
              }
              model.vertex(v[i].v, adc);
            }
            break;
          case 1:  // a list of clipped triangles from packed vertices
            e.begin(prim | 3, false);
            model.begin(prim | 3, false);
            for (uint32_t i = 2; i < n; ++i) {
              vuEmitClippedTriangle(e, v[i - 2], v[i - 1], v[i]);
              model.clipped(v[i - 2].v, v[i - 1].v, v[i].v);
            }
            break;
          default:  // the same from unpacked vertices
            e.begin(prim | 3, false);
            model.begin(prim | 3, false);
            for (uint32_t i = 0; i + 2 < n; i += 3) {
              vuEmitClippedTriangle(e, v[i].v, v[i + 1].v, v[i + 2].v);
              model.clipped(v[i].v, v[i + 1].v, v[i + 2].v);
            }
            break;
        }
      }
    }
    model.flush();
    ASSERT_TRUE(gsCaptureStop());
    const std::vector<uint8_t> sent = path1Bytes(capture);
    std::remove(capture.c_str());
    ASSERT_GT(model.bytes.size(), 16u * 3 * kMaxPacket) << "more than one packet";
    ASSERT_EQ(sent.size(), model.bytes.size()) << "round " << round;
    for (size_t i = 0; i < sent.size(); ++i)
      ASSERT_EQ(sent[i], model.bytes[i]) << "round " << round << " byte " << i << " of quadword " << i / 16;
  }
}

// Every field at the edges of its conversion: values either side of each
// clamp, zeros of both signs, infinities and NaN, under eyes near, far,
// behind and at a 1 / w that overflows; a vertex packed whole against each
// field converted on its own.
TEST(VuGifEmitter, PackedVerticesEqualTheFieldByFieldConversionsAtTheirEdges) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float colours[] = {nan,  -kInf, -1.0f, -0.0f,      0.0f,    1e-30f,      0.5f, 1.0f,
                           127.9f, 254.99998f, 255.0f, 255.00002f, 1e10f, 3e9f, kInf};
  // x and y: 4095.9375 x 16 is 65535, the field's top.
  const float positions[] = {nan,         -kInf,    -3.0f,      -0.0f,  0.0f,  0.03f,   0.0625f, 100.7f,
                             4095.93f,    4095.9375f, 4096.0f, 1e6f,   3e9f,  1e30f,   kInf};
  const float depths[] = {nan, -kInf, -5.0f, -0.0f, 0.0f, 0.7f, 65535.5f, 16777214.0f, 16777215.0f, 16777216.0f,
                          3e9f, 1e30f, kInf};
  const float eyes[] = {1.0f, 0.5f, 3.0f, 1e-3f, 1e-45f, 0.0f, -0.0f, -2.0f, kInf, nan};
  const size_t nc = std::size(colours), np = std::size(positions), nd = std::size(depths);
  uint32_t cases = 0;
  for (const float w : eyes) {
    for (size_t i = 0; i < nc * np * nd; i += 7) {
      ClipVertex v{};
      for (int k = 0; k < 4; ++k) v.rgba[k] = colours[(i + 3 * static_cast<size_t>(k)) % nc];
      v.screen[0] = positions[i % np];
      v.screen[1] = positions[(i / np + 5) % np];
      v.screen[2] = depths[i % nd];
      v.screen[3] = w;
      v.st[0] = positions[(i + 2) % np];
      v.st[1] = -colours[i % nc];
      uint32_t want[12];
      modelWords(v, want);
      const GifVertex got = vuGifVertex(v);
      for (int k = 0; k < 12; ++k)
        ASSERT_EQ(got.w[k], want[k]) << "word " << k << " of case " << i << " at w " << w;
      ++cases;
    }
  }
  EXPECT_GT(cases, 2000u);
}

}  // namespace

namespace {

using namespace gstest;

// Draws seeded strips and lists through an emitter (culling or not) into a
// GS whose two contexts have their own offset and scissor; returns the
// bytes kicked to PATH1.
size_t drawCulledOrNot(bool cull, uint32_t seed, const std::string& capture) {
  gsReset();
  vuReset(1);
  for (uint32_t ctx = 0; ctx < 2; ++ctx) drawInto(ctx, 40 + 10 * ctx, 2);
  writeRegs({{GS_PRMODECONT, 1},
             {GS_XYOFFSET_1, xyoffset(1000 * 16, 900 * 16)},
             {GS_SCISSOR_1, scissor(8, 71, 4, 59)},
             {GS_XYOFFSET_2, xyoffset(1100 * 16 + 5, 800 * 16 + 11)},
             {GS_SCISSOR_2, scissor(0, 127, 20, 40)}});
  EXPECT_TRUE(gsCaptureStart(capture.c_str()));
  std::mt19937 rng(seed);
  {
    VuGifEmitter e(vuDataMemory(1), kVu1DataQwords, kOutput, cull);
    for (int run = 0; run < 24; ++run) {
      const uint32_t ctx = rng() % 2;
      const GsDrawBounds b = gsDrawBounds(ctx << 9);
      // Each run's vertices within 12 pixels of a point round the scissor, a
      // third of them within a few sixteenths of its edges' centres.
      auto around = [&](int32_t lo, int32_t hi) {
        return lo - 60 * 16 + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 120 * 16));
      };
      const int32_t cx = around(b.x0, b.x1), cy = around(b.y0, b.y1);
      auto coordinate = [&](int32_t centre, int32_t lo, int32_t hi) {
        if (rng() % 3 == 0) return (rng() % 2 == 0 ? lo : hi) + static_cast<int32_t>(rng() % 41) - 20;
        return centre + static_cast<int32_t>(rng() % (24 * 16)) - 12 * 16;
      };
      const uint32_t n = 3 + rng() % 300;
      const uint64_t prim = 0x08 | uint64_t{ctx} << 9;  // Gouraud
      const bool strip = rng() % 2 == 0;
      e.begin(prim | (strip ? 4 : 3), strip);
      for (uint32_t i = 0; i < n; ++i) {
        ClipVertex v{};
        v.clip[3] = 1.0f;
        v.screen[0] = static_cast<float>(coordinate(cx, b.x0, b.x1)) / 16.0f;
        v.screen[1] = static_cast<float>(coordinate(cy, b.y0, b.y1)) / 16.0f;
        v.screen[2] = static_cast<float>(rng() % 100000);
        v.screen[3] = 1.0f;
        for (float& c : v.rgba) c = static_cast<float>(rng() % 256);
        e.vertex(v, strip && (i < 2 || rng() % 9 == 0));
      }
    }
  }
  EXPECT_TRUE(gsCaptureStop());
  const size_t sent = path1Bytes(capture).size();
  std::remove(capture.c_str());
  return sent;
}

}  // namespace

// Culling leaves out the triangles that cover no pixel centre of their
// context's scissor, those whose box ends a sixteenth short of an edge's
// centres among them, and no other: the GS's memory is the same byte for
// byte, from fewer vertices.
TEST(VuGifEmitter, CullingDrawsTheSameFromFewerVertices) {
  const std::string capture = testing::TempDir() + "vu_gif_emitter_cull_" + std::to_string(getpid()) + ".qmgs";
  for (uint32_t seed : {3u, 4u, 5u}) {
    const size_t all = drawCulledOrNot(false, seed, capture);
    const uint64_t drawn = gsMemoryHash();
    const std::vector<uint8_t> memory(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes);
    const size_t culled = drawCulledOrNot(true, seed, capture);
    EXPECT_TRUE(std::vector<uint8_t>(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes) == memory) << "seed " << seed;
    EXPECT_LT(culled, all * 3 / 4) << "seed " << seed << ": most runs lie off the scissor";
    gsReset();
    EXPECT_NE(gsMemoryHash(), drawn) << "the triangles drew something";
  }
}
