// CStereoSoundReader: a left and a right reader played together with the same
// parameters (the crowd's cheer pairs). Its flags are the left side's. A side
// whose sound is not loaded is missing: it counts as finished and is skipped,
// and with both missing the reader has flags 0 (nothing to play).
#pragma once

#include "game/sound/sound_reader.h"

class CStereoSoundReader : public CSoundReader {
 public:
  CStereoSoundReader(int leftId, int rightId);
  ~CStereoSoundReader() override;
  void stop() override;
  void reset() override;
  bool finished() override;
  void preMaintenance(CSoundParams& params) override;
  void postMaintenance() override;
  CSoundReader* clone() override;

  CSoundReader* left = nullptr;   // owned; null when missing
  CSoundReader* right = nullptr;  // owned; null when missing

 private:
  CStereoSoundReader() : CSoundReader(-1) {}
  void takeFlags();
};
