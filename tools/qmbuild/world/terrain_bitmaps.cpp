/*
 * Paints square terrain bitmaps of palette indices in three ways: from terrain codes with a fixed
 * colour table, from arbitrary colours, and from materials shaded by the slope of the ground. All
 * three sample at texel centres and draw their palette entries from usableIndex, which offers 112
 * of the 256 slots. GroundLight works out a brightness for each grid point from the raw heights,
 * and shadedBitmap blends between those and coarsens the brightness steps until the colours fit.
 * When a palette cannot hold the colours, the functions that collect them return false with a
 * reason.
 */
#include "tools/qmbuild/world/terrain_bitmaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "game/world/terrain_type.h"

namespace {

// Both ends are included, and first must not exceed last or rowOf never matches the row.
struct CodeColour {
  uint8_t first, last;  // the codes painted alike
  GfxColour colour;
};

// Surfaces by their look; wet ones darker, off-track ones greener.
constexpr GfxColour kHardpack{150, 110, 70, 255}, kCement{170, 170, 165, 255}, kLoam{110, 80, 50, 255},
    kClay{170, 90, 60, 255}, kSand{220, 200, 140, 255}, kGrass{70, 140, 60, 255}, kGravel{130, 125, 115, 255},
    kOil{40, 40, 45, 255};

// Keeps three fifths of each channel: hardpack (150, 110, 70) becomes (90, 66, 42).
constexpr GfxColour wet(GfxColour c) { return {uint8_t(c.r * 3 / 5), uint8_t(c.g * 3 / 5), uint8_t(c.b * 3 / 5), 255}; }
// Averages the colour with (60, 130, 50): hardpack (150, 110, 70) becomes (105, 120, 60).
constexpr GfxColour off(GfxColour c) {
  return {uint8_t((c.r + 60) / 2), uint8_t((c.g + 130) / 2), uint8_t((c.b + 50) / 2), 255};
}

// The first row holding a code wins. A row's position also picks its palette index, so inserting a
// row shifts the indices of the rows after it.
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
  // Each run of 32 indices offers its first 8 and last 8: i = 0 to 7 gives 32 to 39, i = 8 gives
  // 56 and i = 16 gives 64. Swapping bits 3 and 4 leaves such an index unchanged.
  uint32_t seen = 0;
  for (uint32_t k = 32; k < 256; ++k) {
    if (((k >> 3) & 1) != ((k >> 4) & 1)) continue;
    if (seen++ == i) return static_cast<uint8_t>(k);
  }
  // From i = 112 on nothing is left; 0 is never a usable index, so callers can take it as the end
  // mark.
  return 0;
}

