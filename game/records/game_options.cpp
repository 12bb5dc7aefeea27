/*
 * Creates the options record and resets, before a race, what the last one wrote.
 */
#include "game/records/game_options.h"

CGameOptions gameOptions;

CGameOptions::CGameOptions() {
  // Inside the class this name means the switch word, not the global.
  gameOptions = 0;
  soundVolume = 0.0f;
  musicVolume = 0.0f;
  demoMode = 0;
  gameEndState = GAME_END_RACE_FINISHED;
  numCPURacers = 0;
}

void setGameOptions(CGameOptions* options) {
  if (options == nullptr) return;
  options->gameOptions |= kGameOptionFeatureBits;
  for (int32_t& word : options->trackBonusAwardsFinished) word = 0;
  for (_SeriesInfo& racer : options->sInfo) racer.riderPos = 0;
}
