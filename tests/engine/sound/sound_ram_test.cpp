/*
 * Checks the sound RAM allocator, which keeps its blocks in an address-ordered list held outside
 * the sound RAM. Allocation takes the first free block that fits and splits off the rest, and
 * freeing merges neighbouring free blocks. The tests compare the whole list or run the allocator's
 * own validation after their changes.
 */
#include "engine/sound/sound_ram.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/sound/sound_hardware.h"
#include "rigs/heap_guard.h"

namespace {

constexpr uint32_t kBottom = 0x15010;
// Bottom and size add up to 0x200000, the end of the 2 MB sound RAM.
constexpr uint32_t kAllBytes = 2011120;

class SoundRamTest : public ::testing::Test {
 protected:
  void start(int maxSamples) {
    // Shutting down first lets one test start several times. The sample limit must be set before
    // the memory is initialised, because it decides the number of block records: limit + 20.
    ovSoundShutdown();
    ovSoundSetMaxSamples(maxSamples);
    ovSoundInitMemory();
  }
  void TearDown() override { ovSoundShutdown(); }

  // The blocks as (address, size, status), in list order.
  static std::vector<std::vector<uint32_t>> blocks() {
    std::vector<std::vector<uint32_t>> out;
    for (const _SoundMCB* b = ovSoundState().usedMCB; b != nullptr; b = b->next)
      out.push_back({b->address, b->size, b->status});
    return out;
  }

  HeapGuard guard_;
};

TEST_F(SoundRamTest, StartsAsOneFreeBlockOverTheWholeSoundRam) {
  start(120);
  EXPECT_EQ(ovSoundState().numMCBS, 140);
  EXPECT_EQ(blocks(), (std::vector<std::vector<uint32_t>>{{kBottom, kAllBytes, 0}}));
  EXPECT_EQ(kSoundMemTop - kSoundMemBottom + 1, kAllBytes);
  EXPECT_EQ(ovSoundValidateMemory(), nullptr);
}

TEST_F(SoundRamTest, FirstFitSplitsAndFreeingMerges) {
  start(120);
  EXPECT_EQ(ovSoundAllocMem(16), kBottom);
  EXPECT_EQ(ovSoundAllocMem(32), kBottom + 16);
  EXPECT_EQ(ovSoundFreeMem(kBottom), 0);
  EXPECT_EQ(ovSoundAllocMem(16), kBottom) << "the freed block is the first fit again";
  EXPECT_EQ(ovSoundFreeMem(0x12345), -1) << "an unknown address";
  EXPECT_EQ(ovSoundFreeMem(kBottom + 48), -1) << "the free rest";
  // Address 0 means failure, which cannot be mistaken for a block because the lowest one starts at
  // kBottom.
  EXPECT_EQ(ovSoundAllocMem(0), 0u);
  EXPECT_EQ(ovSoundAllocMem(kAllBytes), 0u) << "nothing that large is free any more";
  EXPECT_EQ(ovSoundValidateMemory(), nullptr);

  start(120);
  EXPECT_EQ(ovSoundAllocMem(kAllBytes), kBottom) << "the whole sound RAM in one block";
  EXPECT_EQ(ovSoundFreeMem(kBottom), 0);
  EXPECT_EQ(blocks(), (std::vector<std::vector<uint32_t>>{{kBottom, kAllBytes, 0}}));

  // The middle of three used blocks, then its neighbours: one free block again.
  start(120);
  const uint32_t a = ovSoundAllocMem(64), b = ovSoundAllocMem(64), c = ovSoundAllocMem(kAllBytes - 128);
  EXPECT_EQ(blocks().size(), 3u) << "the last block fits exactly, with no split";
  // Freed between two used blocks, b has nothing to merge with; a then joins the free block after
  // it, and c the one before it.
  EXPECT_EQ(ovSoundFreeMem(b), 0);
  EXPECT_EQ(ovSoundFreeMem(a), 0);
  EXPECT_EQ(ovSoundFreeMem(c), 0);
  EXPECT_EQ(blocks(), (std::vector<std::vector<uint32_t>>{{kBottom, kAllBytes, 0}}));
  EXPECT_EQ(ovSoundValidateMemory(), nullptr);
}

TEST_F(SoundRamTest, WithNoRecordLeftASplitFailsButAnExactFitDoesNot) {
  start(0);  // 20 records: the first block and 19 splits
  for (int i = 0; i < 19; ++i) ASSERT_EQ(ovSoundAllocMem(16), kBottom + 16u * static_cast<uint32_t>(i));
  EXPECT_EQ(ovSoundAllocMem(16), 0u);
  // An exact fit changes the block's status without needing another record.
  EXPECT_EQ(ovSoundAllocMem(kAllBytes - 19 * 16), kBottom + 19 * 16) << "the rest fits exactly";
  EXPECT_EQ(ovSoundValidateMemory(), nullptr);
}

TEST_F(SoundRamTest, RandomAllocationsKeepTheListWhole) {
  start(120);
  // The fixed seed repeats the same sequence on each run, so a reported step can be reproduced.
  std::mt19937 rng(2002);
  std::vector<uint32_t> live;
  for (int step = 0; step < 3000; ++step) {
    if (!live.empty() && rng() % 2 == 0) {
      const size_t i = rng() % live.size();
      ASSERT_EQ(ovSoundFreeMem(live[i]), 0);
      // Sizes are multiples of 16 up to 64000 bytes, and a refused allocation is simply skipped.
      live.erase(live.begin() + static_cast<long>(i));
    } else if (const uint32_t a = ovSoundAllocMem(16 * (1 + rng() % 4000)); a != 0) {
      live.push_back(a);
    }
    const char* broken = ovSoundValidateMemory();
    ASSERT_EQ(broken, nullptr) << broken << " at step " << step;
  }
}

}  // namespace
