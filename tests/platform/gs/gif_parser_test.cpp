#include "platform/gs/gif_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace gif_parser_test {
namespace {

using namespace gstest;

constexpr uint32_t kFramePage = 40;

uint32_t floatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

class GsGif : public GsTest {};

TEST_F(GsGif, PackedDescriptorsUseTheConsoleLayouts) {
  // ST, RGBAQ, UV, FOG, XYZF3 (no drawing), TEX0_2, CLAMP_1 in one PACKED tag.
  Packet q;
  q.tag(1, 0, 7, 0x8'7'C'A'3'1'2ull);
  q.qw(uint64_t{floatBits(0.25f)} | uint64_t{floatBits(0.75f)} << 32, floatBits(2.0f));  // ST, Q 2
  q.qw(0x11 | uint64_t{0x22} << 32, 0x33 | uint64_t{0x44} << 32);                        // RGBAQ
  q.qw(0x1234 | uint64_t{0x0567} << 32, 0);                                              // UV
  q.qw(0, uint64_t{0x9A} << 36);                                                         // FOG
  q.qw(xyz(1, 2, 3) | uint64_t{0x55} << 56, 0);                                          // XYZF3 as is
  q.qw(0xABCDEF, 0);                                                                     // TEX0_2
  q.qw(0x5, 0);                                                                          // CLAMP_1
  q.put();
  const GsRegisterFile& r = gsRegs();
  EXPECT_EQ(r.reg[GS_ST], uint64_t{floatBits(0.25f)} | uint64_t{floatBits(0.75f)} << 32);
  EXPECT_EQ(r.reg[GS_RGBAQ], 0x44332211u | uint64_t{floatBits(2.0f)} << 32);  // Q from ST
  EXPECT_EQ(r.reg[GS_UV], 0x1234u | uint64_t{0x0567} << 16);
  EXPECT_EQ(r.reg[GS_FOG], uint64_t{0x9A} << 56);
  EXPECT_EQ(r.reg[GS_XYZF3], xyz(1, 2, 3) | uint64_t{0x55} << 56);
  EXPECT_EQ(r.reg[GS_TEX0_2], 0xABCDEFu);
  EXPECT_EQ(r.reg[GS_CLAMP_1], 0x5u);
}

TEST_F(GsGif, PackedXyzf2DrawsWithItsFields) {
  drawInto(0, kFramePage, 1);
  writeRegs({{GS_ZBUF_1, zbuf(50, PSMZ24, false)}, {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})}});
  Packet p;
  p.tag(1, 0, 2, 0x4'1, true, true, kPoint);
  p.qw(0x10 | uint64_t{0x20} << 32, 0x30 | uint64_t{0x80} << 32);           // RGBAQ
  p.qw((3 * 16 + 8) | uint64_t{5 * 16 + 8} << 32, uint64_t{0xABCDE} << 4);  // XYZF2 at (3, 5)
  p.put();
  EXPECT_EQ(read32(kFramePage * 32, 1, 3, 5, 1, 1)[0], 0x80302010u);
  EXPECT_EQ(read32(50 * 32, 1, 3, 5, 1, 1, PSMZ32)[0] & 0xFFFFFF, 0xABCDEu);
}

TEST_F(GsGif, ReglistPadsOddWordCounts) {
  drawInto(0, kFramePage, 1);
  Packet p;
  // Three registers, one loop: three words in two quadwords, then a new tag.
  p.tag(1, 1, 3, 0x5'1'0, false);
  p.qw(kPoint, rgbaq(9, 8, 7, 6));
  p.qw(xyz(16 * 2 + 8, 16 * 2 + 8, 0), 0xDEAD);  // the padding word is not a register
  p.ad({{GS_RGBAQ, rgbaq(1, 2, 3, 4)}});
  p.put();
  EXPECT_EQ(read32(kFramePage * 32, 1, 2, 2, 1, 1)[0], 0x06070809u);
  EXPECT_EQ(gsRegs().reg[GS_RGBAQ], rgbaq(1, 2, 3, 4));
  EXPECT_EQ(gsStats().unknownRegisters, 0u);
}

