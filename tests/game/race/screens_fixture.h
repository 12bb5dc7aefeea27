// The race screens' tests: bikes of the bike rig on flat ground (their model
// is the race's), and player 1's race controller on the engine's virtual pads
// in CQmGame::controller[0]. Teardown takes the controller away before the
// rig checks the heap.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_disc.h"
#include "engine/input/control.h"
#include "engine/start/engine_init.h"
#include "engine/text/font.h"
#include "game/race/race_controller.h"
#include "game/records/race_state.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_source.h"
#include "rigs/game/bike_rig.h"
#include "tools/qmbuild/common_master.h"

// The engine started once for the whole program (a second start-up is not
// what these tests are about), before any rig counts the heap.
inline bool startEngineOnce() {
  static const bool started = ovEngineInit(0, nullptr) == 1;
  return started;
}

// The common master qmbuild writes, made once, in host memory.
inline const std::vector<uint8_t>& commonMasterImageBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(commonMasterBytes(out, &error)) << error;
    return out;
  }();
  return bytes;
}

// Puts back into the pool every font whose image lies in `image` (a master
// file the test is about to free), so no font is left naming freed memory.
inline void dropFontsIn(const void* image, uint64_t size) {
  const auto* from = static_cast<const uint8_t*>(image);
  for (_font* f = usedfonts; f != nullptr;) {
    _font* next = f->next;
    const auto* at = reinterpret_cast<const uint8_t*>(f->data);
    if (at != nullptr && at >= from && at < from + size) ovFontDestroy(f);
    f = next;
  }
}

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    padSetSource(&source_);
    ovControlInit();
    rig_ = std::make_unique<bike_test::BikeRig>(bike_test::flatGround());
    controller_ = new CQMGameController(0, 0);
    CQmGame::controller[0] = controller_;
  }
  void TearDown() override {
    CQmGame::controller[0] = nullptr;
    delete controller_;
    rig_.reset();
    padSetSource(nullptr);
  }
  CModel& model() { return *rig_->world.model; }
  // Racers: a human first, then computer riders.
  void addRacers(int count) {
    for (int i = 0; i < count; ++i) {
      bike_test::RacerSetup setup;
      setup.cpu = i > 0;
      PhysBike* b = rig_->addBike(setup);
      b->isCPU = setup.cpu ? 1 : 0;
      CQmGame::bikeId[i] = rig_->ids.back();
    }
  }

  DriverDisc drivers_;
  ManualPadSource source_;
  std::unique_ptr<bike_test::BikeRig> rig_;
  CQMGameController* controller_ = nullptr;
};
