// qmbuild --map TRACK out.png: a kind's world (built in memory, read back
// through the game's readers) drawn from above, one pixel per grid cell
// (448 x 448 for 2 x 2 tiles, 896 for 4 x 4), x to the right and z up.
// Legend: each cell in its terrain code's colour (the terrain bitmaps'),
// then the jump take-off rectangles the ramp tables measure filled in red
// (255, 0, 0), checkpoint strips in yellow (255, 255, 0), and line 0 in
// white (255, 255, 255), drawn last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tracks {

constexpr uint8_t kMapLine[3] = {255, 255, 255}, kMapCheckpoint[3] = {255, 255, 0}, kMapRamp[3] = {255, 0, 0};

// The picture as RGBA rows, top row first; false with a reason for an unknown code.
bool trackMapPixels(const std::string& code, std::vector<uint8_t>& rgba, uint32_t& side, std::string* error);
bool writeTrackMap(const std::string& code, const std::string& pngPath, std::string* error);

}  // namespace tracks
