// "AUDIO\sound.txt": the race's mixing values as one line of text, read with
// "%f %f %f %f %f %f %f %f %f %f %d %d %d": music, effects, engine, checkpoint,
// collision, landing, announcer and crowd volumes, announcer and crowd
// frequencies, then the three integers of the mixer's table (keys 1-3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"

namespace qmbuild {

constexpr const char* kSoundTxtName = "AUDIO\\sound.txt";
constexpr const char* kSoundTxtText = "1.0 0.8 0.8 0.8 0.8 0.8 0.9 0.6 0.002 0.01 3 2 3";

std::vector<uint8_t> soundTxtBytes();
bool writeSoundTxt(DataFolder& folder);

}  // namespace qmbuild
