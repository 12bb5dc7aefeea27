#include "tools/qmbuild/tracks/terrain_images.h"

#include <random>

#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"

namespace tracks {

bool detailBitmap(uint32_t seed, std::vector<uint8_t>& out, std::string* error) {
  std::vector<GfxColour> palette;
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = uint8_t(96 + i * 4);
    palette.push_back({v, v, v, 255});
  }
  std::mt19937 rng(seed);
  std::vector<uint8_t> indices(kDetailSide * kDetailSide);
  for (uint8_t& p : indices) p = uint8_t(rng() % 16);
  return gfxWriteIndexed(kDetailSide, kDetailSide, 4, indices, palette, {"DETAIL", 0}, out, error);
}

bool radarBitmap(const TerrainCodeAt& codeAt, double worldSide, std::vector<uint8_t>& out, std::string* error) {
  // The terrain bitmaps' palette: each code's colour at its usable index.
  std::vector<GfxColour> palette(256, GfxColour{0, 0, 0, 0});
  std::vector<uint8_t> indices(kRadarSide * kRadarSide);
  const double texel = worldSide / kRadarSide;
  for (uint32_t row = 0; row < kRadarSide; ++row) {
    for (uint32_t col = 0; col < kRadarSide; ++col) {
      const uint8_t code = codeAt((col + 0.5) * texel, (kRadarSide - row - 0.5) * texel);  // row 0 at the far z
      const uint8_t index = terrainPaletteIndex(code);
      palette[index] = terrainColour(code);
      indices[row * kRadarSide + col] = index;
    }
  }
  return gfxWriteIndexed(kRadarSide, kRadarSide, 8, indices, palette, {"RADAR", 0}, out, error);
}

}  // namespace tracks
