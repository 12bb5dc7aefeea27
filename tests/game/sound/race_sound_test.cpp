// The race's sound set-up on the generated tracks: the mixing values scaled
// by the options, music or ambience, each racer's sound objects (more for
// the human than for a computer rider), the stadium's crowd and announcer,
// and a teardown that gives the I/O processor's memory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/sound/mixer.h"
#include "game/sound/sound_view.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/amm_transfer.h"
#include "platform/spu/amm_stream.h"
#include "game/sound/audio_memory_manager.h"
#include "tests/game/race/race_fixture.h"

namespace {

class RaceSound : public race_test::RaceTest {
 protected:
  // The audio-memory module's servers (the program registers its start function before its boot).
  static void SetUpTestSuite() {
    race_test::RaceTest::SetUpTestSuite();
    ammTransferStartServer();
    astmStartServer();
    CPS2AudioMemoryManager::forgetBinding();
    CPS2SoundView::forgetBinding();
  }
};

int count(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(RaceSound, TheStadiumRaceSetsItsVolumesMusicAndEveryRacersSounds) {
  gameOptions.soundVolume = 0.5f;
  gameOptions.engineVolume = 0.25f;
  gameOptions.musicVolume = 0.8f;
  CQmGame& game = build();
  ASSERT_EQ(game.fault, nullptr);
  const std::vector<std::string>& log = CQmGame::sndView->log;
  // "1.0 0.8 0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.01 3 2 3" times the options.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "addMixer");
  EXPECT_EQ(log[1], "setVolume 0.80 0.40") << "music x 0.8, effects x 0.5";
  EXPECT_EQ(count(log, "insertObject CRandomSound -2 volume 0.45"), 1) << "the announcer";
  EXPECT_EQ(count(log, "insertObject CRandomSound -2 volume 0.30"), 1) << "the crowd";
  EXPECT_EQ(count(log, "setPlaylist 9 cdrom0:\\AUDIO\\QUARLEN.STM"), 1);
  EXPECT_EQ(count(log, "playlistSetSong "), 1);
  EXPECT_EQ(count(log, "setVolume 0.64 0.80"), 1) << "the music volume applied a second time";
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[1], 3);
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[2], 2);
  EXPECT_EQ(CQmGame::pcmMixer->soundGroupLimits[3], 3);

  // One human and seven computer riders: 15 objects for the human, 8 for each of the others.
  const int engines = count(log, "insertObject C125ccEngineSoundObject") +
                      count(log, "insertObject C250ccEngineSoundObject") +
                      count(log, "insertObject C400ccEngineSoundObject");
  EXPECT_EQ(engines, 8);
  EXPECT_EQ(count(log, "insertObject CEngine"), 0);
  EXPECT_EQ(count(log, "insertObject CRiderCollisionSound"), 8);
  EXPECT_EQ(count(log, "insertObject CBrakingSound"), 1) << "cues are the human's only";
  EXPECT_EQ(count(log, "insertObject CBikeStateSound"), 7 * 4 + 10);
  EXPECT_EQ(count(log, "insertObject CRiderCollisionSound " + std::to_string(game.riderId[0])), 1)
      << "the rider-ground sound is on the rider model";
  const std::string engineVolume = " volume 0.20";  // 0.8 x 0.25
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const std::string& l) {
                            return l.find("ccEngineSoundObject") != std::string::npos &&
                                   l.find(engineVolume) != std::string::npos;
                          }),
            8);
  run(20);
}

TEST_F(RaceSound, MusicTurnedDownPlaysTheAmbienceAndRacesGiveTheIoMemoryBack) {
  gameOptions.musicVolume = 0.0f;
  world("o01.bin", TRACKTYPE_OUTDOOR);
  const int blocks = iopHeapBlockCount();
  const uint32_t bytes = iopHeapUsedBytes();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    CQmGame& game = build();
    ASSERT_EQ(game.fault, nullptr);
    const std::vector<std::string>& log = CQmGame::sndView->log;
    EXPECT_EQ(count(log, "setPlaylist 1 cdrom0:\\AUDIO\\DAYTIME1.STM"), 1);
    EXPECT_EQ(count(log, "setVolume 0.80 0.80"), 1) << "the ambience at the effects volume";
    EXPECT_EQ(count(log, "insertObject CRandomSound"), 0) << "no crowd outdoors";
    run(10);
    race.reset();
    EXPECT_EQ(iopHeapBlockCount(), blocks);
    EXPECT_EQ(iopHeapUsedBytes(), bytes);
  }
}

}  // namespace