// A small scene: a texture upload, a textured sprite and a flat triangle.
Packet scene() {
  Packet p;
  std::vector<uint32_t> texels(64);
  for (uint32_t i = 0; i < 64; ++i) texels[i] = i * 0x01030507u;
  Tex0 t;
  t.tw = 3, t.th = 3;
  p.ad({{GS_FRAME_1, frame(kFramePage, 1, PSMCT32)},
        {GS_SCISSOR_1, scissor(0, 63, 0, 63)},
        {GS_BITBLTBUF, uint64_t{1} << 48},
        {GS_TRXREG, 8 | uint64_t{8} << 32},
        {GS_TRXDIR, 0}},
       false);
  p.image(texels.data(), texels.size() * 4, false);
  p.ad({{GS_TEX0_1, tex0(t)},
        {GS_PRIM, kSprite | kTme | kFst},
        {GS_UV, 0},
        {GS_XYZ2, xyz(0, 0, 0)},
        {GS_UV, uv(128, 128)},
        {GS_XYZ2, xyz(256, 256, 0)},
        {GS_PRIM, kTri},
        {GS_RGBAQ, rgbaq(50, 60, 70, 80)},
        {GS_XYZ2, xyz(300, 10, 0)},
        {GS_XYZ2, xyz(900, 400, 0)},
        {GS_XYZ2, xyz(100, 800, 0)}});
  return p;
}

TEST_F(GsGif, PiecesOfAnySizeGiveTheSameResultAsWholePackets) {
  const Packet p = scene();
  p.put();
  const uint64_t whole = gsMemoryHash();
  EXPECT_NE(whole, 0u);
  std::mt19937 rng(3);
  for (int round = 0; round < 5; ++round) {
    gsReset();
    const uint8_t* bytes = static_cast<const uint8_t*>(p.data());
    uint32_t sent = 0;
    while (sent < p.bytes()) {
      const uint32_t n = std::min<uint32_t>(p.bytes() - sent, 1 + static_cast<uint32_t>(rng() % 40));
      gsPathPut(GS_PATH1, bytes + sent, n);
      sent += n;
    }
    gsPathEnd(GS_PATH1);
    EXPECT_EQ(gsMemoryHash(), whole) << "round " << round;
  }
  // A stream run twice from a reset gives the same memory.
  gsReset();
  p.put();
  EXPECT_EQ(gsMemoryHash(), whole);
}

TEST_F(GsGif, PathsKeepTheirOwnState) {
  const Packet p = scene();
  const uint8_t* bytes = static_cast<const uint8_t*>(p.data());
  // The second path's whole packet goes in while the first is half-way through a tag.
  gsPathPut(GS_PATH3, bytes, 40);
  Packet().ad({{GS_TEXA, 0x80}}).put();
  gsPathPut(GS_PATH3, bytes + 40, p.bytes() - 40);
  gsPathEnd(GS_PATH3);
  const uint64_t interleaved = gsMemoryHash();
  gsReset();
  p.put();
  EXPECT_EQ(gsMemoryHash(), interleaved);
  EXPECT_EQ(gsRegs().reg[GS_TEXA], 0u);
}

TEST_F(GsGif, NloopPastTheDataIsCountedAndTheNextPacketWorks) {
  Packet bad;
  bad.tag(5, 0, 1, 0xE);
  bad.qw(0x77, GS_FOGCOL);
  bad.put();
  EXPECT_EQ(gsStats().unfinishedPackets, 1u);
  EXPECT_EQ(gsRegs().reg[GS_FOGCOL], 0x77u);
  Packet().ad({{GS_FOGCOL, 0x99}}).put();
  EXPECT_EQ(gsRegs().reg[GS_FOGCOL], 0x99u);
  EXPECT_EQ(gsStats().unfinishedPackets, 1u);
  // Stray bytes after the last quadword of a put are counted too.
  const uint8_t stray[20] = {};
  gsPut(stray, sizeof stray);
  EXPECT_EQ(gsStats().strayBytes, 4u);
}

TEST_F(GsGif, UnknownRegistersAreCountedAndIgnored) {
  Packet().ad({{0x7F, 1}, {0x30, 2}}).put();
  gsWritePrivileged(0x0500, 3);
  Packet p;
  p.tag(1, 0, 1, 0xB);  // reserved packed descriptor
  p.qw(0, 0);
  p.put();
  EXPECT_EQ(gsStats().unknownRegisters, 4u);
}

