// On the list menus of the build's data folder the highlight colour (the
// highlight font's yellow) marks one label only: the highlighted item's, and
// it follows the highlight down the list. Read from the picture on show, as a
// player sees it. Also the loading screen, the picture the race is built
// under, saved beside the other screens' (build/screens/screen_20.png).
// Skipped while the data folder has no screen resource file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

constexpr int16_t kTriangle = 431, kCross = 433, kStart = 438, kUp = 439, kDown = 441;

// The picture's rows that hold a pixel of the highlight colour: strong red and green, little blue
// (white labels have blue, the orange bars too little green, the dimmed labels are grey).
struct Band {
  int top = -1, bottom = -1, rows = 0;
};
Band highlightRows() {
  const uint8_t* picture = gsDisplayPicture();
  Band band;
  for (uint32_t y = 0; y < kGsScreenHeight; ++y) {
    bool found = false;
    for (uint32_t x = 0; x < kGsScreenWidth && !found; ++x) {
      const uint8_t* p = picture + 4 * (y * kGsScreenWidth + x);
      found = p[0] > 200 && p[1] > 170 && p[2] < 100;
    }
    if (!found) continue;
    if (band.top < 0) band.top = static_cast<int>(y);
    band.bottom = static_cast<int>(y);
    ++band.rows;
  }
  return band;
}

class FrontendHighlight : public testing::Test {
 protected:
  void SetUp() override {
    bool screenFile = false;
    for (const char* name : {"FRONTEND/FE_game.exp", "FRONTEND/FE_GAME.EXP"})
      screenFile |= fs::exists(fs::path(QM_TEST_DATA_DIR) / name);
    if (!screenFile) GTEST_SKIP() << "the data folder has no front-end screen file yet";
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    bootFrontendConsole();
    gsDisplaySetWatched(true);
    quiet_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char*) {};
    frontendStartRun();
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    demo_.emplace();
    CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
    frontend_.emplace(&options_, SCREEN_NO_MC);
    ASSERT_EQ(frontend_->fault, nullptr);
    press(kCross, 0);  // no card: go on to the start screen
    pictures(20);
  }
  void TearDown() override {
    frontend_.reset();
    if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
    demo_.reset();
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    if (quiet_ != nullptr) x_DeviceTable()->FnPrint = quiet_;
    ovEngineSetMaxFPS(0);
  }

  void pictures(int n) {
    for (int i = 0; i < n && !frontend_->done; ++i) frontend_->update();
  }
  // A press and release, then pictures enough for a slide-in to end and the display to show it.
  void press(int16_t gadget, int settle = 10) {
    for (int16_t info : {int16_t(1), int16_t(0)}) {
      _input_event e{};
      e.DeviceType = kInputDevicePad;
      e.GadgetType = 1;
      e.GadgetID = gadget;
      e.Info = info;
      INPUTQ_EnQueue(&e);
    }
    pictures(settle);
  }
  // Steps the highlight from the first item to the last (and, with `back`, up again): on every
  // picture exactly one label-high band of rows holds the highlight colour, lower for each later
  // item, and the same band again for the same item.
  void walkList(int screen, int items, bool back) {
    ASSERT_EQ(SM_GetCurScreen(), screen);
    std::vector<Band> bands;
    for (int i = 0; i < items; ++i) {
      if (i > 0) press(kDown, 3);
      bands.push_back(highlightRows());
      const Band& b = bands.back();
      ASSERT_GE(b.top, 0) << "screen " << screen << " item " << i << ": no label in the highlight colour";
      EXPECT_LE(b.bottom - b.top, 24) << "screen " << screen << " item " << i << ": more than one label highlighted";
      if (i > 0) {
        EXPECT_GT(b.top, bands[i - 1].bottom) << "screen " << screen << " item " << i << ": the colour did not move down";
      }
    }
    for (int i = items - 2; i >= 0; --i) {
      if (!back) {
        press(kUp, i == 0 ? 3 : 0);
        continue;
      }
      press(kUp, 3);
      const Band b = highlightRows();
      EXPECT_EQ(b.top, bands[i].top) << "screen " << screen << " back on item " << i;
      EXPECT_EQ(b.bottom, bands[i].bottom) << "screen " << screen << " back on item " << i;
    }
  }

  std::optional<CDemoLoopManager> demo_;
  std::optional<CFrontend> frontend_;
  CGameOptions options_{};

 private:
  void (*quiet_)(const char*) = nullptr;
};

TEST_F(FrontendHighlight, OnEveryListMenuOnlyTheHighlightedLabelHasTheHighlightColour) {
  press(kStart);
  walkList(SCREEN_MAIN_MENU, 5, true);
  press(kCross);
  walkList(SCREEN_DIFFICULTY, 3, false);
  press(kCross);
  walkList(SCREEN_MODE_SELECT, 5, false);
  // The four race set-up screens, reached from the race type's first four items.
  const int trackScreens[4][2] = {{SCREEN_BAJA, 4}, {SCREEN_INDOOR, 4}, {SCREEN_OUTDOOR, 4}, {SCREEN_FREE, 2}};
  for (int k = 0; k < 4; ++k) {
    press(kCross);
    walkList(trackScreens[k][0], trackScreens[k][1], trackScreens[k][0] == SCREEN_OUTDOOR);
    press(kTriangle);
    press(kDown, 3);
  }
}

// The loading screen ends the front end in its first picture; its picture stays on show while the
// race is built (the race steps the bar over it). Photographed once the front end has handed
// over, it is neither the bike screen before it nor empty.
TEST_F(FrontendHighlight, TheLoadingScreenIsThePictureLeftOnShow) {
  press(kStart);
  for (int i = 0; i < 4; ++i) press(kCross);  // one player, difficulty 0, Baja, b01
  ASSERT_EQ(SM_GetCurScreen(), SCREEN_RIDER_P1);
  press(kCross);
  ASSERT_EQ(SM_GetCurScreen(), SCREEN_P1_BIKE);
  const std::vector<uint8_t> bikeScreen(gsDisplayPicture(), gsDisplayPicture() + 4 * kGsScreenWidth * kGsScreenHeight);
  press(kCross, 1);
  ASSERT_TRUE(frontend_->done);
  ASSERT_EQ(SM_GetCurScreen(), SCREEN_LOADING);
  // The display runs a picture behind: the hand-off's empty frame sends the loading picture.
  frontend_.reset();
  for (int i = 0; i < 60 && ovDisplayReadyToRender != 0; ++i) ovWaitForVSync();
  const uint8_t* shown = gsDisplayPicture();
  const std::vector<uint8_t> loading(shown, shown + 4 * kGsScreenWidth * kGsScreenHeight);
  EXPECT_NE(loading, bikeScreen);
  size_t text = 0;  // near-white pixels: its title and "PLEASE WAIT"
  for (size_t i = 0; i < loading.size(); i += 4) text += loading[i] > 200 && loading[i + 1] > 200 && loading[i + 2] > 200;
  EXPECT_GT(text, 500u) << "no text on the loading picture";
  fs::create_directories(QM_SCREENS_DIR);
  const fs::path file = fs::path(QM_SCREENS_DIR) / "screen_20.png";
  ASSERT_TRUE(gsSaveScreenPng(file.string().c_str())) << file;
  std::ifstream in(file, std::ios::binary);
  EXPECT_GT(std::distance(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), 1000);
}

}  // namespace
