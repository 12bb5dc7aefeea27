// COvraSoundReader: plays one engine sample (sound type 7) on one voice.
//
// preMaintenance makes and starts an instance when it has none (no free
// voice: it tries again next frame) and applies the channel's parameters:
// rate = the sample's rate x pitchMultiplier; panLR = pan x 2 - 1 + the
// sample's, panFB = fbPan x 2 - 1 + the sample's, panVolume = volume x
// volumeScale x the sample's; centre and LFE are the sample's own (factor
// 1.0); a looping reader marks its sample looped. postMaintenance notices an
// ended sample. The reader keeps its instance's creation count: once the
// voice has been freed and made again for someone else, the reader treats its
// sound as ended and never touches that voice. stop() stops any instance it
// still owns, started or not; reset() and the destructor release it at once.
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"
#include "game/sound/sound_reader.h"

class COvraSoundReader : public CSoundReader {
 public:
  explicit COvraSoundReader(int soundId);
  ~COvraSoundReader() override;
  void stop() override;
  void reset() override;
  bool finished() override { return _finished != 0; }
  void preMaintenance(CSoundParams& params) override;
  void postMaintenance() override;
  CSoundReader* clone() override;

  // The instance when this reader still owns it, else null (and the reader forgets it).
  _SampleInstance* ownedInstance();

  _SampleInstance* instance = nullptr;
  uint32_t instanceCreation = 0;  // the instance's creationCount when this reader made it
  uint8_t _finished = 0;
  uint8_t firstFrame = 0;
  float centerFactor = 1.0f;
  float lfeFactor = 1.0f;

 private:
  _Sample* sample() const;
  void setParams(const CSoundParams& params);
};
