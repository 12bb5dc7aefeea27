/*
 * Creates an engine sample from a header and the data behind it, in the memory that `loc` selects,
 * and releases both on destruction. `pSound` and `ovraSndLoc` together record which allocator owns
 * the data block, so the destructor depends on both staying as the constructor set them.
 */
#include "game/sound/sound_storage.h"

#include <cstring>

#include "engine/base/heap.h"
#include "engine/sound/sound_hardware.h"
#include "platform/kernel/bus.h"

COvraSoundStorage::COvraSoundStorage(const _SampleHeaderDisc* header, unsigned int loc) {
  soundFlags = kSoundTypeOvra;
  ovraSndLoc = static_cast<int32_t>(loc);
  int32_t length = 0;
  std::memcpy(&length, header, sizeof length);
  const auto* data = reinterpret_cast<const uint8_t*>(header) + sizeof(_SampleHeaderDisc);
  switch (loc) {
    case 0:
      sample = ovSoundCreateSampleFromPointer(header, data, SAMPLE_PLACE_SOUND_RAM, 0);
      // Nowhere to hold a resident sample: it could never play.
      if (sample != nullptr && sample->soundRam == 0) {
        ovSoundDestroySample(sample, 1);
        sample = nullptr;
      }
      break;
    case 1: {
      // The length is signed: zero or a negative value gets no block instead of becoming a huge
      // size_t in the copy.
      void* copy = length > 0 ? x_fn_malloc(length, "sound copy", 0) : nullptr;
      if (copy == nullptr) break;
      std::memcpy(copy, data, static_cast<size_t>(length));
      // Recorded before the sample is made, so the destructor frees the copy even when creation
      // fails.
      pSound = busAddr(copy);
      sample = ovSoundCreateSampleFromPointer(header, copy, SAMPLE_PLACE_MAIN_RAM, 0);
      break;
    }
    case 3: {
      const uint32_t block = length > 0 ? ovSoundAllocIopRam(static_cast<uint32_t>(length)) : 0;
      if (block == 0) break;
      pSound = block;
      sample = ovSoundCreateSampleFromPointer(header, data, SAMPLE_PLACE_IOP_RAM, block);
      break;
    }
    default:
      break;
  }
  if (sample != nullptr) nSamples = static_cast<uint32_t>(ovSoundGetSampleLength(sample));
}

COvraSoundStorage::~COvraSoundStorage() {
  // The sample goes first, because it may still refer to the block freed below.
  if (sample != nullptr) ovSoundDestroySample(sample, 1);
  sample = nullptr;
  if (pSound != 0 && ovraSndLoc == 1) x_free(busPtr(pSound));
  if (pSound != 0 && ovraSndLoc == 3) ovSoundFreeIopRam(pSound);
  pSound = 0;
}
