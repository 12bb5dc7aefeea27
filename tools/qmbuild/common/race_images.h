// The race screen images of the common master file: the start cards, the
// heads-up display's dial, lights, stat boxes, radar frame, arrow and blips,
// the pause menu's plate, header and button, and the race end screen's frame,
// bar, place icon and bonus pictures. 32-bit graphics files (alpha 0x80
// opaque); an alpha that would be stored below 8 is cut to 0, so the GS alpha
// test drops the fringe. Text is rendered by FreeType through the font writer
// (DejaVu Sans Bold). The lights and overlays are drawn by the HUD on the
// dial's rectangle, so each is a dial-sized image holding only its own light.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmbuild {

struct RaceImage {
  uint32_t index;
  uint32_t width, height;
  const char* what;  // for the format notes and error messages
};

// Every race image, in index order: 143-147, 170, 172-201, 204-221.
const std::vector<RaceImage>& raceImages();
// The graphics file of image `index`; false and a reason for an index not in the list.
bool raceImageBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error);

}  // namespace qmbuild
