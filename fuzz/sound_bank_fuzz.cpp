// Sound banks (the audio master file, "AUDIO\indoor.bin", the track banks):
// a container the file manager accepts goes through the game's sound
// loaders: CSoundFactory::loadSound on every sub-file, the default envelope
// map, and CQMSoundIDs::loadWorldSounds's track slots; each loaded sound is
// triggered and mixed, then everything is freed.
#include <cstddef>
#include <cstdint>

#include "engine/base/heap.h"
#include "engine/sound/sound.h"
#include "fuzz/fuzz_support.h"
#include "game/model/file_manager.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "platform/kernel/vblank.h"

namespace {

// The loaders take a memory manager they do not use for these files.
class NoAmm : public CAudioMemoryManager {
 public:
  void fetchIntoBuffer(int, CAudioBuffer&, unsigned, unsigned) override {}
  void getPadLengths(int, const CAudioBuffer&, unsigned, unsigned, unsigned& f, unsigned& b) const override {
    f = b = 0;
  }
  uint32_t allocateSoundMemory(char*, int, unsigned&) override { return 0; }
  void freeSoundMemory(uint32_t, int, unsigned) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startSound();
  CFileManager::getFileManager();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("AUDIO/FUZZ.BIN", data, size);
  fuzz::HeapCheck check("sound bank");
  CFileManager fm;
  void* master = fm.loadFile("AUDIO\\FUZZ.BIN");
  if (master == nullptr) return 0;
  NoAmm amm;
  const int count = fm.getSubFileCount(master);
  for (int i = 0; i < count && i < 24; ++i) {
    const int id = CSoundFactory::loadSound(master, i, 1 + unsigned(i % 2));
    if (id >= 0) CSoundFactory::triggerOvraSound(id);
  }
  CSoundFactory::initDefaultEnvelopes(master);
  CQMSoundIDs::loadWorldSounds(master, amm);
  // One blank's mix (each blank also shows a picture, which costs more than the sound).
  ovSoundMaintenance();
  kernelVblankPump();
  CSoundFactory::deleteAll();
  CQMSoundIDs::forgetAll();
  ovSoundMaintenance();
  x_free(master);
  return 0;
}
