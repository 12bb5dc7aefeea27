// CSoundFactory: loads samples from master files into the sound store, hands
// out readers for sound ids, plays one-shot samples outside the mixer and
// keeps the default envelope map.
//
// The sound store is CResourceStorage<CSoundStorage>::instance (a sound's id
// is its index; room for 120 is reserved), the map store
// CResourceStorage<CEnvelopeMap>::instance (100). Entries stay for the whole
// run and across a restart; deleteAll frees them at the race's end.
// Refusals print one line each and load nothing: loadSound gives -1 for a
// missing master or sub-file, a sub-file under 64 bytes, a `length` past its
// end, or a sample the engine would not register or hold.
#pragma once

#include <cstdint>

#include "game/model/resource_storage.h"
#include "game/sound/envelope.h"
#include "game/sound/sound_storage.h"

class CSoundReader;

class CSoundFactory {
 public:
  static int loadSound(void* master, int subFile, unsigned int loc);
  static CSoundStorage* getSoundById(int id);
  static uint32_t getFlagsForSoundId(int id);
  // A new reader the caller owns: a COvraSoundReader for type 7, else null.
  static CSoundReader* getReader(int id);
  // Plays the sample once at once with its own rate, envelope and pan; untracked.
  static void triggerOvraSound(int id);
  // Both samples at once, the first panned full left, the second full right.
  static void triggerStereoOvraSound(int leftId, int rightId);

  // Sub-file 90 of the audio master file becomes the default map; a refusal leaves none.
  static void initDefaultEnvelopes(void* master);
  static CEnvelopeMap* getDefaultEnvelopes();

  // Deletes every stored sound and map and empties both stores (the race's end).
  static void deleteAll();

  static constexpr int kDefaultEnvelopeSubFile = 90;
  static int32_t defEnvId;
};

inline CResourceStorage<CSoundStorage>& soundStore() { return CResourceStorage<CSoundStorage>::instance; }
inline CResourceStorage<CEnvelopeMap>& envelopeStore() { return CResourceStorage<CEnvelopeMap>::instance; }
