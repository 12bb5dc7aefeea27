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
// Whether figures on `colour` are drawn dark: its luma (0.299 r + 0.587 g + 0.114 b) above 150.
// A number painted on a racer's colour, on the race's models and the menus' pictures alike, is
// near black on such a colour and white on the others, so that it reads on every racer.
bool darkFiguresOn(GfxColour colour);
// The colour with each channel scaled by `value` (0 to 1), rounded; alpha kept.
GfxColour shadeOf(GfxColour colour, float value);

}  // namespace qmbuild
