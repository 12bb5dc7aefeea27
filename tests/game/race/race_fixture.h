// A started console with the game's disc (the build's data folder) for the
// race object's tests: booted with the sound drivers' servers (so playlists
// reach the stream player), the engine and sound started and the common
// master loaded once per test program, as the program's start-up does. Each
// test sets the options it races with and records the lines the race prints.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/frame.h"
#include "game/model/file_manager.h"
#include "game/program/headless_start.h"
#include "game/race/pause.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "platform/spu/sdr_remote.h"

namespace race_test {

class RaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { commonMaster(); }

  void SetUp() override {
    lines().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { lines().emplace_back(text); };
    std::memset(&gameOptions.rider, 0, sizeof gameOptions.rider);
    gameOptions.rider[0] = 0;
    gameOptions.rider[1] = 1;
    gameOptions.bike[0] = 0;
    gameOptions.bike[1] = 1;
    gameOptions.presetHumanControls[0] = gameOptions.presetHumanControls[1] = 0;
    gameOptions.duration = 3;
    gameOptions.difficulty = 0;
    gameOptions.numHumanPlayers = 1;
    gameOptions.cpuRiders = 1;
    gameOptions.timeOrLap = 1;
    gameOptions.soundVolume = gameOptions.musicVolume = gameOptions.engineVolume = 0.8f;
    gameOptions.mainVolume = 1.0f;
    gameOptions.audioType = 1;
    gameOptions.demoMode = 0;
    gameOptions.isCareer = 0;
    world("i04.bin", TRACKTYPE_INDOOR);
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  }
  void TearDown() override {
    race.reset();
    x_DeviceTable()->FnPrint = savedPrint_;
  }

  static void world(const char* file, TrackType type) {
    std::strncpy(gameOptions.WorldFile, file, sizeof gameOptions.WorldFile - 1);
    gameOptions.trackType = type;
  }

  // Builds the race (restart flag as given).
  CQmGame& build(uint32_t restart = 0) {
    race.reset();
    lines().clear();
    race = std::make_unique<CQmGame>(&gameOptions, commonMaster(), restart);
    return *race;
  }
  // Pictures until updateGame says otherwise; returns its last result.
  uint32_t run(int pictures) {
    uint32_t r = 0;
    for (int i = 0; i < pictures && r == 0; ++i) r = race->updateGame();
    return r;
  }

  static std::vector<std::string>& lines() {
    static std::vector<std::string> printed;
    return printed;
  }
  static int printedWith(const char* text) {
    int n = 0;
    for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }

  static void* commonMaster() {
    static void* image = [] {
      startHeadlessConsole(QM_TEST_DATA_DIR);
      // Both cores' master volumes full, as the front end leaves them for a race.
      for (uint32_t parameter : {0x980u, 0xA80u, 0x981u, 0xA81u}) sceSdRemote(1, kSdRequestSetParam, parameter, 0x3FFF);
      return CFileManager::getFileManager()->loadFile("COMMON\\qm02dat.bin");
    }();
    return image;
  }

  std::unique_ptr<CQmGame> race;

 private:
  void (*savedPrint_)(const char*) = nullptr;
};

}  // namespace race_test
