/*
 * Sets up and tears down the race's sound in steps that share one restart flag. With the flag set,
 * teardown frees nothing and the next setup loads nothing, so both must get the same value:
 * otherwise the sounds are either gone or loaded twice.
 */
#include "game/sound/sound_loading.h"

#include <cstdio>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/mixer.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "platform/iop/iop_memory.h"

CPS2AudioMemoryManager* soundStartMemoryManager(bool restart, CPS2AudioMemoryManager* kept) {
  sceSifInitIopHeap();
  // A restart with no kept manager falls through and builds a new one.
  if (restart && kept != nullptr) {
    x_printf("RESTART: pAmm not newed! \n");
    return kept;
  }
  return new CPS2AudioMemoryManager();
}

CMixer* soundLoadGameSounds(CFileManager& files, CAudioMemoryManager& amm, bool restart) {
  void* master = nullptr;
  if (!restart) {
    x_printf("Init Sound\n");
    master = files.loadFile("AUDIO\\qm02Audi.bin");
  } else {
    x_printf("RESTART: masterFileAudio File loaded from previous game! \n");
  }
  // Built on a restart too, as the mixer is not among the things kept.
  auto* mixer = new CMixer(8, 7);
  if (!restart) {
    CSoundFactory::initDefaultEnvelopes(master);
    CQMSoundIDs::loadSounds(master, amm);
    if (master != nullptr) x_free(master);
  } else {
    x_printf("RESTART: Cant init CSoundFactory or CQmSoundIDs, because masterFileAudio is not loaded \n");
  }
  return mixer;
}

void soundLoadTrackSounds(CFileManager& files, CAudioMemoryManager& amm, const char* worldFile, bool indoor,
                          bool restart) {
  if (!restart) {
    char name[96];
    // The prefix takes 15 of the 95 usable characters, so a world file name is cut after 80.
    std::snprintf(name, sizeof name, "WORLD\\SNDS\\snd_%s", worldFile != nullptr ? worldFile : "");
    void* bank = files.loadFile(name);
    if (bank == nullptr) bank = files.loadFile("AUDIO\\defobsnd.bin");
    // Called even with a null bank, because it empties the previous track's slots before it looks
    // at the bank.
    CQMSoundIDs::loadWorldSounds(bank, amm);
    if (bank != nullptr) x_free(bank);
    if (indoor) {
      void* stadium = files.loadFile("AUDIO\\indoor.bin");
      CQMSoundIDs::loadIndoorSounds(stadium, amm);
      if (stadium != nullptr) x_free(stadium);
    }
  }
  x_printf("DInit Sound\n");
}

void soundFreeMemoryManager(bool restart, CPS2AudioMemoryManager*& amm) {
  if (restart) return;
  delete amm;
  amm = nullptr;
  CQMSoundIDs::clearWorldSounds();
}

void soundFreeStores(bool restart) {
  if (restart) return;
  CSoundFactory::deleteAll();
  // Has to accompany deleteAll: an old id would otherwise index whatever is stored there next.
  CQMSoundIDs::forgetAll();
}
