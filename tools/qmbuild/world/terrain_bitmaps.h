// Terrain bitmaps: one 64 x 64, 8-bit graphics file per subtile, each pixel
// the colour of the terrain code at its centre, from an authored table of
// colours per code. Colours sit at palette indices of 32 and above whose
// bits 3 and 4 are equal: the lower entries are the detail bitmap's, and
// such an index holds the same colour in the graphics chip's palette order
// as in the file's, so the game reads the colour it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/world/type_map_writer.h"

constexpr uint32_t kTerrainBitmapSide = 64;

// The colour code is painted with.
GfxColour terrainColour(uint8_t code);
// The palette index holding that colour.
uint8_t terrainPaletteIndex(uint8_t code);
// The bitmap of the square of `side` world units from (x0, z0).
bool terrainBitmap(const TerrainCodeAt& codeAt, double x0, double z0, double side, std::vector<uint8_t>& out,
                   std::string* error);

// A colour for each point of the ground (world x, z), for a bitmap painted
// by colour rather than by terrain code.
using TerrainColourAt = std::function<GfxColour(double x, double z)>;
// The same square painted with `colourAt` at each pixel's centre; its
// distinct colours take the usable palette indices in the order met. False,
// with the reason, for more distinct colours than those indices hold.
bool colourBitmap(const TerrainColourAt& colourAt, double x0, double z0, double side, std::vector<uint8_t>& out,
                  std::string* error);
