/*
 * Checks the state the engine is in after start-up, then how changed limits and display settings
 * take effect. The first test relies on the fixture having started the engine. Table limits set
 * later count from the next ovEngineInit, which builds the tables again, while the primitive
 * buffer limit replaces existing buffers at once.
 */
#include "engine/start/engine_init.h"

#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/microcode.h"
#include "engine/frame/prim.h"
#include "engine_fixture.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/scratchpad.h"

namespace {

using EngineInitTest = EngineTest;

TEST_F(EngineInitTest, StartsWithTheEngineDefaults) {
  EXPECT_EQ(ovEngineDMACountLimit, 10000u);
  EXPECT_EQ(ovEngineNonBonedViewMatrixLimit, 1000u);
  EXPECT_EQ(ovEngineBonedViewMatrixLimit, 200u);
  EXPECT_EQ(ovEngineInstancedObjectLimit, 40u);
  EXPECT_EQ(ovEngineInstancedMotionLimit, 300u);
  EXPECT_EQ(ovEnginePrimBufferLimit, 0x80000u);
  EXPECT_EQ(ovEngineFrame, 0u);

  for (int i = 0; i < kOvEngineBoneCount; ++i) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) ASSERT_EQ(ovEngineBoneArray[i].M[r][c], r == c ? 1.0f : 0.0f) << i;
    }
  }
  EXPECT_EQ(ovDisplayGetActiveView(), &defaultEngineView);
  // Colours are packed with red lowest, then green, then blue, so 0x800000 is a blue of 128.
  EXPECT_EQ(ovFrameEnv[0].clear.rgbaq.data, 0x800000u);
  EXPECT_EQ(ovFrameEnv[1].clear.rgbaq.data, 0x800000u);

  ASSERT_EQ(ovDmaBuild->numTasks, 1);
  EXPECT_EQ(ovDmaBuild->dma[0].dmaAdr, busAddr(&vuPreLit16));
  EXPECT_EQ(ovDmaBuild->dma[0].channel, 1);
  EXPECT_EQ(ovDmaBuild->dma[0].chcr, 1u);

  // Both are fixed offsets in the scratchpad: the bones begin at 592 and the top stands at 3152,
  // 2560 bytes further on.
  EXPECT_EQ(ovEngineSPRTop, kernelScratchpad() + 3152);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(ovEngineBoneArray), kernelScratchpad() + 592);
  EXPECT_EQ(ovEngineNearPlane, 1.0f);
  EXPECT_EQ(ovEngineFarPlane, 65536.0f);
  EXPECT_EQ(ovEngineScreenOffsetX, 2048.0f);
  EXPECT_EQ(ovEngineScreenOffsetY, 2048.0f);
  EXPECT_EQ(ovEngineFrustumX, 2047.0f);
  EXPECT_EQ(ovEngineFrustumY, 2047.0f);
  EXPECT_EQ(ovEngineMinZ, 1.0f);
  EXPECT_EQ(ovEngineMaxZ, 16777215.0f);
  EXPECT_EQ(ovEngineAspectRatioX, 1.0f);
  EXPECT_EQ(ovEngineAspectRatioY, 0.9f);
  EXPECT_EQ(ovDisplay2DZPlane, 16777215.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ovDisplayDebugTimings[i].status, 0u);
}

TEST_F(EngineInitTest, LimitsSizeTheTablesAndSecondStartReleasesTheFirst) {
  ovEngineSetDMACountLimit(15000);
  ovEngineSetNonBonedViewMatrixLimit(200);
  ovEngineSetBonedViewMatrixLimit(320);
  ovEngineSetInstancedObjectLimit(300);
  {
    HeapGuard sameBlocks;  // a restart frees the tables of the start before it
    ovEngineInit(0, nullptr);
    ovEngineInit(0, nullptr);
  }
  // Index 14999 is the last tag of a 15000-tag table. Finding it on the heap shows that the second
  // table got the new limit as well.
  EXPECT_TRUE(heapContains(x_HeapState(), ovEngineDmaTags[1] + 14999));
  EXPECT_EQ(ovEngineDmaTagPtr, ovEngineDmaTags[0]);
  EXPECT_NE(ovBonedEngineViews[0], nullptr);
  // One request takes the whole table and gets its start, so the next, even for a single tag, has
  // to be refused with null.
  _sceDmaTag* all = ovEngineAllocDmaTags(15000);
  EXPECT_EQ(all, ovEngineDmaTags[0]);
  EXPECT_EQ(ovEngineAllocDmaTags(1), nullptr);
  EXPECT_EQ(printedWith("DMA quadwords are used up"), 1);
  EXPECT_EQ(ovEngineAllocDmaTags(1), nullptr);
  EXPECT_EQ(printedWith("DMA quadwords are used up"), 1) << "one line a frame";
}

TEST_F(EngineInitTest, PrimBufferLimitReallocatesOnlyOnceBuffersExist) {
  ovEngineSetPrimBufferLimit(0x1000);
  EXPECT_EQ(ovPrimHeaders[0].bufEnd - ovPrimHeaders[0].bufStart, 0x1000);
  ovPrimReleaseBuffers();
  ovEngineSetPrimBufferLimit(0x2000);  // as before start-up: only stored
  // The setter must not allocate here. The stored limit is used by the next ovEngineInit, as the
  // second buffer's size shows.
  EXPECT_EQ(ovPrimBuffersAllocated, 0u);
  ovEngineInit(0, nullptr);
  EXPECT_EQ(ovPrimHeaders[1].bufEnd - ovPrimHeaders[1].bufStart, 0x2000);
}

TEST_F(EngineInitTest, ColourDefaultsAndLaterResolutionResetTheBackColour) {
  float c[4];
  ovEngineGetGeoRGBAScale(c);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[3], 1.0f);
  ovEngineGetGeoRGBAOverWrite(c);
  EXPECT_EQ(c[2], 128.0f);
  ovDisplaySetBackColor(10, 20, 30);
  EXPECT_EQ(ovFrameEnv[1].clear.rgbaq.data, 10u | 20u << 8 | 30u << 16);
  // Setting the resolution again drops the colour chosen above, so a caller has to set its back
  // colour after ovDisplayInit, not before.
  ovDisplayInit(512, 448);
  EXPECT_EQ(ovDisplayBackColorB, 128);
  EXPECT_EQ(ovFrameEnv[0].clear.rgbaq.data, 0x800000u);
  EXPECT_EQ(ovDisplayGetXRes(), 512u);
}

}  // namespace
