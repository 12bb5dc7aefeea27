// A world's shared images (label 2): the detail bitmap drawn over every
// subtile (64 x 64, 4 bits: grey speckle in palette entries 0-15, which the
// terrain bitmaps leave to it) and the heads-up display's radar map (128 x
// 128, 8 bits, the world seen from above with x to the right and z up, in
// the terrain bitmaps' colours). The same seed gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/world/type_map_writer.h"

namespace tracks {

constexpr uint32_t kDetailSide = 64, kRadarSide = 128;

bool detailBitmap(uint32_t seed, std::vector<uint8_t>& out, std::string* error);
bool radarBitmap(const TerrainCodeAt& codeAt, double worldSide, std::vector<uint8_t>& out, std::string* error);

}  // namespace tracks
