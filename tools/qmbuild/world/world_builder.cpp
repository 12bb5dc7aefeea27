/*
 * Collects a world's description through chained setters, then turns it into one container of
 * files. The setters mostly just store what they are given; sizes, heights and cameras are checked
 * when build() runs. There the ground function is sampled once into a raw height grid, and the
 * tiles, the lighting and the low-detail callback all read that same grid. The code layers feed
 * the type map and, unless a look or colours are set, the bitmaps too. Files are numbered by the
 * order in which they are pushed, and the label table depends on that order.
 */
#include "tools/qmbuild/world/world_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/world/placement_writer.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"

using namespace world_file;
using qmbuild::fail;
using qmbuild::put16;
using qmbuild::put32;
using qmbuild::put8;
using qmbuild::putFloat;

namespace {

constexpr int kSplines = 9;

void putBytes(std::vector<uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

}  // namespace

std::vector<uint8_t> emptySplineBlock() {
  std::vector<uint8_t> out;
  for (int i = 0; i < kSplines; ++i) {
    put16(out, 0xFFFF);  // no points
    put16(out, 0);       // loop connection
  }
  return out;
}

WorldBuilder::WorldBuilder(int tilesASide, int scaleXZ, float scaleY, int worldType)
    : side_(tilesASide),
      scale_(scaleXZ),
      scaleY_(scaleY),
      worldType_(worldType),
      height_([](double, double) { return 0.0; }),
      splines_(emptySplineBlock()) {}

WorldBuilder& WorldBuilder::flat(double height) {
  height_ = [height](double, double) { return height; };
  return *this;
}

// The ground climbs along x only, starting from `low` at x = 0: at 45 degrees with low 0 and high
// 500 it is 200 high at x = 200 and stays at 500 from x = 500 on. low must not exceed high, as
// std::clamp requires.
WorldBuilder& WorldBuilder::slope(double degrees, double low, double high) {
  const double rise = std::tan(degrees * 3.14159265358979323846 / 180.0);
  height_ = [rise, low, high](double x, double) { return std::clamp(low + rise * x, low, high); };
  return *this;
}

WorldBuilder& WorldBuilder::bumps(uint32_t seed, int count, double base, double peak, double radius) {
  struct Hill {
    double x, z, h;
  };
  std::mt19937 rng(seed);
  const double width = worldWidth();
  // From the generator's raw words: the same on every library.
  auto unit = [&rng] { return double(rng()) / 4294967296.0; };
  std::vector<Hill> hills;
  for (int i = 0; i < count; ++i) {
    // Each hill takes three draws in the order x, z, height, so reordering them would change the
    // ground that a given seed makes. Heights fall between half of `peak` and the whole of it.
    const double x = unit() * width, z = unit() * width, h = peak * (0.5 + 0.5 * unit());
    hills.push_back({x, z, h});
  }
  // The hills are captured by copy because the local list is gone by the time the function is
  // called. Their heights add up, so overlapping hills can rise above base + peak; a single hill
  // has fallen to about 37% of its height at `radius` from its centre.
  height_ = [hills, base, radius](double x, double z) {
    double h = base;
    for (const Hill& hill : hills) {
      const double d2 = (x - hill.x) * (x - hill.x) + (z - hill.z) * (z - hill.z);
      h += hill.h * std::exp(-d2 / (radius * radius));
    }
    return h;
  };
  return *this;
}

// There is one height function, so the last call among flat, slope, bumps and ground decides the
// ground.
WorldBuilder& WorldBuilder::ground(HeightAt height) {
  height_ = std::move(height);
  return *this;
}

WorldBuilder& WorldBuilder::fill(uint8_t code) {
  layers_.push_back([code](double, double) { return int(code); });
  return *this;
}

WorldBuilder& WorldBuilder::rectangle(double x0, double z0, double x1, double z1, uint8_t code) {
  // The far edges are excluded, so rectangles that share an edge do not overlap. The code is
  // widened to int to leave -1 free to mean "not covered".
  layers_.push_back([=](double x, double z) { return x >= x0 && x < x1 && z >= z0 && z < z1 ? int(code) : -1; });
  return *this;
}

WorldBuilder& WorldBuilder::disc(double cx, double cz, double radius, uint8_t code) {
  layers_.push_back(
      [=](double x, double z) { return (x - cx) * (x - cx) + (z - cz) * (z - cz) < radius * radius ? int(code) : -1; });
  return *this;
}

WorldBuilder& WorldBuilder::codes(CodeLayer layer) {
  layers_.push_back(std::move(layer));
  return *this;
}

WorldBuilder& WorldBuilder::placement(int type, int subtile, const _obj_layout& record) {
  if (type < 0 || subtile < 0) return *this;
  // The table grows to reach the type's index, leaving empty entries for the types skipped, and
  // its size later counts toward the world's number of types: placing only type 5 makes six types.
  if (placements_.size() <= std::size_t(type)) placements_.resize(std::size_t(type) + 1);
  auto& bySubtile = placements_[std::size_t(type)];
  if (bySubtile.size() <= std::size_t(subtile)) bySubtile.resize(std::size_t(subtile) + 1);
  bySubtile[std::size_t(subtile)].push_back(record);
  return *this;
}

WorldBuilder& WorldBuilder::place(int type, const _obj_layout& record) {
  const int s = placementSubtile(side_, scale_, record.position[0], record.position[2]);
  // A position for which placementSubtile gives a negative number is left out without an error.
  return s < 0 ? *this : placement(type, s, record);
}

WorldBuilder& WorldBuilder::typeRecord(const _Info& info) {
  typeRecords_.push_back(info);
  return *this;
}

WorldBuilder& WorldBuilder::typeFiles(int type, std::vector<std::vector<uint8_t>> geometryLevels,
                                      std::vector<uint8_t> collision) {
  if (type < 0) return *this;
  if (typeFiles_.size() <= std::size_t(type)) typeFiles_.resize(std::size_t(type) + 1);
  // A second call for the same type replaces its files, whereas placements accumulate.
  typeFiles_[std::size_t(type)] = {std::move(geometryLevels), std::move(collision)};
  return *this;
}

WorldBuilder& WorldBuilder::camera(const CAM_INFO& camera) {
  cameras_.push_back(camera);
  return *this;
}

WorldBuilder& WorldBuilder::splines(std::vector<uint8_t> block) {
  splines_ = std::move(block);
  return *this;
}

WorldBuilder& WorldBuilder::extras(Extras extras) {
  extras_ = std::move(extras);
  return *this;
}

WorldBuilder& WorldBuilder::bitmapColours(TerrainColourAt colourAt) {
  colours_ = std::move(colourAt);
  return *this;
}

WorldBuilder& WorldBuilder::look(GroundLookAt look) {
  look_ = std::move(look);
  return *this;
}

uint8_t WorldBuilder::codeAt(double x, double z) const {
  int code = 0;  // hardpack
  // Later layers paint over earlier ones, and a negative result lets the code below show through:
  // fill(2) followed by a rectangle of 61 gives 61 inside it and 2 elsewhere. A fill added last
  // hides everything before it.
  for (const CodeLayer& layer : layers_) {
    const int c = layer(x, z);
    if (c >= 0) code = c;
  }
  return static_cast<uint8_t>(code);
}

bool WorldBuilder::headerBytes(std::vector<uint8_t>& out, std::string* error) const {
  if (side_ < 2 || side_ > 4) return fail(error, "a world is 2, 3 or 4 tiles a side");
  if (scale_ < 1) return fail(error, "scaleXZ must be a positive whole number");
  const int tiles = side_ * side_;
  // A type counts if it has placements or files, whichever table is longer; build() uses the same
  // formula, so the header's count agrees with the number of label pairs.
  const std::size_t types = std::max(placements_.size(), typeFiles_.size());
  if (types > 255) return fail(error, "more than 255 object types");
  out.clear();
  // All kMaxTiles slots are written, with the unused ones holding the end mark. Tiles run along x
  // first: in a world 3 a side, tile 5 is at (2, 1).
  for (int t = 0; t < kMaxTiles; ++t) {
    put16(out, t < tiles ? uint32_t(t % side_) : kTileMapEnd);
    put16(out, t < tiles ? uint32_t(t / side_) : kTileMapEnd);
  }
  putFloat(out, scaleY_);
  putFloat(out, float(scale_));
  put8(out, uint32_t(types));
  put8(out, uint32_t(worldType_));
  out.resize(out.size() + 6, 0);
  if (!placementWriteSubtileBlocks(int(types), tiles * kSubtilesPerTile, placements_, out, error)) {
    out.clear();
    return false;
  }
  for (const CAM_INFO& c : cameras_) {
    if (c.camType == 0) return fail(error, "a camera of type 0 would end the camera list");
    putBytes(out, &c, sizeof c);
  }
  out.resize(out.size() + sizeof(CAM_INFO), 0);  // the closing camera, type 0
  out.insert(out.end(), splines_.begin(), splines_.end());
  return true;
}

bool WorldBuilder::rawGrid(std::vector<uint16_t>& out, std::string* error) const {
  const int points = side_ * kPointsPerTile;
  out.assign(std::size_t(points) * std::size_t(points), 0);
  for (int gz = 0; gz < points; ++gz) {
    for (int gx = 0; gx < points; ++gx) {
      const double x = double(gx) * scale_, z = double(gz) * scale_;
      const double h = height_(x, z);
      // The inverse of height = raw x scaleY / 655.35, so the highest ground that fits is 100 x
      // scaleY. With scaleY 10, a height of 200 is stored as 13107 and 1000 as 65535.
      const double raw = std::round(h * 655.35 / double(scaleY_));
      // Written as a negated range test so that a NaN height, which fails every comparison, is
      // refused as well.
      if (!(raw >= 0.0 && raw <= 65535.0)) {
        char at[160];
        std::snprintf(at, sizeof at, "height %g at (%g, %g) is raw %g, outside 0-65535", h, x, z, raw);
        return fail(error, at);
      }
      out[std::size_t(gz) * std::size_t(points) + std::size_t(gx)] = uint16_t(raw);
    }
  }
  return true;
}

bool WorldBuilder::build(std::vector<uint8_t>& out, std::string* error) const {
  std::vector<uint8_t> header;
  std::vector<uint16_t> raw;
  // The header goes first because it checks the side and scale that size and space the height
  // grid.
  if (!headerBytes(header, error) || !rawGrid(raw, error)) return false;
  const int tiles = side_ * side_, subtiles = tiles * kSubtilesPerTile;
  const int points = side_ * kPointsPerTile;
  std::vector<std::vector<uint8_t>> files;
  files.push_back(header);
  std::vector<uint8_t> records;  // object type records
  for (const _Info& info : typeRecords_) {
    const auto* p = reinterpret_cast<const uint8_t*>(&info);
    records.insert(records.end(), p, p + sizeof info);
  }
  files.push_back(std::move(records));
  // Pushed even when empty, as are the detail, sky and map files below, because the label starts
  // count on each having its place.
  files.push_back(extras_.trackBonuses);
  for (int t = 0; t < tiles; ++t) {
    std::vector<uint8_t> tile;
    tile.reserve(sizeof(_TileData));
    const int tx = t % side_, tz = t / side_;
    for (int stZ = 0; stZ < 4; ++stZ) {
      for (int stX = 0; stX < 4; ++stX) {
        for (int pz = 0; pz < kPointsPerSubtile; ++pz) {
          tile.resize(tile.size() + 16, 0);  // the renderer's transfer tag
          // A tile is stored subtile by subtile, not as whole rows across it, so each sample's
          // place in the world grid is worked out from the tile, the subtile and the point.
          const int gz = tz * kPointsPerTile + stZ * kPointsPerSubtile + pz;
          for (int px = 0; px < kPointsPerSubtile; ++px) {
            const int gx = tx * kPointsPerTile + stX * kPointsPerSubtile + px;
            put16(tile, raw[std::size_t(gz) * std::size_t(points) + std::size_t(gx)]);
          }
        }
      }
    }
    files.push_back(std::move(tile));
  }
  files.push_back(extras_.detail);
  files.push_back(extras_.sky);
  files.push_back(extras_.map);
  const double subtileSide = double(kPointsPerSubtile) * scale_;
  const TerrainCodeAt code = [this](double x, double z) { return codeAt(x, z); };
  // The light is computed from the grid only when a look is set; otherwise this is an empty object
  // that no painter below uses.
  const GroundLight light = look_ ? GroundLight(raw, points, scale_, scaleY_) : GroundLight({}, 0, 1, 1.0f);
  for (int n = 0; n < subtiles; ++n) {
    const int t = n / kSubtilesPerTile, s = n % kSubtilesPerTile;
    // Subtiles are numbered tile by tile, four across within a tile, in the same order as the tile
    // data above. In a world 2 a side with 16 subtiles to a tile, n = 21 is tile 1, subtile 5: its
    // corner is 5 subtile sides along x and 1 along z.
    const double x0 = (t % side_) * 4 * subtileSide + (s % 4) * subtileSide;
    const double z0 = (t / side_) * 4 * subtileSide + (s / 4) * subtileSide;
    std::vector<uint8_t> bitmap;
    // A look takes precedence over colours, and colours over terrain codes. The type map below
    // uses the codes in every case, so what is drawn can differ from what the ground is coded as.
    const bool painted = look_      ? shadedBitmap(look_, light, x0, z0, subtileSide, bitmap, error)
                         : colours_ ? colourBitmap(colours_, x0, z0, subtileSide, bitmap, error)
                                    : terrainBitmap(code, x0, z0, subtileSide, bitmap, error);
    if (!painted) return false;
    files.push_back(std::move(bitmap));
  }
  files.push_back(typeMapBytes(worldWidth(), code));
  for (int n = 0; n < subtiles; ++n) {
    const int t = n / kSubtilesPerTile, s = n % kSubtilesPerTile;
    const int gx0 = (t % side_) * kPointsPerTile + (s % 4) * kPointsPerSubtile;
    const int gz0 = (t / side_) * kPointsPerTile + (s / 4) * kPointsPerSubtile;
    // Without a callback an empty file still holds each subtile's place, keeping one file per
    // subtile.
    files.push_back(extras_.lowDetail ? extras_.lowDetail(n, gx0, gz0, raw) : std::vector<uint8_t>());
  }
  const uint32_t T = uint32_t(tiles), S = uint32_t(subtiles);
  // Each entry is the index of a label's first file: the header group, tiles, detail group,
  // bitmaps, type map, low detail and off-tile files. With 4 tiles and 64 subtiles they are 0, 3,
  // 7, 10, 74, 75 and 139. Any file added or moved above must be matched here.
  std::vector<uint32_t> labelStart = {0, 3, 3 + T, 6 + T, 6 + T + S, 7 + T + S, 7 + T + 2 * S};
  for (const auto& f : extras_.offTile) files.push_back(f);
  labelStart.push_back(uint32_t(files.size()));
  for (const auto& f : extras_.arena) files.push_back(f);
  const std::size_t types = std::max(placements_.size(), typeFiles_.size());
  for (std::size_t k = 0; k < types; ++k) {
    labelStart.push_back(uint32_t(files.size()));  // label 8 + 2k: the levels of geometry
    if (k < typeFiles_.size()) {
      for (const auto& level : typeFiles_[k].first) files.push_back(level);
    }
    labelStart.push_back(uint32_t(files.size()));  // label 9 + 2k: the collision block
    // With no collision block nothing is pushed, so this label starts where the next one does and
    // covers no files.
    if (k < typeFiles_.size() && !typeFiles_[k].second.empty()) files.push_back(typeFiles_[k].second);
  }
  // The closing entry is the total file count, which marks where the last label's files end.
  labelStart.push_back(uint32_t(files.size()));
  return masterWriteContainer(files, labelStart, out, error);
}
