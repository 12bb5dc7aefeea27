// The sample file: a 64-byte `_SampleHeaderDisc` followed by the sample's blocks.
//
// This is the layout of every sample in the game's sound files (engine/sound/sound.h).
// The writer lays the header out field by field, little-endian, then the data,
// and validates the result before handing it out. The validator decodes the
// data with the sound processor's own block reader (platform/spu/adpcm.h) and
// refuses: a `length` that is not a positive multiple of 16 or not the size of
// the data; data whose first end block is not its last block, or with a block
// the decoder cannot read; `looped` other than 1 exactly when the end block
// repeats (0 otherwise); a `sampleRate` outside 1-192,000 Hz; an `envelope`
// other than 0 or 1; a pan field that is not a number or lies outside its
// range (panLR, panFB -1..1; levels 0..1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/sound.h"

struct SampleFileSpec {
  int32_t sampleRate = 22050;
  uint32_t envelope = 0;
  _Pan5Dot1 pan = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// Header + blocks; `looped` follows the data's end block. False, with the reason in
// *error (when given), when the result would not validate.
bool writeSampleFile(const SampleFileSpec& spec, const std::vector<uint8_t>& blocks, std::vector<uint8_t>& out,
                     std::string* error);
// True when `bytes` is a sound sample file the engine can play.
bool validateSampleFile(const uint8_t* bytes, size_t size, std::string* error);
