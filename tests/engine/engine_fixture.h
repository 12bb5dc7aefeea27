// A started engine for the frame-core tests.
//
// Each test starts the engine afresh (ovEngineInit releases what the previous
// start-up allocated) with the engine's default limits, a progressive field
// and no held DMA completions, and records the lines the engine prints (off the engine heap).
// Helpers run frames and read the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/frame/frame.h"
#include "engine/start/engine_init.h"
#include "platform/gs/gs.h"
#include "platform/kernel/host_allocator.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/vblank.h"

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    kernelHoldDmaCompletions(0);
    kernelVblankAlternateField(false);
    ovEngineInit(0, nullptr);
    lines().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { lines().emplace_back(text); };
  }
  void TearDown() override {
    x_DeviceTable()->FnPrint = savedPrint_;
    kernelHoldDmaCompletions(0);
    kernelVblankAlternateField(false);
    gsLogEnable(false);
    ovEngineSetMaxFPS(0);
    ovEngineSetDMACountLimit(10000);
    ovEngineSetNonBonedViewMatrixLimit(1000);
    ovEngineSetBonedViewMatrixLimit(200);
    ovEngineSetInstancedObjectLimit(40);
    ovEnginePrimBufferLimit = 0x80000;
  }

  // Kept off the engine heap, so heap checks see only the engine's blocks.
  using Lines = std::vector<HostString, HostAllocator<HostString>>;
  static Lines& lines() {
    static Lines printed;
    return printed;
  }
  // Lines printed since SetUp that contain `text`.
  static int printedWith(const char* text) {
    int n = 0;
    for (const HostString& l : lines()) n += l.find(text) != HostString::npos;
    return n;
  }

  static void frame() {
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }
  // RGB of a screen pixel as 0xRRGGBB.
  static uint32_t screenPixel(uint32_t x, uint32_t y) {
    const uint8_t* p = readScreen() + 4 * (y * kGsScreenWidth + x);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }

 private:
  void (*savedPrint_)(const char*) = nullptr;
};
