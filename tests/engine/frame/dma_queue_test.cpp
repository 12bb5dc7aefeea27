#include "engine/frame/dma_queue.h"

#include <cstring>
#include <vector>

#include "engine/base/heap.h"
#include "engine_fixture.h"
#include "platform/libgraph/libgraph.h"
#include "platform/kernel/bus.h"

namespace {

using DmaQueueTest = EngineTest;

// A chain that moves nothing: its END tag's VIF words are NOPs.
alignas(16) const _sceDmaTag kEmptyChain = {0, 0, kDmaEnd, 0, {0, 0}};
uint32_t emptyChain() { return busAddr(&kEmptyChain); }

TEST_F(DmaQueueTest, EmptyFrameCompletesAtOnce) {
  frame();
  frame();  // the start-up's program upload ran in the first
  EXPECT_EQ(ovDmaExecute->numTasks, 0);
  EXPECT_EQ(ovDmaExecute->status, kOvDmaComplete);
  EXPECT_EQ(ovEngineGetDmaTime(), 0.0f);
}

TEST_F(DmaQueueTest, TaskCountOfTheListThatRanIsKept) {
  frame();
  ovEngineBeginFrame();
  ovDmaAddDmaTask(emptyChain(), 1, 1);
  ovDmaAddDmaTask(emptyChain(), 1, 1);
  ovEngineEndFrame();
  frame();  // runs the two
  frame();  // the list that ran them comes back to be built
  EXPECT_EQ(ovDmaBuild->numTasks, 0);
  EXPECT_EQ(ovDmaBuild->prevNumTasks, 2);
}

// A 32-bit 8 x 8 texture at a texture-area block, drawn 1:1 as a sprite at x.
constexpr uint32_t kTexBlock = 13440;
constexpr uint32_t kTargetPage = 300;

struct Builder {
  uint8_t* base;
  uint32_t qw = 0;
  uint64_t* at(uint32_t q) { return reinterpret_cast<uint64_t*>(base + 16 * q); }
  void ad(uint32_t reg, uint64_t value) {
    at(qw)[0] = value;
    at(qw)[1] = reg;
    ++qw;
  }
};

// VIF1 chain: END tag whose VIF words are NOP, DIRECT; then the GIF packet.
uint32_t drawChain(uint8_t* mem, uint32_t x) {
  Builder b{mem};
  b.qw = 2;
  b.ad(GS_FRAME_1, kTargetPage | uint64_t{1} << 16);
  b.ad(GS_ZBUF_1, 200 | uint64_t{1} << 32);  // depth not written
  b.ad(GS_TEST_1, 1u << 16 | 1u << 17);      // always
  b.ad(GS_XYOFFSET_1, 0);
  b.ad(GS_SCISSOR_1, uint64_t{63} << 16 | uint64_t{63} << 48);
  b.ad(GS_TEX0_1, kTexBlock | uint64_t{1} << 14 | uint64_t{3} << 26 | uint64_t{3} << 30 | uint64_t{1} << 34 |
                      uint64_t{1} << 35);  // 8 x 8, RGBA, decal
  b.ad(GS_TEX1_1, 0);
  b.ad(GS_PRIM, 6 | 1 << 4 | 1 << 8);  // sprite, textured, UV
  b.ad(GS_UV, 0);
  b.ad(GS_XYZ2, x * 16);
  b.ad(GS_UV, (8 * 16) | uint64_t{8 * 16} << 16);
  b.ad(GS_XYZ2, ((x + 8) * 16) | uint64_t{8 * 16} << 16);
  const uint32_t regs = b.qw - 2;
  const GsGifTag tag = gsGifTagAd(regs, true);
  std::memcpy(b.at(1), &tag, 16);
  const _sceDmaTag dma = {static_cast<uint16_t>(regs + 1), 0, kDmaEnd, 0, {0, 0x50000000u | (regs + 1)}};
  std::memcpy(mem, &dma, 16);
  return busAddr(mem);
}

// GIF chain: the upload of 8 x 8 texels of one colour to the texture block.
uint32_t uploadChain(uint8_t* mem, uint32_t colour) {
  Builder b{mem};
  b.qw = 2;
  b.ad(GS_BITBLTBUF, uint64_t{kTexBlock} << 32 | uint64_t{1} << 48);
  b.ad(GS_TRXPOS, 0);
  b.ad(GS_TRXREG, 8 | uint64_t{8} << 32);
  b.ad(GS_TRXDIR, 0);
  const GsGifTag ad = gsGifTagAd(4, true);
  std::memcpy(b.at(1), &ad, 16);
  const GsGifTag image = gsGifTag(16, true, false, 0, 2, 0, 0);
  std::memcpy(b.at(6), &image, 16);
  auto* texels = reinterpret_cast<uint32_t*>(b.at(7));
  for (int i = 0; i < 64; ++i) texels[i] = colour;
  const _sceDmaTag dma = {22, 0, kDmaEnd, 0, {0, 0}};
  std::memcpy(mem, &dma, 16);
  return busAddr(mem);
}

TEST_F(DmaQueueTest, TasksRunInAppendOrderWhateverTheirChannel) {
  std::vector<uint32_t> old(64, 0xFF0000FFu);  // red
  ASSERT_TRUE(gsWriteRect({kTexBlock, 1, PSMCT32, 0, 0, 8, 8}, old.data(), old.size() * 4));
  auto* mem = static_cast<uint8_t*>(x_fn_malloc(3 * 1024, "dma_queue_test", 0));
  frame();
  ovEngineBeginFrame();
  ovDmaAddDmaTask(drawChain(mem, 0), 1, 1);
  ovDmaAddDmaTask(uploadChain(mem + 1024, 0xFF00FF00u), 2, 1);  // green
  ovDmaAddDmaTask(drawChain(mem + 2048, 16), 1, 1);
  ovEngineEndFrame();
  ovEngineBeginFrame();  // the three run, one after another
  ovEngineEndFrame();
  std::vector<uint32_t> target(64 * 8);
  ASSERT_TRUE(gsReadRect({kTargetPage * 32, 1, PSMCT32, 0, 0, 64, 8}, target.data(), target.size() * 4));
  EXPECT_EQ(target[3 * 64 + 3], 0xFF0000FFu) << "the first draw saw the old texels";
  EXPECT_EQ(target[3 * 64 + 19], 0xFF00FF00u) << "the second draw saw the upload";
  EXPECT_EQ(ovDmaExecute->status, kOvDmaComplete);
  x_free(mem);
}

TEST_F(DmaQueueTest, Task4097OfAFrameIsRefused) {
  frame();
  ovEngineBeginFrame();
  int accepted = 0;
  for (int i = 0; i < kOvDmaMaxTasks + 2; ++i) accepted += ovDmaAddDmaTask(emptyChain(), 1, 1);
  EXPECT_EQ(accepted, kOvDmaMaxTasks);
  EXPECT_EQ(ovDmaBuild->numTasks, kOvDmaMaxTasks);
  EXPECT_EQ(printedWith("more than 4096 DMA tasks"), 1);
  ovEngineEndFrame();
  ovEngineBeginFrame();
  EXPECT_EQ(ovDmaAddDmaTask(emptyChain(), 1, 1), 1);
  ovEngineEndFrame();
}

}  // namespace
