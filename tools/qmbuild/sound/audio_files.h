// The game's sound files, written and read back through the game's loaders.
//
//   "AUDIO\qm02Audi.bin"  91 sub-files: the 90 game samples by sub-file
//                         (engine_sounds.h, effect_sounds.h), then the
//                         default envelope map (envelope_map.h)
//   "AUDIO\indoor.bin"    the 22 stadium samples (crowd_announcer.h)
//   "AUDIO\defobsnd.bin"  the default track bank
//   "WORLD\SNDS\snd_<code>.bin"  the bank of the world's kind, for every world code
// Containers without labels; every sample mono at 22,050 Hz, envelope 1,
// panVolume 1, panLR -1 / +1 for L / R halves, looped only for idles and
// ambience. Budgets: sound-RAM samples (sub-files 0-55) at most 960,000 bytes
// together, every other sample at most 48,000; a race's samples (game,
// stadium, one bank) at most 2,011,120 bytes and 120 samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/sound/synth.h"

// The world codes (a track bank each).
const std::vector<std::string>& audioWorldCodes();

constexpr int kGameSoundCount = 90;
constexpr int kStadiumSoundCount = 22;
constexpr int kBankSlots = 5;
constexpr uint32_t kSoundRamBudget = 960000;
constexpr uint32_t kOtherSampleBudget = 48000;
constexpr uint32_t kRaceSampleBudget = 2011120;
constexpr int kRaceSampleCount = 120;

// The 90 game samples in sub-file order.
std::vector<SynthSample> gameSounds();

// The sample sub-file of one sample; false with a reason when it would not validate.
bool encodeSynthSample(const SynthSample& s, std::vector<uint8_t>& out, std::string* error);

// The files' bytes. False, with a reason, when a sample fails or a budget is broken.
bool audioMasterFile(std::vector<uint8_t>& out, std::string* error);
bool stadiumFile(std::vector<uint8_t>& out, std::string* error);
bool trackBankFile(char kind, std::vector<uint8_t>& out, std::string* error);

bool writeAudioFiles(DataFolder& folder);
// Loads every file through the game's loaders (sample layer started for the check).
bool verifyAudioFiles(const std::string& root);
