// The career screens on a booted console whose disc is the build's data
// folder (qmbuild's "frontend\FE_game.exp", menu fonts and sounds), so the
// screens run on the ids and links the game ships. Pads are driven by
// queuing input events; console lines, the fonts' print log, the menu
// sounds started and the career hook's calls are kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/random.h"
#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "engine/text/font.h"
#include "engine/text/print_log.h"
#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "game/records/race_state.h"
#include "platform/cdvd/cdvd.h"
#include "platform/kernel/host_allocator.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "ui/input.h"
#include "ui/progress_bar.h"
#include "ui/resource_format.h"
#include "ui/screen_manager.h"
#include "tests/game/frontend/frontend_boot.h"

class CareerTest : public testing::Test {
 protected:
  // Pad gadgets of the screen manager's input events.
  static constexpr int16_t kTriangle = 431, kCircle = 432, kCross = 433, kStart = 438, kUp = 439, kRight = 440,
                           kDown = 441, kLeft = 442;

  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(fs::path(QM_TEST_DATA_DIR) / "FRONTEND")) << "the data folder is made by qm_data_folder";
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    bootFrontendConsole();
    printed().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { printed().emplace_back(text); };
    x_srand_reset();
    frontendStartRun();
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    inCareer = false;
    options_.gameEndState = GAME_END_RACE_FINISHED;
    options_.cpuRiders = 1;
    options_.numCPURacers = 0;
    for (_SeriesInfo& racer : options_.sInfo) racer.riderPos = 0;
    demo_.emplace();
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    hookCalls() = 0;
    careerSetChangedHook([] { ++hookCalls(); });
    printLogStart();
  }

  void TearDown() override {
    printLogStop();
    careerSetChangedHook(nullptr);
    frontend_.reset();
    // The menu fonts stay for a run; the engine's pool of sixteen outlives it, so each test's go back.
    for (_font** font : {&f_fe, &fh_fe}) {
      if (*font != nullptr) ovFontDestroy(*font);
      *font = nullptr;
    }
    if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
    demo_.reset();
    x_DeviceTable()->FnPrint = savedPrint_;
    sdrResetTestHooks();
    ovEngineSetMaxFPS(0);
  }

  void open(int screen) {
    frontend_.emplace(&options_, screen);
    ASSERT_EQ(frontend_->fault, nullptr);
    ASSERT_NE(f_fe, nullptr) << "the menu fonts load from the data folder";
  }
  void close() { frontend_.reset(); }
  void picture(int n = 1) {
    for (int i = 0; i < n && frontend_ && !frontend_->done; ++i) frontend_->update();
  }
  // A press and release on pad 0, handled in the next picture; one picture per gadget.
  void press(std::initializer_list<int16_t> gadgets) {
    for (int16_t g : gadgets) {
      for (int16_t info : {int16_t(1), int16_t(0)}) {
        static int32_t stamp = 0;
        _input_event e{};
        e.DeviceType = kInputDevicePad;
        e.GadgetType = 1;
        e.GadgetID = g;
        e.Timestamp = ++stamp;
        e.Info = info;
        INPUTQ_EnQueue(&e);
      }
      picture();
    }
  }
  void pressTimes(int16_t gadget, int n) {
    for (int i = 0; i < n; ++i) press({gadget});
  }
  static int screen() { return SM_GetCurScreen(); }
  static _smdlhdr* node(int id) { return SM_FindControlByID(id); }
  static int alpha(int id) {
    _smdlhdr* n = node(id);
    return n != nullptr ? n->Alpha : -1;
  }
  static int focus() { return SM_GetSelectedControl(); }

  // The menu sounds (FeSound) started since the last call.
  static std::set<int> soundsPlayed() {
    std::set<int> played;
    for (int k = 0; k < 6; ++k) {
      if (SampleInstances[2 * k] != nullptr || SampleInstances[2 * k + 1] != nullptr) played.insert(k);
      SampleInstances[2 * k] = SampleInstances[2 * k + 1] = nullptr;
    }
    return played;
  }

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
  static int& hookCalls() {
    static int calls = 0;
    return calls;
  }

  // What the screens printed in one picture with the two menu fonts, in order: "font x y text"
  // (the display list's own texts use the resource's fonts and are left out).
  std::vector<std::string> printedInPicture() {
    printLogClear();
    picture();
    std::vector<std::string> out;
    for (const PrintLogEntry& e : printLogEntries()) {
      std::string font = e.font.c_str();
      const size_t slash = font.find_last_of('\\');
      if (slash != std::string::npos) font = font.substr(slash + 1);
      if (font != "uni18.fnt" && font != "highligh.fnt") continue;
      out.push_back(font + " " + std::to_string(e.x) + " " + std::to_string(e.y) + " " + e.text.c_str());
    }
    return out;
  }

  // Types `name` on the name entry from its first key: each character's key is found by its
  // label, reached through the keys' links by Right and Down presses from key 371.
  void typeName(const std::string& name);

  std::optional<CDemoLoopManager> demo_;
  std::optional<CFrontend> frontend_;
  CGameOptions options_{};

 private:
  void (*savedPrint_)(const char*) = nullptr;
};
