/*
 * Checks the register values that the graphics library helpers build, and what they do when sent
 * to the emulated GS. The environment tests compare packed fields bit by bit, the clear test sends
 * a whole packet and reads colour and depth back, and the last test follows the wait for a blank
 * through its callback and field result.
 */
#include "platform/libgraph/libgraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gs/gs.h"
#include "platform/kernel/vblank.h"

namespace {

TEST(LibGraph, DefaultDrawEnvironmentFollowsTheLibraryDefaults) {
  sceGsDrawEnv2 env;
  // The result 8 matches the eight registers checked below.
  EXPECT_EQ(sceGsSetDefDrawEnv2(&env, PSMCT32, 640, 448, 3, PSMZ24), 8);
  EXPECT_EQ(env.frame.addr, uint64_t{GS_FRAME_2});
  // The buffer width is stored in units of 64 pixels: 640 / 64 = 10.
  EXPECT_EQ(env.frame.data, uint64_t{10} << 16);
  EXPECT_EQ(env.zbuf.data, 140u | uint64_t{1} << 24) << "depth after the 140 frame pages, Z24";
  // Offsets have 4 fraction bits and centre the picture on 2048: (2048 - 320) * 16 = 0x6C00 and
  // (2048 - 224) * 16 = 0x7200.
  EXPECT_EQ(env.xyoffset.data, 0x6C00u | uint64_t{0x7200} << 32);
  EXPECT_EQ(env.scissor.data, uint64_t{639} << 16 | uint64_t{447} << 48);
  EXPECT_EQ(env.prmodecont.data, 1u);
  EXPECT_EQ(env.colclamp.data, 1u);
  EXPECT_EQ(env.dthe.data, 0u);
  EXPECT_EQ(env.test.data, 0x70000u) << "ZTE, ZTST greater";
  EXPECT_EQ(env.test.addr, uint64_t{GS_TEST_2});
}

TEST(LibGraph, ClearWithDepthTestZeroWritesDepthEverywhereThenRestoresTest) {
  gsReset();
  struct alignas(16) {
    GsGifTag tag;
    sceGsDrawEnv1 draw;
    sceGsClear clear;
  } packet;
  // 14 registers follow the tag: 8 from the draw environment and 6 from the clear. The members
  // must stay adjacent in this order, since they are sent as one packet.
  packet.tag = gsGifTagAd(14, true);
  sceGsSetDefDrawEnv(&packet.draw, PSMCT32, 64, 32, 3, PSMZ24);
  sceGsSetDefClear(&packet.clear, 0, 2048 - 32, 2048 - 16, 64, 32, 1, 2, 3, 4, 0x123456);
  sceGsPutDrawEnv(&packet.tag);
  const GsRect colour = {0, 1, PSMCT32, 0, 0, 64, 32};
  const GsRect depth = {32, 1, PSMZ24, 0, 0, 64, 32};  // page 1: after the one-page frame
  std::vector<uint32_t> c(64 * 32);
  std::vector<uint8_t> z(gsRectBytes(depth));  // three bytes a pixel
  ASSERT_TRUE(gsReadRect(colour, c.data(), c.size() * 4));
  ASSERT_TRUE(gsReadRect(depth, z.data(), z.size()));
  for (size_t i = 0; i < c.size(); ++i) {
    // Red is the lowest byte, so 1, 2, 3, 4 read back as 0x04030201.
    ASSERT_EQ(c[i], 0x04030201u) << i;
    ASSERT_EQ(z[3 * i] | z[3 * i + 1] << 8 | z[3 * i + 2] << 16, 0x123456) << i;
  }
  EXPECT_EQ(gsRegs().reg[GS_TEST_1], 0x70000u);
}

TEST(LibGraph, HalfOffsetMovesOnlyTheOddField) {
  sceGsDrawEnv1 env;
  sceGsSetDefDrawEnv(&env, PSMCT32, 640, 448, 1, PSMZ24);
  sceGsSetHalfOffset(&env, 2048, 2048, 1);
  // 8 is half a pixel with 4 fraction bits, and only the vertical offset moves.
  EXPECT_EQ(env.xyoffset.data, 0x6C00u | uint64_t{0x7200 + 8} << 32);
  sceGsSetHalfOffset(&env, 2048, 2048, 0);
  EXPECT_EQ(env.xyoffset.data, 0x6C00u | uint64_t{0x7200} << 32);
}

TEST(LibGraph, DisplayEnvironmentShowsTheWholeBuffer) {
  sceGsDispEnv disp;
  sceGsSetDefDispEnv(&disp, PSMCT32, 640, 448, 0, 0);
  EXPECT_EQ(gsBits(disp.dispfb, 9, 6), 10u);
  // The width is stored minus one in magnified units, so dividing by the magnification gives back
  // 640 pixels.
  EXPECT_EQ((gsBits(disp.display, 32, 12) + 1) / (gsBits(disp.display, 23, 4) + 1), 640u);
  EXPECT_EQ(gsBits(disp.display, 44, 11) + 1, 448u);
}

int g_callbackCalls = 0;
int countCallback() { return ++g_callbackCalls; }

TEST(LibGraph, SyncVWaitsOneBlankRunsTheCallbackAndReportsTheProgressiveField) {
  const GsVSyncCallback old = sceGsSyncVCallback(countCallback);
  const uint64_t before = kernelVblankCount();
  g_callbackCalls = 0;
  EXPECT_EQ(sceGsSyncV(0), 1);
  EXPECT_EQ(kernelVblankCount(), before + 1);
  EXPECT_EQ(g_callbackCalls, 1);
  EXPECT_NE(gsReadPrivileged(GS_CSR) & kGsCsrField, 0u);
  kernelVblankAlternateField(true);
  // With alternation on, the first wait reports field 0 and the next reports 1.
  EXPECT_EQ(sceGsSyncV(0), 0);
  EXPECT_EQ(sceGsSyncV(0), 1);
  kernelVblankAlternateField(false);
  // Setting a callback returns the previous one, so this both restores the old callback and proves
  // that countCallback was still installed.
  EXPECT_EQ(sceGsSyncVCallback(old), countCallback);
}

}  // namespace
