/*
 * Checks how a CGameOptions record gets its values at two moments: when setGameOptions runs on a
 * record that already holds a switch, places and bonus words, and when the constructor runs over
 * storage that already holds data. The first test reads the fields back after two calls. The
 * second builds a byte copy of the storage with only the cleared fields set to zero and compares
 * the whole record against it.
 */
#include "game/records/game_options.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace {

TEST(GameOptions, EachRaceStartSwitchesFeaturesOnAndClearsBonusesAndPlaces) {
  CGameOptions options;
  std::memset(static_cast<void*>(&options), 0, sizeof options);
  options.gameOptions = 0x2;  // a switch someone else set
  char names[8][8];
  for (int i = 0; i < 8; ++i) {
    options.sInfo[i].riderPos = 8 - i;  // places of the race before
    options.sInfo[i].name = names[i];
    options.sInfo[i].isHuman = i == 0;
  }
  for (int& word : options.trackBonusAwardsFinished) word = 1;

  // The second call must change nothing more: switches are set and not toggled, so running it
  // twice gives the same word as running it once.
  setGameOptions(&options);
  setGameOptions(&options);

  // The 0x2 set above survives because the switches are added to the word: 0x71FF01 | 0x2 =
  // 0x71FF03.
  EXPECT_EQ(options.gameOptions, 0x71FF03);
  for (int word : options.trackBonusAwardsFinished) EXPECT_EQ(word, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(options.sInfo[i].riderPos, 0) << "racer " << i << " has not raced this race yet";
    EXPECT_EQ(options.sInfo[i].name, names[i]);
    EXPECT_EQ(options.sInfo[i].isHuman, i == 0 ? 1 : 0);
  }
}

// main stores its defaults before the record's constructor runs: the constructor must leave them.
TEST(GameOptions, ConstructorClearsOnlyItsSixFields) {
  alignas(CGameOptions) unsigned char storage[sizeof(CGameOptions)];
  std::memset(storage, 0x5A, sizeof storage);  // whatever else the storage held stays too
  auto* before = reinterpret_cast<CGameOptions*>(storage);
  before->numHumanPlayers = 1;
  before->duration = 3;
  before->rider[0] = 0;
  before->rider[1] = 1;
  before->difficulty = 0;
  before->bike[0] = 0;
  before->bike[1] = 1;
  before->cpuRiders = 1;
  before->timeOrLap = 1;
  before->trackType = TRACKTYPE_INDOOR;
  std::strcpy(before->WorldFile, "i04.bin");
  before->gameOptions = 0x71FF01;
  before->soundVolume = before->musicVolume = 0.8f;
  before->demoMode = 1;
  before->gameEndState = GAME_END_RACE_QUIT;
  before->numCPURacers = 7;
  unsigned char expected[sizeof storage];
  std::memcpy(expected, storage, sizeof storage);
  const size_t cleared[] = {offsetof(CGameOptions, gameOptions),  offsetof(CGameOptions, soundVolume),
                            offsetof(CGameOptions, musicVolume),  offsetof(CGameOptions, demoMode),
                            offsetof(CGameOptions, gameEndState), offsetof(CGameOptions, numCPURacers)};
  for (size_t at : cleared) std::memset(expected + at, 0, 4);

  // The storage already holds values, and this form would zero the whole record first if the
  // constructor were not user-provided; the 0x5A bytes would then differ from the copy.
  new (storage) CGameOptions();

  for (size_t i = 0; i < sizeof storage; ++i) ASSERT_EQ(storage[i], expected[i]) << "byte " << i;
}

}  // namespace
