// Sample files (".snd"): the front end's menu sounds, loaded as the game
// loads them (feLoadSounds: the file, its header checked, then
// ovSoundCreateSampleFromPointer), the pair played and mixed for a
// blank, then freed.
#include <cstddef>
#include <cstdint>

#include "engine/sound/sound.h"
#include "fuzz/fuzz_support.h"
#include "game/frontend/menu_sounds.h"
#include "platform/kernel/vblank.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startSound();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("FRONTEND/SOUND/move_l.snd", data, size);
  fuzz::HeapCheck check("sample");
  feLoadSounds();
  fePlaySound(FE_SOUND_MOVE);
  // One blank's mix (each blank also shows a picture, which costs more than the sound).
  ovSoundMaintenance();
  kernelVblankPump();
  feFreeSounds();
  ovSoundMaintenance();
  return 0;
}
