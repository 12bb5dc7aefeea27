// Every screen of the front end as the player sees it, on the build's data
// folder (its "frontend\FE_game.exp", fonts, sounds and bitmaps): the pads
// go from the start screen through every menu built so far (the practice
// screen, which nothing links, is linked directly) and each picture is saved
// as a PNG in build/screens/. Skipped while the data folder has no screen
// resource file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_globals.h"
#include "game/records/race_state.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/gs/gs.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "ui/input.h"
#include "ui/progress_bar.h"
#include "ui/screen_manager.h"
#include "tests/game/frontend/frontend_boot.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kTriangle = 431, kCross = 433, kStart = 438, kRight = 440, kDown = 441;

bool hasScreenFile() {
  for (const char* name : {"FRONTEND/FE_game.exp", "FRONTEND/FE_GAME.EXP"})
    if (fs::exists(fs::path(QM_TEST_DATA_DIR) / name)) return true;
  return false;
}

std::vector<char> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FrontendScreens : public testing::Test {
 protected:
  void SetUp() override {
    if (!hasScreenFile()) GTEST_SKIP() << "the data folder has no front-end screen file yet";
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    bootFrontendConsole();
    gsDisplaySetWatched(true);
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char*) {};
  }
  void TearDown() override {
    if (saved_ != nullptr) x_DeviceTable()->FnPrint = saved_;
    gsDisplaySetWatched(false);
    ovEngineSetMaxFPS(0);
  }

  // One tour of the screens into `dir`; the files written, by screen id.
  std::map<int, fs::path> tour(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    frontendStartRun();
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    CGameOptions options{};
    std::optional<CDemoLoopManager> demo;
    demo.emplace();
    CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
    std::optional<CFrontend> frontend;
    frontend.emplace(&options, 34);
    EXPECT_EQ(frontend->fault, nullptr);
    std::map<int, fs::path> shots;
    auto pictures = [&](int n) {
      for (int i = 0; i < n && !frontend->done; ++i) frontend->update();
    };
    auto press = [&](int16_t gadget) {
      for (int16_t info : {int16_t(1), int16_t(0)}) {
        _input_event e{};
        e.DeviceType = kInputDevicePad;
        e.GadgetType = 1;
        e.GadgetID = gadget;
        e.Info = info;
        INPUTQ_EnQueue(&e);
      }
      pictures(1);
    };
    // Settles the screen (fade and slide-in), then saves the picture shown.
    auto shoot = [&](int expected, int settle) {
      pictures(settle);
      EXPECT_EQ(SM_GetCurScreen(), expected);
      const fs::path file = dir / ("screen_" + std::to_string(expected) + ".png");
      EXPECT_TRUE(gsSaveScreenPng(file.string().c_str())) << file;
      shots[expected] = file;
    };
    shoot(34, 4);  // the memory card's question (no card)
    press(kCross);
    shoot(33, 40);
    press(kStart);
    shoot(32, 10);
    press(kDown);
    press(kDown);
    press(kCross);
    shoot(10, 4);  // career file choice
    press(kTriangle);
    press(kDown);
    press(kCross);
    shoot(11, 4);  // trophy case
    press(kTriangle);
    press(kDown);
    press(kCross);
    shoot(19, 10);  // options (its items slide in as the main menu's)
    press(kCross);
    shoot(18, 2);  // controller
    press(kTriangle);
    press(kDown);
    press(kCross);
    shoot(17, 2);  // audio
    press(kTriangle);
    press(kTriangle);
    for (int i = 0; i < 4; ++i) press(441 - 2);  // Up, back to item 0
    press(kCross);
    shoot(31, 10);
    press(kCross);
    shoot(30, 10);
    const int trackScreens[4] = {27, 29, 28, 26};
    for (int k = 0; k < 4; ++k) {
      press(kCross);
      shoot(trackScreens[k], 4);
      press(kTriangle);
      press(kDown);
    }
    SM_ScreenLink(25);
    shoot(25, 4);
    press(kTriangle);
    for (int i = 0; i < 4; ++i) press(441 - 2);
    press(kCross);  // Baja
    press(kCross);  // b01
    shoot(24, 4);
    press(kCross);
    shoot(23, 4);
    // Two players for the second player's screens.
    press(kTriangle);
    press(kTriangle);
    press(kTriangle);
    press(kTriangle);
    press(kTriangle);
    press(kDown);
    press(kCross);
    press(kCross);
    press(kCross);
    press(kCross);
    press(kCross);
    press(kCross);
    shoot(22, 4);
    press(kCross);
    shoot(21, 4);
    frontend.reset();
    // The credits come after a demo race with the loop running.
    CDemoLoopManager::setDemoLoopState(DL_CREDITS);
    frontend.emplace(&options, 1);
    shoot(1, 200);
    frontend.reset();
    // The career: a new one in the first slot, named "A", and its screens; then the other slots.
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    frontend.emplace(&options, 10);
    pictures(2);
    press(kCross);
    press(kCross);  // "A"
    for (int i = 0; i < 7; ++i) press(kRight);
    for (int i = 0; i < 3; ++i) press(kDown);
    shoot(8, 2);
    press(kCross);  // "Done"
    shoot(7, 2);
    press(kCross);
    shoot(6, 2);
    press(kCross);
    shoot(5, 2);
    press(kCross);
    shoot(4, 2);
    press(kTriangle);
    press(kDown);
    press(kCross);
    shoot(3, 2);
    press(kTriangle);
    press(kDown);
    press(kDown);
    press(kCross);
    shoot(2, 2);
    frontend.reset();
    frontend.emplace(&options, 10);
    pictures(2);
    for (int i = 0; i < 4; ++i) press(kDown);
    press(kCross);
    shoot(9, 2);
    frontend.reset();
    if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    return shots;
  }

 private:
  void (*saved_)(const char*) = nullptr;
};

TEST_F(FrontendScreens, EveryScreenIsPhotographedDistinctlyAndTheSameTwice) {
  const fs::path first = fs::path(QM_SCREENS_DIR);
  const fs::path second = fs::path(QM_SCREENS_DIR) / "again";
  const std::map<int, fs::path> a = tour(first);
  ASSERT_EQ(a.size(), 28u);
  std::map<std::vector<char>, int> seen;
  for (const auto& [id, file] : a) {
    const std::vector<char> b = bytes(file);
    ASSERT_FALSE(b.empty()) << file;
    const auto [at, inserted] = seen.emplace(b, id);
    EXPECT_TRUE(inserted) << "screen " << id << " looks like screen " << at->second;
  }
  const std::map<int, fs::path> b = tour(second);
  for (const auto& [id, file] : a) EXPECT_EQ(bytes(file), bytes(b.at(id))) << "screen " << id << " differs between runs";
  fs::remove_all(second);
}

}  // namespace
