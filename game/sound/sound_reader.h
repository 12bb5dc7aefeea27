// CSoundReader: one playable sound, driven once per frame by a mixer channel.
//
// A reader knows which loaded sound it plays (its id in the sound store,
// sound_factory.h; -1 for composites), whether it loops, and the priority
// and group its sound object gave it this frame (mixer.h). The mixer calls
// preMaintenance with the channel's parameters after the channel requests of
// an update, and postMaintenance in the next render; owners stop, reset and
// clone it.
#pragma once

#include <cstdint>

#include "game/sound/sound_params.h"

class CSoundReader {
 public:
  explicit CSoundReader(int soundId);
  virtual ~CSoundReader() = default;
  virtual void stop() = 0;
  virtual void reset() = 0;
  virtual bool finished() = 0;
  virtual void preMaintenance(CSoundParams& params) = 0;
  virtual void postMaintenance() = 0;
  virtual CSoundReader* clone() = 0;

  int32_t soundId;
  uint32_t flags;  // low 4 bits: the sound type (7 the engine's samples, 0 nothing to play)
  uint8_t loop = 0;
  int32_t priority = 0;  // larger numbers lose channels
  int32_t group = 0;

 protected:
  // Copies priority, group and loop into a copy.
  void _clone(CSoundReader* copy) const;
};
