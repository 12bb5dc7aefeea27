/*
 * Loads the menu samples, plays them in left and right pairs and destroys them again. Each file is
 * checked before a sample is made from it, and a file that fails leaves a null handle, which
 * playing and freeing both skip. The handles are frontend globals that loading overwrites without
 * destroying, so free the old set before loading another.
 */
#include "game/frontend/menu_sounds.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/sound/sound.h"
#include "game/frontend/frontend_globals.h"

// The order is fixed by FeSound: sound k uses entries 2k (left) and 2k + 1 (right), so accept, 3,
// uses 6 and 7.
const char* const feSoundFiles[12] = {
    "FRONTEND\\SOUND\\move_l.snd",   "FRONTEND\\SOUND\\move_r.snd",   "FRONTEND\\SOUND\\select_l.snd",
    "FRONTEND\\SOUND\\select_r.snd", "FRONTEND\\SOUND\\start_l.snd",  "FRONTEND\\SOUND\\start_r.snd",
    "FRONTEND\\SOUND\\accept_l.snd", "FRONTEND\\SOUND\\accept_r.snd", "FRONTEND\\SOUND\\back_l.snd",
    "FRONTEND\\SOUND\\back_r.snd",   "FRONTEND\\SOUND\\error_l.snd",  "FRONTEND\\SOUND\\error_r.snd",
};
const _Pan5Dot1 PanLeft = {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
const _Pan5Dot1 PanRight = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};

namespace {

constexpr int kSampleRate = 22050;

// The block's header when the file holds a whole sample: a positive length, a multiple of 16,
// that fits in what was read.
const _SampleHeaderDisc* soundHeader(const void* block, int length) {
  if (block == nullptr || length < static_cast<int>(sizeof(_SampleHeaderDisc))) return nullptr;
  _SampleHeaderDisc header;
  std::memcpy(&header, block, sizeof header);
  const int64_t available = int64_t(length) - int64_t(sizeof header);
  if (header.length <= 0 || header.length % 16 != 0 || header.length > available) return nullptr;
  // The result points into the block itself, so it is valid only until the block is freed.
  return static_cast<const _SampleHeaderDisc*>(block);
}

}  // namespace

void feLoadSounds() {
  void* blocks[12] = {};
  for (int i = 0; i < 12; ++i) {
    SampleHandles[i] = nullptr;
    SampleInstances[i] = nullptr;
    int length = 0;
    blocks[i] = x_LoadFileLength(feSoundFiles[i], &length);
    const _SampleHeaderDisc* header = soundHeader(blocks[i], length);
    if (header == nullptr) {
      x_printf("Frontend: sound '%s' %s; it stays silent\n", feSoundFiles[i],
               blocks[i] == nullptr ? "is missing" : "is damaged");
      continue;
    }
    // Creation must come before the freeing loop below, since both pointers passed here lie inside
    // the loaded block.
    SampleHandles[i] = ovSoundCreateSampleFromPointer(header, static_cast<const uint8_t*>(blocks[i]) + 64, 0, 0);
  }
  // The samples keep their own copies: the loaded blocks go.
  for (void*& block : blocks) {
    if (block != nullptr) x_free(block);
    block = nullptr;
  }
}

void feFreeSounds() {
  for (int i = 0; i < 12; ++i) {
    if (SampleHandles[i] != nullptr) ovSoundDestroySample(SampleHandles[i], 1);
    // Nulling the handle makes a second call harmless and keeps a later play request silent.
    SampleHandles[i] = nullptr;
    SampleInstances[i] = nullptr;
  }
}

void fePlaySound(int32_t sound) {
  // An unknown sound number is ignored, which keeps the index below within 0 to 11.
  if (sound < 0 || sound > FE_SOUND_ERROR) return;
  for (int half = 0; half < 2; ++half) {
    const int i = 2 * sound + half;
    // Each half is tested separately, so one missing file still lets the other side play.
    if (SampleHandles[i] == nullptr) continue;
    SampleInstances[i] = ovSoundCreateSampleInstance(SampleHandles[i], kSampleRate, 0, half == 0 ? &PanLeft : &PanRight);
    if (SampleInstances[i] != nullptr) ovSoundStartSampleInstance(SampleInstances[i]);
  }
  ovSoundMaintenance();
}
