// CComplexSoundReader: a list of sub-readers played one after another, in
// order or shuffled (engine, grunt, crowd and announcer sounds).
//
// In order: the next sub-reader follows the current one, wrapping when the
// composite loops, skipping a step while (before, after) is a disabled pair;
// a looping composite that finds no allowed step within one round finishes
// (one line) rather than spin. Shuffled: a looping composite draws the next
// one from a refill in which no sub-reader repeats and the one playing at the
// refill is left out; a one-shot plays exactly one per reset. At most 20
// sub-readers; a 21st is deleted (one line). `rand` is the C library's.
#pragma once

#include <list>
#include <utility>
#include <vector>

#include "game/sound/sound_reader.h"

class CComplexSoundReader : public CSoundReader {
 public:
  static constexpr int kMaxSounds = 20;

  CComplexSoundReader();
  ~CComplexSoundReader() override;
  void stop() override;
  void reset() override;
  bool finished() override { return _finished != 0; }
  void preMaintenance(CSoundParams& params) override;
  void postMaintenance() override;
  CSoundReader* clone() override;

  // Takes ownership; null is ignored. The first sub-reader while flags are 0 gives the type.
  void addSound(CSoundReader* reader);
  void setRandomize(bool on);
  void disableCombo(CSoundReader* first, CSoundReader* second) { disabledCombos.emplace_back(first, second); }

  uint8_t _finished = 0;
  std::vector<CSoundReader*> sounds;
  std::vector<int> shuffled;
  int shufflePos = -1;
  std::list<std::pair<CSoundReader*, CSoundReader*>> disabledCombos;
  int curSnd = -1;
  uint8_t randomize = 0;

 private:
  void advance();
  void shuffle();
  bool disabled(int from, int to) const;
};
