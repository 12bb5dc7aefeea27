// The high-detail rider and bike files a one-player race loads for player 1:
// "COMMON\hiRidr01.bin" to "hiRidr09.bin" (one per rider: label 0 holds two
// 128 x 128 textures, the rider's two detailed materials) and
// "COMMON\hiBike01.bin" to "hiBike12.bin" (one per bike choice: label 0 holds
// one 128 x 128 texture). Master-file containers with labelStart {0, n}; the
// textures are the rider's suit and gear sheets and the bike's sheet
// (common/racer_sheets.h), finer than the common master's 64 x 64 ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"

namespace qmbuild {

constexpr uint32_t kHiDetailRiders = 9, kHiDetailBikes = 12;

// "COMMON\hiRidr01.bin" for rider 0, and so on.
std::string hiRiderName(uint32_t rider);
std::string hiBikeName(uint32_t bike);
bool hiRiderBytes(uint32_t rider, std::vector<uint8_t>& out, std::string* error);
bool hiBikeBytes(uint32_t bike, std::vector<uint8_t>& out, std::string* error);

// Writes all 21 files; false with a message on stderr.
bool writeHiDetailFiles(DataFolder& folder);
// Mounts `root` as the disc and loads each file and its textures through the
// file manager and CTexture; false, with the first refusal on stderr, unless all load.
bool verifyHiDetailFiles(const std::string& root);

}  // namespace qmbuild