// Random tags, register writes and cut-off packets on every path, ended at the close.
void putNoise(uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 1000; ++round) {
    Packet p;
    const int tags = 1 + static_cast<int>(rng() % 4);
    for (int t = 0; t < tags; ++t) {
      const uint32_t nloop = static_cast<uint32_t>(rng() % 6);
      const uint32_t flg = static_cast<uint32_t>(rng() % 4);
      const uint32_t nreg = static_cast<uint32_t>(rng() % 17);
      p.tag(nloop, flg, nreg, rng(), rng() % 2 == 0, rng() % 2 == 0, static_cast<uint32_t>(rng() % 2048));
      const int data = static_cast<int>(rng() % 12);
      for (int d = 0; d < data; ++d) {
        // Keep drawn primitives small: coordinates near the origin, small offsets.
        p.qw(rng() & 0x00FF00FF00FF00FFull, rng());
      }
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(p.data());
    gsPathPut(static_cast<GsPath>(rng() % 4), bytes, p.bytes() - static_cast<uint32_t>(rng() % 16));
    if (rng() % 3 == 0) gsPathEnd(static_cast<GsPath>(rng() % 4));
  }
  for (uint32_t path = 0; path < 4; ++path) gsPathEnd(static_cast<GsPath>(path));
}

// Every register a flat point in context 1 depends on, then the point at (x, y).
Packet knownPoint(uint32_t x, uint32_t y, uint64_t colour) {
  Packet p;
  p.ad({{GS_PRMODECONT, 1},
        {GS_FRAME_1, frame(kFramePage, 1, PSMCT32)},
        {GS_ZBUF_1, zbuf(400, PSMZ24, true)},
        {GS_XYOFFSET_1, xyoffset(0, 0)},
        {GS_SCISSOR_1, scissor(0, 2047, 0, 2047)},
        {GS_TEST_1, testReg(PixelTests{})},
        {GS_FBA_1, 0},
        {GS_DTHE, 0},
        {GS_SCANMSK, 0},
        {GS_PRIM, kPoint},
        {GS_RGBAQ, colour},
        {GS_XYZ2, xyz(x * 16, y * 16, 0)}});
  return p;
}

bool sameStats(const GsStats& a, const GsStats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(GsGif, RandomPacketsRunCleanly) {
  putNoise(2024);
  EXPECT_GT(gsStats().unfinishedPackets + gsStats().unknownRegisters, 0u) << "the noise holds refused input";

  // The same noise from the same start leaves the same GS: nothing depends on stale or host state.
  const uint64_t memory = gsMemoryHash();
  const GsRegisterFile regs = gsRegs();
  const GsStats stats = gsStats();
  gsReset();
  putNoise(2024);
  EXPECT_EQ(gsMemoryHash(), memory);
  EXPECT_EQ(std::memcmp(gsRegs().reg, regs.reg, sizeof regs.reg), 0);
  EXPECT_TRUE(sameStats(gsStats(), stats));

  // Every path takes a whole packet again and draws its point, refusing nothing.
  fill32(kFramePage * 32, 1, 64, 32, 0);
  for (uint32_t path = 0; path < 4; ++path) {
    const GsStats before = gsStats();
    const uint32_t colour = 0x80000000u | (path + 1) * 0x102030u;
    const Packet p = knownPoint(3 + path, 5, rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x80));
    gsPathPut(static_cast<GsPath>(path), p.data(), p.bytes());
    gsPathEnd(static_cast<GsPath>(path));
    EXPECT_EQ(read32(kFramePage * 32, 1, 3 + path, 5, 1, 1)[0], colour) << "path " << path;
    EXPECT_TRUE(sameStats(gsStats(), before)) << "path " << path;
  }
  EXPECT_EQ(read32(kFramePage * 32, 1, 7, 5, 1, 1)[0], 0u) << "one pixel each";

  // And an image transfer lands where it is sent.
  std::vector<uint32_t> image(8 * 8);
  for (size_t i = 0; i < image.size(); ++i) image[i] = 0x80000000u | static_cast<uint32_t>(i * 0x010203u);
  upload32(60 * 32, 1, 8, 8, image);
  EXPECT_EQ(read32(60 * 32, 1, 0, 0, 8, 8), image);
}

