// Terrain bitmaps: one 64 x 64, 8-bit graphics file per subtile, each pixel
// the colour of the terrain code at its centre, from an authored table of
// colours per code; or, for a world given a look, the ground's material and
// texture at the pixel lit by a fixed sun over the world's own height grid,
// so that a slope shows in what the terrain draws. Colours sit at palette
// indices of 32 and above whose bits 3 and 4 are equal: the lower entries
// are the detail bitmap's, and such an index holds the same colour in the
// graphics chip's palette order as in the file's, so the game reads the
// colour it was given.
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

// The ground's look at a point: its material's colour on level ground in
// full light, and the tone its texture gives it there (ruts, wear,
// mottling: 1 plain, below 1 darker).
struct GroundTexel {
  GfxColour colour;
  double tone;
};
using GroundLookAt = std::function<GroundTexel(double x, double z)>;

// The light on the ground from a fixed sun, computed once per point of the
// world's height grid (raw samples `points` a row, `grid` world units apart,
// a sample's height raw x scaleY / 655.35 upward): 1 on level ground, a
// little more or less on ground leaning toward or away from the sun, and
// darker the steeper the ground whichever way it faces, so that a jump's
// face stands out from the level track however the track runs.
class GroundLight {
 public:
  GroundLight(const std::vector<uint16_t>& raw, int points, int grid, float scaleY);
  // The light at world (x, z), bilinear between the grid's points (held to the grid's edge).
  double at(double x, double z) const;
  // The light of ground whose upward unit normal is (nx, ny, nz).
  static double ofNormal(double nx, double ny, double nz);

 private:
  std::vector<float> light_;
  int points_, grid_;
};

// The square of `side` world units from (x0, z0) painted with each pixel's
// colour x tone x light, brightness kept in steps of about 3.5% per
// material (so that neighbouring subtiles paint alike); a subtile whose
// steps overflow the palette takes every second step, then every third, and
// so on until they fit.
bool shadedBitmap(const GroundLookAt& look, const GroundLight& light, double x0, double z0, double side,
                  std::vector<uint8_t>& out, std::string* error);