constexpr std::size_t kRows = sizeof kTable / sizeof kTable[0];
// The extra 1 is the slot of kUnlisted, which rowOf reaches by returning kRows.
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
  // Runs to kRows inclusive, so that the last slot filled holds the colour of unlisted codes.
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
      // Colours are numbered in order of first appearance, and all four channels must match for
      // two to share an entry.
      std::size_t k = 0;
      while (k < seen.size() && !(seen[k].r == c.r && seen[k].g == c.g && seen[k].b == c.b && seen[k].a == c.a)) ++k;
      if (k == seen.size()) {
        // k is the next free number here; the 113th distinct colour gets index 0 and the bitmap is
        // refused.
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

namespace {

// The sun lies toward -x and -z: ground leaning that way takes up to kSun
// more light than level ground, ground leaning away as much less. Every
// slope is darker by kSteep times (1 - the normal's upward part), enough
// that even a jump's face turned to the sun stays plainly darker than the
// level track before it, whatever way the track runs.
const double kSunX = -std::sqrt(0.5), kSunZ = -std::sqrt(0.5);
constexpr double kSun = 0.2, kSteep = 3.5;
constexpr double kBrightest = 1.6, kDarkest = 0.15;
constexpr double kStep = 1.035;  // brightness steps a material is painted in

}  // namespace

double GroundLight::ofNormal(double nx, double ny, double nz) {
  // Level ground gives exactly 1. A 20 degree face turned straight at the sun gets 1 + 0.2 x 0.342
  // - 3.5 x 0.060, about 0.86, and one turned away about 0.72.
  return std::clamp(1.0 + kSun * (nx * kSunX + nz * kSunZ) - kSteep * (1.0 - ny), kDarkest, kBrightest);
}

GroundLight::GroundLight(const std::vector<uint16_t>& raw, int points, int grid, float scaleY)
    : light_(std::size_t(points) * std::size_t(points), 1.0f), points_(points), grid_(grid) {
  // A grid too small or with too few heights keeps the 1.0 set above at every point, the light of
  // level ground.
  if (points < 2 || grid < 1 || raw.size() < light_.size()) return;
  const double unit = double(scaleY) / 655.35;  // world units per raw step
  auto h = [&](int gx, int gz) {
    // A neighbour beyond the edge reads the edge point itself, so no index leaves the grid.
    gx = std::clamp(gx, 0, points - 1);
    gz = std::clamp(gz, 0, points - 1);
    return double(raw[std::size_t(gz) * std::size_t(points) + std::size_t(gx)]) * unit;
  };
  for (int gz = 0; gz < points; ++gz) {
    for (int gx = 0; gx < points; ++gx) {
      const double dx = (h(gx + 1, gz) - h(gx - 1, gz)) / (2.0 * grid);
      const double dz = (h(gx, gz + 1) - h(gx, gz - 1)) / (2.0 * grid);
      const double n = std::sqrt(dx * dx + 1.0 + dz * dz);
      // The upward normal of a height field is (-dx, 1, -dz) over its length. Ground climbing 1 in
      // 4 toward +x leans to -x, the sunny side, and gets about 0.93.
      light_[std::size_t(gz) * std::size_t(points) + std::size_t(gx)] = float(ofNormal(-dx / n, 1.0 / n, -dz / n));
    }
  }
}

double GroundLight::at(double x, double z) const {
  const double fx = std::clamp(x / grid_, 0.0, double(points_ - 1)),
               fz = std::clamp(z / grid_, 0.0, double(points_ - 1));
  // The cell index stops at points_ - 2 so that ix + 1 and iz + 1 exist; on the far edge u or v is
  // then 1, which selects the last point.
  const int ix = std::min(int(fx), points_ - 2), iz = std::min(int(fz), points_ - 2);
  if (ix < 0 || iz < 0) return 1.0;
  const double u = fx - ix, v = fz - iz;
  auto l = [&](int gx, int gz) { return double(light_[std::size_t(gz) * std::size_t(points_) + std::size_t(gx)]); };
  return (l(ix, iz) * (1 - u) + l(ix + 1, iz) * u) * (1 - v) + (l(ix, iz + 1) * (1 - u) + l(ix + 1, iz + 1) * u) * v;
}

bool shadedBitmap(const GroundLookAt& look, const GroundLight& light, double x0, double z0, double side,
                  std::vector<uint8_t>& out, std::string* error) {
  constexpr std::size_t kPixels = std::size_t(kTerrainBitmapSide) * kTerrainBitmapSide;
  std::vector<GfxColour> materials;
  // Filled once per texel by the first pass, so the retries below regroup these values without
  // calling look or light again.
  std::vector<std::pair<int, long>> pixel(kPixels);  // material, brightness step
  const double texel = side / kTerrainBitmapSide;
  for (uint32_t y = 0; y < kTerrainBitmapSide; ++y) {
    for (uint32_t x = 0; x < kTerrainBitmapSide; ++x) {
      const double px = x0 + (x + 0.5) * texel, pz = z0 + (y + 0.5) * texel;
      const GroundTexel t = look(px, pz);
      std::size_t m = 0;
      while (m < materials.size() &&
             !(materials[m].r == t.colour.r && materials[m].g == t.colour.g && materials[m].b == t.colour.b))
        ++m;
      if (m == materials.size()) materials.push_back(t.colour);
      // The lower limit keeps b above zero, where the logarithm is defined. With 1.035 per step
      // the two limits come to steps -55 and 14.
      const double b = std::clamp(t.tone * light.at(px, pz), kDarkest, kBrightest);
      pixel[y * kTerrainBitmapSide + x] = {int(m), std::lround(std::log(b) / std::log(kStep))};
    }
  }
  // Counts the slots up to the end mark, which gives 112.
  std::size_t usable = 0;
  while (usableIndex(usable) != 0) ++usable;
  // Tries ever coarser brightness steps and keeps the first that fits, so a bitmap with few shades
  // loses no detail.
  for (long every = 1; every <= 64; ++every) {
    std::map<std::pair<int, long>, uint8_t> entry;
    std::vector<GfxColour> palette(256, GfxColour{0, 0, 0, 0});
    std::vector<uint8_t> indices(kPixels);
    bool fits = true;
    for (std::size_t i = 0; i < kPixels && fits; ++i) {
      // Rounds the step to the nearest multiple of every: with every = 4, step -7 becomes -8, a
      // brightness of about 0.76. At 64 only -64 and 0 remain, two shades a material at most, so
      // up to 56 materials are sure to fit.
      const std::pair<int, long> key{pixel[i].first, std::lround(double(pixel[i].second) / double(every)) * every};
      auto it = entry.find(key);
      if (it == entry.end()) {
        if (entry.size() == usable) {
          fits = false;
          break;
        }
        const uint8_t index = usableIndex(entry.size());
        const GfxColour& c = materials[std::size_t(key.first)];
        // The entry's colour comes from the rounded step, not from the texel that first needed it,
        // so every texel sharing the key gets the same shade.
        const double f = std::pow(kStep, double(key.second));
        // Brightness can exceed 1, so a bright channel is held at 255 instead of wrapping round.
        auto channel = [f](uint8_t v) { return uint8_t(std::clamp(std::lround(double(v) * f), 0L, 255L)); };
        palette[index] = {channel(c.r), channel(c.g), channel(c.b), 255};
        it = entry.emplace(key, index).first;
      }
      indices[i] = it->second;
    }
    if (fits)
      return gfxWriteIndexed(kTerrainBitmapSide, kTerrainBitmapSide, 8, indices, palette, {"TERRAIN", 0}, out, error);
  }
  if (error != nullptr) *error = "a terrain bitmap holds more materials than its palette";
  return false;
}