// Textured, fogged triangle strips as the vector-unit programs send them
// (PACKED loops of ST, RGBAQ, XYZ2, some with ADC set, tags of several
// lengths, in pieces of any size, with the bits a PACKED field ignores set
// at random) draw what the same vertices draw as A+D register writes, the
// register path written out plainly.
TEST_F(GsGif, VertexLoopsDrawAsTheirRegisterWrites) {
  std::mt19937 rng(65);
  struct Vert {
    uint64_t st, colour, xyz;
    float q;
    bool adc;
    uint64_t noise[5];  // ignored bits: ST's upper half, RGBAQ's and XYZ2's quadwords
  };
  std::vector<std::vector<Vert>> tags;
  for (int t = 0; t < 12; ++t) {
    std::vector<Vert> run(1 + rng() % 30);
    for (Vert& v : run) {
      v.q = 0.5f + static_cast<float>(rng() % 64) / 32.0f;
      v.st = st(static_cast<float>(rng() % 64) / 64.0f * v.q, static_cast<float>(rng() % 64) / 64.0f * v.q);
      v.colour = rgbaq(rng() % 256, rng() % 256, rng() % 256, rng() % 256);
      v.xyz = xyz(rng() % (64 * 16), rng() % (64 * 16), rng() % 0x10000);
      v.adc = rng() % 8 == 0;
      const uint64_t wide = uint64_t{rng()} << 32 | rng();
      v.noise[0] = wide & ~uint64_t{0xFFFFFFFF};                                     // ST hi past Q
      v.noise[1] = (wide ^ rng()) & 0xFFFFFF00FFFFFF00ull;                            // RGBAQ lo past R, G
      v.noise[2] = (wide * 3) & 0xFFFFFF00FFFFFF00ull;                                // past B, A
      v.noise[3] = (wide * 5) & 0xFFFF0000FFFF0000ull;                                // XYZ2 lo past X, Y
      v.noise[4] = (wide * 7) & ~(uint64_t{0xFFFFFFFF} | uint64_t{1} << 47);           // past Z and ADC
    }
    tags.push_back(run);
  }
  auto setUp = [] {
    drawInto(0, kFramePage, 1);
    std::vector<uint32_t> texels(64);
    for (uint32_t i = 0; i < 64; ++i) texels[i] = 0x80000000u | i * 0x01030507u;
    upload32(60 * 32, 1, 8, 8, texels);
    Tex0 t;
    t.tbp = 60 * 32, t.tw = 3, t.th = 3;
    // The fog value every vertex takes from its register; depth decides which strip shows.
    writeRegs({{GS_TEX0_1, tex0(t)},
               {GS_FOG, uint64_t{0x5A} << 56},
               {GS_FOGCOL, 0x30C060},
               {GS_ZBUF_1, zbuf(50, PSMZ24, false)},
               {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 2})}});
  };
  constexpr uint32_t kPrim = kStrip | kIip | kTme | kFge;

  setUp();
  for (const auto& run : tags) {
    Packet p;
    p.ad({{GS_PRIM, kPrim}}, false);
    for (size_t i = 0; i < run.size(); ++i) {
      const Vert& v = run[i];
      uint32_t qb;
      std::memcpy(&qb, &v.q, 4);
      p.ad({{GS_ST, v.st}, {GS_RGBAQ, (v.colour & 0xFFFFFFFFu) | uint64_t{qb} << 32}, {v.adc ? GS_XYZ3 : GS_XYZ2, v.xyz}},
           i + 1 == run.size());
    }
    p.put();
  }
  const uint64_t memory = gsMemoryHash();
  const GsRegisterFile regs = gsRegs();

  for (int round = 0; round < 4; ++round) {
    gsReset();
    setUp();
    Packet p;
    for (size_t t = 0; t < tags.size(); ++t) {
      p.tag(static_cast<uint32_t>(tags[t].size()), 0, 3, 0x512, t + 1 == tags.size(), true, kPrim);
      for (const Vert& v : tags[t]) {
        uint32_t qb;
        std::memcpy(&qb, &v.q, 4);
        p.qw(v.st, qb | v.noise[0]);
        p.qw((v.colour & 0xFF) | (v.colour >> 8 & 0xFF) << 32 | v.noise[1],
             (v.colour >> 16 & 0xFF) | (v.colour >> 24 & 0xFF) << 32 | v.noise[2]);
        p.qw((v.xyz & 0xFFFF) | (v.xyz >> 16 & 0xFFFF) << 32 | v.noise[3],
             (v.xyz >> 32) | uint64_t{v.adc ? 1u : 0u} << 47 | v.noise[4]);
      }
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(p.data());
    uint32_t sent = 0;
    while (sent < p.bytes()) {  // round 0 whole, then pieces that split loops and quadwords
      const uint32_t n = round == 0 ? p.bytes() : std::min<uint32_t>(p.bytes() - sent, 1 + rng() % (60 * round));
      gsPathPut(GS_PATH1, bytes + sent, n);
      sent += n;
    }
    gsPathEnd(GS_PATH1);
    EXPECT_EQ(gsMemoryHash(), memory) << "round " << round;
    for (uint32_t r : {GS_ST, GS_RGBAQ, GS_XYZ2, GS_XYZ3, GS_PRIM})
      EXPECT_EQ(gsRegs().reg[r], regs.reg[r]) << "round " << round << " register " << r;
  }
}

}  // namespace

}  // namespace gif_parser_test
