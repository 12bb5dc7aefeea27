/*
 * Checks the draw environments, the GS register packets kept for each of the two contexts. Setters
 * edit the packet that drawEnvPtr1 or drawEnvPtr2 points to. A send appends one DMA tag referring
 * to that packet and moves the pointer on to another that starts from the default, so a test that
 * wants to inspect a sent packet has to save the pointer first.
 */
#include "engine/frame/draw_env.h"

#include "engine/start/engine_init.h"
#include "engine_fixture.h"
#include "platform/kernel/bus.h"

namespace {

using DrawEnvTest = EngineTest;

// The low byte selects the blend and the upper half holds the fixed factor. For 50 the factor is
// 64, half of the 128 that the GS takes as one; for 100 and -1 it stays 0 and the blend uses
// source alpha.
TEST_F(DrawEnvTest, AlphaModesOfContext2) {
  ovSetAlphaEnv2(2, 100);
  EXPECT_EQ(drawEnvPtr2->gs_alpha.alpha.data, 0x42u);
  ovSetAlphaEnv2(2, 50);
  EXPECT_EQ(drawEnvPtr2->gs_alpha.alpha.data, 0x62u | uint64_t{64} << 32);
  ovSetAlphaEnv2(1, -1);
  EXPECT_EQ(drawEnvPtr2->gs_alpha.alpha.data, 0x44u);
}

TEST_F(DrawEnvTest, SendsAppendReferencesAndStartTheNextFromTheDefault) {
  frame();
  ovEngineBeginFrame();
  _sceDmaTag* first = ovEngineDmaTagPtr;
  _DrawEnv* sent1 = drawEnvPtr1;
  _DrawEnv* sent2 = drawEnvPtr2;
  ovSetTextureEnv2Wrap(0);
  ovSendDrawEnv1();
  ovSendDrawEnv2();
  EXPECT_EQ(first[0].id, kDmaRef);
  // One quadword of header and the 17 that its DIRECT code announces (0x11 in 0x50000011) make 18.
  EXPECT_EQ(first[0].qwc, 18);
  EXPECT_EQ(first[0].next, busAddr(sent1));
  EXPECT_EQ(first[1].id, kDmaRefs);
  EXPECT_EQ(first[1].qwc, 18);
  EXPECT_EQ(first[1].next, busAddr(sent2));
  EXPECT_EQ(ovEngineDmaTagPtr, first + 2);
  EXPECT_EQ(ovTextureContextCount, 2u);
  EXPECT_EQ(sent2->gs_tex.clamp.data, 0u) << "the sent packet keeps its edit";
  EXPECT_EQ(drawEnvPtr2->gs_tex.clamp.data, 5u) << "the next starts from the default";
  EXPECT_EQ(drawEnvPtr1->header.vifCode[3], 0x50000011u);
  ovEngineEndFrame();
}

// TEX0 takes width and height as powers of two, so 8 and 7 mean 256 by 128 texels. The FLUSHA in
// vifCode[2] stands before the DIRECT in vifCode[3], so earlier drawing finishes before the
// texture changes.
TEST_F(DrawEnvTest, TextureSetsTex0AndFlushes) {
  ov_texture_handle h{};
  h.texAdr = 13440;
  h.bufWidth = 4;
  h.texType = 0x13;
  h.width2 = 8;
  h.height2 = 7;
  h.palAdr = 13700;
  ovSetDrawEnv1Texture(&h);
  const uint64_t t = drawEnvPtr1->gs_tex.tex0.data;
  EXPECT_EQ(gsBits(t, 0, 14), 13440u);
  EXPECT_EQ(gsBits(t, 14, 6), 4u);
  EXPECT_EQ(gsBits(t, 20, 6), 0x13u);
  EXPECT_EQ(gsBits(t, 26, 4), 8u);
  EXPECT_EQ(gsBits(t, 30, 4), 7u);
  EXPECT_EQ(gsBits(t, 34, 1), 1u) << "TCC of the default stays";
  EXPECT_EQ(gsBits(t, 37, 14), 13700u);
  EXPECT_EQ(gsBits(t, 61, 3), 1u);
  EXPECT_EQ(drawEnvPtr1->header.vifCode[2], 0x13000000u);
}

TEST_F(DrawEnvTest, Send2049OfAContextInAFrameIsRefused) {
  // Set ahead of the ovEngineInit that follows. At one tag a send, 5000 leaves room for all 2049
  // sends, so the pool of environments is the limit that is met.
  ovEngineSetDMACountLimit(5000);
  ovEngineInit(0, nullptr);
  lines().clear();
  frame();
  ovEngineBeginFrame();
  for (uint32_t i = 0; i < kOvDrawEnvPerFrame + 1; ++i) ovSendDrawEnv1();
  EXPECT_EQ(ovTextureContextCount, kOvDrawEnvPerFrame);
  EXPECT_EQ(printedWith("more than 2048 draw environments"), 1);
  ovSetAlphaEnv2(1, 0);
  // The count covers both contexts together, so this send takes it to 2049 although context 1 has
  // used up its 2048.
  ovSendDrawEnv2();
  EXPECT_EQ(ovTextureContextCount, kOvDrawEnvPerFrame + 1) << "each context has its own pool";
  ovEngineEndFrame();
  ovEngineBeginFrame();
  ovSendDrawEnv1();
  EXPECT_EQ(ovTextureContextCount, 1u);
  ovEngineEndFrame();
  // A new start-up counts frames from 0 again: the same frame number refuses
  // with its line again.
  ovEngineInit(0, nullptr);
  lines().clear();
  frame();
  ovEngineBeginFrame();
  for (uint32_t i = 0; i < kOvDrawEnvPerFrame + 1; ++i) ovSendDrawEnv1();
  EXPECT_EQ(printedWith("more than 2048 draw environments"), 1) << "after a restart";
  ovEngineEndFrame();
}

// Block addresses become page numbers at 32 blocks a page: 13440 / 32 = 420 and 13504 / 32 = 422.
// The frame is read from context 1 and the depth from context 2, so the switch has to reach both.
TEST_F(DrawEnvTest, RenderBufferTakesOverTheTargetUntilTheFrameBufferReturns) {
  ov_texture_handle target{};
  target.width = 128;
  target.height = 128;
  target.texAdr = 13440;
  target.zBuffAddr = 13440 + 64;
  target.bufWidth = 2;
  ovSwitchToRenderBuffer(&target, 1, 24);
  EXPECT_EQ(drawEnvPtr1->gs_draw.frame.data, 420u | uint64_t{2} << 16);
  EXPECT_EQ(drawEnvPtr2->gs_draw.zbuf.data, 422u | uint64_t{1} << 24);
  EXPECT_EQ(drawEnvPtr1->gs_draw.test.data, 0x70000u);
  ovSwitchToFrameBuffer();
  EXPECT_EQ(drawEnvPtr1->gs_draw.frame.data, uint64_t{10} << 16);
  EXPECT_EQ(drawEnvPtr2->gs_draw.zbuf.data, 140u | uint64_t{1} << 24);
}

}  // namespace
