// A sound processor ready for requests, for the sound tests.
//
// SoundProcessorTest puts a disc with the I/O processor's sound modules in
// the drive, restarts the processor, loads "LIBSD.IRX" and "SDRDRV.IRX" (whose
// server answers the remote sound library), powers the sound processor on with
// its mix clock at the current blank, and binds the library. Tests advance
// time themselves with pumpBlanks. TearDown clears the test hooks and the sink.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "disc_fixture.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/vblank.h"
#include "platform/spu/adpcm.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sdr_remote.h"

class SoundProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_.addText("SYSTEM/IOPRP22.IMG", "IOPRP22.IMG\n");
    disc_.addText("SYSTEM/LIBSD.IRX", "LIBSD.IRX\n");
    disc_.addText("SYSTEM/SDRDRV.IRX", "SDRDRV.IRX\n");
    disc_.mount();
    sdrRegisterModule();
    ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\LIBSD.IRX", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr), 0);
    sdrResetTestHooks();
    spuPowerOnNow();
    ASSERT_EQ(sceSdRemoteInit(), 0);
  }
  void TearDown() override {
    sdrResetTestHooks();
    spuSetSink(nullptr);
  }

  // Until the frame core paces the program, the tests advance the blank count themselves.
  static void pumpBlanks(int n) {
    const uint64_t target = kernelVblankCount() + static_cast<uint64_t>(n);
    while (kernelVblankCount() < target) kernelVblankPump();
  }

  TempDisc disc_;
};

// `blocks` 16-byte blocks of a square-ish wave (shift 0, filter 0: nibbles +-3 give
// +-12288), ending with an end block, with repeat from block 0 when looped.
inline std::vector<uint8_t> squareBlocks(int blocks, bool looped) {
  std::vector<uint8_t> b(static_cast<size_t>(blocks) * kSpuBlockBytes, 0);
  for (int k = 0; k < blocks; ++k) {
    uint8_t* block = &b[static_cast<size_t>(k) * kSpuBlockBytes];
    for (int i = 2; i < kSpuBlockBytes; ++i) block[i] = (i / 4) % 2 ? 0x33 : 0xDD;
  }
  uint8_t& last = b[b.size() - kSpuBlockBytes + 1];
  last |= kSpuBlockEnd;
  if (looped) {
    b[1] |= kSpuBlockLoopStart;
    last |= kSpuBlockRepeat;
  }
  return b;
}
