// Stored sounds: the entries of the sound store (sound_factory.h), addressed
// by sound id.
//
// COvraSoundStorage registers one engine sample from a sample sub-file (a
// 64-byte _SampleHeaderDisc and `length` bytes of data, docs/formats.md):
// loc 0 straight from the sub-file into sound RAM (no copy), loc 1 from a
// copy on the engine heap, loc 3 from a block of I/O-processor memory. Its
// flags are 7 (the engine's samples; location nibble 0). A storage whose
// sample could not be had (no block, a full sample table, no sound RAM for
// loc 0) has a null `sample`; the loader deletes it. The destructor destroys
// the sample and frees the copy.
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"

constexpr uint32_t kSoundTypeMask = 0x0F;
constexpr uint32_t kSoundTypeOvra = 7;

class CSoundStorage {
 public:
  CSoundStorage() = default;
  CSoundStorage(const CSoundStorage&) = delete;
  CSoundStorage& operator=(const CSoundStorage&) = delete;
  virtual ~CSoundStorage() = default;

  uint32_t pSound = 0;  // 32-bit address of the owned copy: busAddr of a heap copy or an I/O-processor block
  uint32_t soundFlags = 0;
  uint32_t size = 0;
  uint32_t nSamples = 0;
};

class COvraSoundStorage : public CSoundStorage {
 public:
  // `header` is followed by its data; `loc` 0 sound RAM, 1 main RAM, 3 I/O-processor RAM.
  COvraSoundStorage(const _SampleHeaderDisc* header, unsigned int loc);
  ~COvraSoundStorage() override;

  _Sample* sample = nullptr;
  int32_t ovraSndLoc = 0;
};
