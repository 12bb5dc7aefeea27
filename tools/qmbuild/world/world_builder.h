// WorldBuilder: a world file (docs/formats.md, "World files") painted from
// code: 2, 3 or 4 tiles a side, a whole-number grid step `scaleXZ`, the
// height range `scaleY` and the world type; the ground as heights (world
// units, upward) and the terrain codes, each a function of world (x, z).
// qmbuild's tracks and the tests' in-memory grounds come from it.
//
// Heights: raw = round(H x 655.35 / scaleY) at every point of one global
// grid (tiles a side x 224 points a side); a height whose raw value falls
// outside 0-65535 refuses the build. Codes: layers applied in order (fill,
// rectangle, disc, function), hardpack where none applies.
//
// Terrain bitmaps: the codes' colours, or a colour function's, or the
// ground's look lit by the sun over the height grid.
//
// build() writes labels 0 (header with placements, cameras and splines;
// object type records, track bonuses), 1 (the tiles, tile t at (t mod side,
// t / side)), 2 (detail bitmap, sky, map), 3 (a terrain bitmap per subtile),
// 4 (the terrain-type block), 5 (a low-detail block per subtile), 6, 7, and
// for each object type k labels 8 + 2k (its levels of geometry) and 9 + 2k
// (its collision block, or empty). The header's numObjects counts the types
// placed or given files. What extras() does not give stays empty. The same
// builder gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/model/object_info.h"
#include "game/world/world_file.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"
#include "tools/qmbuild/world/type_map_writer.h"

class WorldBuilder {
 public:
  using HeightAt = std::function<double(double x, double z)>;
  // A code, or -1 to keep what lies below.
  using CodeLayer = std::function<int(double x, double z)>;

  WorldBuilder(int tilesASide, int scaleXZ, float scaleY, int worldType = 0);

  // Ground.
  WorldBuilder& flat(double height);
  // Rising at `degrees` along +x from `low` at x 0, held between low and high.
  WorldBuilder& slope(double degrees, double low, double high);
  // `count` round hills of up to `peak` over `base`, `radius` wide, placed by the seed.
  WorldBuilder& bumps(uint32_t seed, int count, double base, double peak, double radius);
  WorldBuilder& ground(HeightAt height);

  // Terrain codes, each layer over the ones before.
  WorldBuilder& fill(uint8_t code);
  WorldBuilder& rectangle(double x0, double z0, double x1, double z1, uint8_t code);
  WorldBuilder& disc(double cx, double cz, double radius, uint8_t code);
  WorldBuilder& codes(CodeLayer layer);
  // Terrain bitmaps painted by this colour at each point instead of by the
  // codes' colours (terrain_bitmaps.h); the type map is unchanged.
  WorldBuilder& bitmapColours(TerrainColourAt colourAt);
  // Terrain bitmaps painted with the ground's look lit by the sun over the
  // built height grid (terrain_bitmaps.h, shadedBitmap); the type map is unchanged.
  WorldBuilder& look(GroundLookAt look);

  // Header contents after the fixed part: placements of object type `type`
  // in subtile `subtile` (tile order), cameras before the closing zero one,
  // and the spline block (nine empty splines unless given).
  WorldBuilder& placement(int type, int subtile, const _obj_layout& record);
  // A record in the subtile that holds its x and z (placement_writer.h); ignored outside the world.
  WorldBuilder& place(int type, const _obj_layout& record);
  // The next object type record (`numberOf` types each, label 0 index 1).
  WorldBuilder& typeRecord(const _Info& info);
  // Object type k's files: levels of geometry (engine geometry blocks) and a collision block (empty: none).
  WorldBuilder& typeFiles(int type, std::vector<std::vector<uint8_t>> geometryLevels, std::vector<uint8_t> collision);
  WorldBuilder& camera(const CAM_INFO& camera);
  WorldBuilder& splines(std::vector<uint8_t> block);

  // The sub-files beyond the terrain's; any left empty is written empty.
  struct Extras {
    std::vector<uint8_t> trackBonuses;              // label 0, sub-file 2 (sub-file 1: typeRecord)
    std::vector<uint8_t> detail, sky, map;           // label 2
    // Label 5: subtile n's block from the raw grid (side x 224 points a row), n's point (0, 0) at (gx0, gz0).
    std::function<std::vector<uint8_t>(int n, int gx0, int gz0, const std::vector<uint16_t>& raw)> lowDetail;
    std::vector<std::vector<uint8_t>> offTile, arena;  // labels 6 and 7
  };
  WorldBuilder& extras(Extras extras);

  int tilesASide() const { return side_; }
  int gridSize() const { return scale_; }
  double worldWidth() const { return double(side_) * world_file::kPointsPerTile * scale_; }
  // The code at (x, z) after every layer.
  uint8_t codeAt(double x, double z) const;

  // The header sub-file, the raw grid (row-major, side x 224 points a row), the tiles, the whole file.
  bool headerBytes(std::vector<uint8_t>& out, std::string* error) const;
  bool rawGrid(std::vector<uint16_t>& out, std::string* error) const;
  bool build(std::vector<uint8_t>& out, std::string* error) const;

 private:
  int side_;
  int scale_;
  float scaleY_;
  int worldType_;
  HeightAt height_;
  std::vector<CodeLayer> layers_;
  TerrainColourAt colours_;
  GroundLookAt look_;
  std::vector<std::vector<std::vector<_obj_layout>>> placements_;  // [type][subtile]
  std::vector<_Info> typeRecords_;
  std::vector<std::pair<std::vector<std::vector<uint8_t>>, std::vector<uint8_t>>> typeFiles_;  // [type]
  std::vector<CAM_INFO> cameras_;
  std::vector<uint8_t> splines_;
  Extras extras_;
};

// The spline block of nine splines without points.
std::vector<uint8_t> emptySplineBlock();
