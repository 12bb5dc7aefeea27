// The colours that tell the riders and the bikes apart wherever they are drawn:
// the menus' rider and bike pictures (frontend/pictures) and the race's
// textures for them (the common master's rider and bike textures, labels 3-6,
// and the high-detail files). Choice k on the menus (shown as k + 1) is entry k
// here in both, so the racer raced wears the colours the player picked. A
// shade (a checker's darker half, a second material, a distance level) scales
// an entry's colour; it never takes another entry's.
#pragma once

#include <cstdint>

#include "tools/qmbuild/graphics_file_writer.h"

namespace qmbuild {

// Rider k of the game's rider table (k past the menus' ten pictures wraps round them).
GfxColour riderColour(uint32_t rider);
// Bike k of the game's bike table (k past the table wraps round it).
GfxColour bikeColour(uint32_t bike);
// The colour with each channel scaled by `value` (0 to 1), rounded; alpha kept.
GfxColour shadeOf(GfxColour colour, float value);

}  // namespace qmbuild
