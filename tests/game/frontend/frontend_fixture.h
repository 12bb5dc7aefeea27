// The front end on a booted console: a test disc with the build's system
// modules and the small screen resource file of fe_test_resource.h, the
// engine and sound started, the audio-memory module loaded and a demo-loop
// manager in its front-end state. Pads are driven by queuing input events;
// console lines are kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "fe_test_resource.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "game/records/race_state.h"
#include "game/sound/console_sound_view.h"
#include "platform/cdvd/cdvd.h"
#include "platform/kernel/host_allocator.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "tests/disc_fixture.h"
#include "tests/game/frontend/frontend_boot.h"
#include "ui/input.h"
#include "ui/progress_bar.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"

// Pad gadgets of the screen manager's input events.
constexpr int16_t kPadTriangle = 431, kPadCross = 433, kPadSelect = 435, kPadStart = 438, kPadUp = 439,
                  kPadRight = 440, kPadDown = 441, kPadLeft = 442;

class FrontendTest : public testing::Test {
 protected:
  // Which front-end files the disc holds.
  struct DiscContents {
    bool resource = true;
    std::vector<uint8_t> resourceBytes;  // empty: the test file
    std::vector<std::string> missingSounds;
  };

  void SetUp() override { boot(DiscContents{}); }

  void boot(const DiscContents& contents) {
    namespace fs = std::filesystem;
    disc_.emplace();
    fs::copy(fs::path(QM_TEST_DATA_DIR) / "SYSTEM", fs::path(disc_->path()) / "SYSTEM", fs::copy_options::recursive);
    if (contents.resource)
      disc_->add("FRONTEND/FE_GAME.EXP", contents.resourceBytes.empty() ? feTestResourceFile() : contents.resourceBytes);
    static const char* const sounds[12] = {"MOVE_L", "MOVE_R",   "SELECT_L", "SELECT_R", "START_L", "START_R",
                                           "ACCEPT_L", "ACCEPT_R", "BACK_L",  "BACK_R",   "ERROR_L", "ERROR_R"};
    for (int i = 0; i < 12; ++i) {
      bool missing = false;
      for (const std::string& m : contents.missingSounds) missing |= m == sounds[i];
      if (!missing) disc_->add(std::string("FRONTEND/SOUND/") + sounds[i] + ".SND", feTestSoundFile(2000 + i));
    }
    disc_->mount();
    bootFrontendConsole();
    printed().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { printed().emplace_back(text); };
    frontendStartRun();
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    inCareer = false;
    options_ = CGameOptions{};
    demo_.emplace();
    CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
  }

  void TearDown() override {
    frontend_.reset();
    demo_.reset();
    x_DeviceTable()->FnPrint = savedPrint_;
    sdrResetTestHooks();
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    ovEngineSetMaxFPS(0);
    disc_.reset();
  }

  void open(int screen) {
    frontend_.emplace(&options_, screen);
    ASSERT_EQ(frontend_->fault, nullptr);
  }
  void close() { frontend_.reset(); }
  // One front-end picture.
  void picture(int n = 1) {
    for (int i = 0; i < n && frontend_ && !frontend_->done; ++i) frontend_->update();
  }
  // A press and release of `gadget` on pad 0, queued for the next picture.
  static void queue(int16_t gadget) {
    queueEdge(gadget, 1);
    queueEdge(gadget, 0);
  }
  // One button event: down (1) or up (0).
  static void queueEdge(int16_t gadget, int16_t info) {
    static int32_t stamp = 0;
    _input_event e{};
    e.DeviceType = kInputDevicePad;
    e.DeviceNum = 0;
    e.GadgetType = 1;
    e.GadgetID = gadget;
    e.Timestamp = ++stamp;
    e.Info = info;
    INPUTQ_EnQueue(&e);
  }
  // Presses each gadget in its own picture.
  void press(std::initializer_list<int16_t> gadgets) {
    for (int16_t g : gadgets) {
      queue(g);
      picture();
    }
  }
  static int screen() { return SM_GetCurScreen(); }
  static _smdlhdr* node(int id) { return SM_FindControlByID(id); }

  using Lines = std::vector<HostString, HostAllocator<HostString>>;
  static Lines& printed() {
    static Lines lines;
    return lines;
  }
  static int printedWith(const std::string& text) {
    int n = 0;
    for (const HostString& l : printed()) n += l.find(text) != HostString::npos;
    return n;
  }
  // The music calls made so far on this visit.
  static std::vector<std::string> music() {
    return PS2MusicPlay != nullptr ? PS2MusicPlay->log : std::vector<std::string>{};
  }

  std::optional<TempDisc> disc_;
  std::optional<CDemoLoopManager> demo_;
  std::optional<CFrontend> frontend_;
  CGameOptions options_{};

 private:
  void (*savedPrint_)(const char*) = nullptr;
};
