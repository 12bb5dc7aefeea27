#include "tools/qmbuild/world/terrain_bitmaps.h"

#include <array>

#include "game/world/terrain_type.h"

namespace {

struct CodeColour {
  uint8_t first, last;  // the codes painted alike
  GfxColour colour;
};

// Surfaces by their look; wet ones darker, off-track ones greener.
constexpr GfxColour kHardpack{150, 110, 70, 255}, kCement{170, 170, 165, 255}, kLoam{110, 80, 50, 255},
    kClay{170, 90, 60, 255}, kSand{220, 200, 140, 255}, kGrass{70, 140, 60, 255}, kGravel{130, 125, 115, 255},
    kOil{40, 40, 45, 255};

constexpr GfxColour wet(GfxColour c) { return {uint8_t(c.r * 3 / 5), uint8_t(c.g * 3 / 5), uint8_t(c.b * 3 / 5), 255}; }
constexpr GfxColour off(GfxColour c) {
  return {uint8_t((c.r + 60) / 2), uint8_t((c.g + 130) / 2), uint8_t((c.b + 50) / 2), 255};
}

constexpr CodeColour kTable[] = {
    {hardpack, hardpack, kHardpack},
    {cement, cement, kCement},
    {loam, loam, kLoam},
    {clay, clay, kClay},
    {sand, sand, kSand},
    {grass, grass, kGrass},
    {gravel, gravel, kGravel},
    {oil, oil, kOil},
    {wetstuff, wetstuff, wet(kLoam)},
    {wetHardpack, wetHardpack, wet(kHardpack)},
    {wetCement, wetCement, wet(kCement)},
    {wetLoam, wetLoam, wet(kLoam)},
    {wetClay, wetClay, wet(kClay)},
    {wetSand, wetSand, wet(kSand)},
    {wetGrass, wetGrass, wet(kGrass)},
    {wetGravel, wetGravel, wet(kGravel)},
    {offtrack, offtrack, off(kGrass)},
    {offHardpack, offHardpack, off(kHardpack)},
    {offCement, offCement, off(kCement)},
    {offLoam, offLoam, off(kLoam)},
    {offClay, offClay, off(kClay)},
    {offSand, offSand, off(kSand)},
    {offGrass, offGrass, off(kGrass)},
    {offGravel, offGravel, off(kGravel)},
    {offOil, offOil, off(kOil)},
    {offwet, offwet, wet(off(kGrass))},
    {offwetHardpack, offwetHardpack, wet(off(kHardpack))},
    {offwetCement, offwetCement, wet(off(kCement))},
    {offwetLoam, offwetLoam, wet(off(kLoam))},
    {offwetClay, offwetClay, wet(off(kClay))},
    {offwetSand, offwetSand, wet(off(kSand))},
    {offwetGrass, offwetGrass, wet(off(kGrass))},
    {offwetGravel, offwetGravel, wet(off(kGravel))},
    // Zones are painted over the surface they mark: ramps red, pre-load and landing zones orange to yellow.
    {special, special, {200, 60, 200, 255}},
    {crash_end, crash_begin, {200, 40, 40, 255}},
    {jump_skill4, jump_skill2, {230, 80, 40, 255}},
    {preload4, preload2, {230, 150, 40, 255}},
    {landing4, landingStrip, {230, 210, 60, 255}},
    {nitroOK, nitroOK, {60, 120, 230, 255}},
    {aiPreLoad, jumpLand, {230, 180, 100, 255}},
    {holeShot, holeShot, {250, 250, 250, 255}},
    {obsolete, autoCrash, {120, 40, 40, 255}},
    {outOfBounds, outOfBounds, {20, 20, 20, 255}},
    {checkpoint0, 255, {250, 230, 0, 255}},
};
constexpr GfxColour kUnlisted{255, 0, 255, 255};  // a code the game does not define

// The i-th palette index of 32 and above with bits 3 and 4 equal.
uint8_t usableIndex(std::size_t i) {
  uint32_t seen = 0;
  for (uint32_t k = 32; k < 256; ++k) {
    if (((k >> 3) & 1) != ((k >> 4) & 1)) continue;
    if (seen++ == i) return static_cast<uint8_t>(k);
  }
  return 0;
}

constexpr std::size_t kRows = sizeof kTable / sizeof kTable[0];
static_assert(kRows + 1 <= 112, "the usable palette indices hold every row");

std::size_t rowOf(uint8_t code) {
  for (std::size_t i = 0; i < kRows; ++i) {
    if (code >= kTable[i].first && code <= kTable[i].last) return i;
  }
  return kRows;
}

}  // namespace

GfxColour terrainColour(uint8_t code) {
  const std::size_t row = rowOf(code);
  return row < kRows ? kTable[row].colour : kUnlisted;
}

uint8_t terrainPaletteIndex(uint8_t code) { return usableIndex(rowOf(code)); }

bool terrainBitmap(const TerrainCodeAt& codeAt, double x0, double z0, double side, std::vector<uint8_t>& out,
                   std::string* error) {
  std::vector<GfxColour> palette(256, GfxColour{0, 0, 0, 0});
  for (std::size_t row = 0; row <= kRows; ++row)
    palette[usableIndex(row)] = row < kRows ? kTable[row].colour : kUnlisted;
  std::vector<uint8_t> indices(kTerrainBitmapSide * kTerrainBitmapSide);
  const double texel = side / kTerrainBitmapSide;
  for (uint32_t y = 0; y < kTerrainBitmapSide; ++y) {
    for (uint32_t x = 0; x < kTerrainBitmapSide; ++x)
      indices[y * kTerrainBitmapSide + x] = terrainPaletteIndex(codeAt(x0 + (x + 0.5) * texel, z0 + (y + 0.5) * texel));
  }
  return gfxWriteIndexed(kTerrainBitmapSide, kTerrainBitmapSide, 8, indices, palette, {"TERRAIN", 0}, out, error);
}

bool colourBitmap(const TerrainColourAt& colourAt, double x0, double z0, double side, std::vector<uint8_t>& out,
                  std::string* error) {
  std::vector<GfxColour> palette(256, GfxColour{0, 0, 0, 0});
  std::vector<GfxColour> seen;
  std::vector<uint8_t> indices(kTerrainBitmapSide * kTerrainBitmapSide);
  const double texel = side / kTerrainBitmapSide;
  for (uint32_t y = 0; y < kTerrainBitmapSide; ++y) {
    for (uint32_t x = 0; x < kTerrainBitmapSide; ++x) {
      const GfxColour c = colourAt(x0 + (x + 0.5) * texel, z0 + (y + 0.5) * texel);
      std::size_t k = 0;
      while (k < seen.size() && !(seen[k].r == c.r && seen[k].g == c.g && seen[k].b == c.b && seen[k].a == c.a)) ++k;
      if (k == seen.size()) {
        const uint8_t index = usableIndex(k);
        if (index == 0) {
          if (error != nullptr) *error = "a terrain bitmap holds more colours than its palette";
          return false;
        }
        seen.push_back(c);
        palette[index] = c;
      }
      indices[y * kTerrainBitmapSide + x] = usableIndex(k);
    }
  }
  return gfxWriteIndexed(kTerrainBitmapSide, kTerrainBitmapSide, 8, indices, palette, {"TERRAIN", 0}, out, error);
}
