#include "tools/qmbuild/tracks/terrain_images.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/tracks/open_sections.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"

namespace tracks {

namespace {

// A kind's materials (level ground, full light): the track's plain surface
// and its start straight's, the worn border, and the ground beyond in two
// tones laid in patches.
struct KindLook {
  GfxColour track, start, border, ground, patch;
  GfxColour wash;  // a wash's bed of loose sand, washed pale and fine
  double rutDepth;  // how much darker a rut's middle is
};

KindLook kindLook(const TrackKind& kind) {
  switch (kind.type) {
    case TRACKTYPE_BAJA:  // loose sand, a packed start, the desert
      return {{196, 168, 118, 255}, {150, 114, 80, 255},  {206, 184, 136, 255},
              {220, 200, 152, 255}, {176, 156, 112, 255}, {236, 222, 186, 255}, 0.12};
    case TRACKTYPE_INDOOR:  // clay on the stadium's darker floor
      return {{160, 100, 68, 255}, {160, 100, 68, 255}, {128, 86, 60, 255},
              {104, 76, 56, 255},  {92, 68, 50, 255},   {160, 100, 68, 255}, 0.16};
    case TRACKTYPE_OUTDOOR:  // loam through grass
      return {{124, 92, 62, 255}, {124, 92, 62, 255}, {110, 104, 62, 255},
              {78, 128, 58, 255}, {64, 106, 46, 255}, {124, 92, 62, 255}, 0.18};
    default:  // packed dirt in a park of bare earth
      return {{156, 118, 82, 255}, {156, 118, 82, 255}, {134, 108, 78, 255},
              {122, 100, 72, 255}, {106, 88, 64, 255},  {156, 118, 82, 255}, 0.14};
  }
}

// A value in [0, 1) for a lattice point: the same on every host.
double latticeValue(int64_t ix, int64_t iz, uint32_t seed) {
  uint32_t h = seed ^ uint32_t(ix) * 0x9E3779B1u ^ uint32_t(iz) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return double(h) / 4294967296.0;
}

// Smooth value noise in [0, 1) of cells `cell` world units a side.
double valueNoise(double x, double z, double cell, uint32_t seed) {
  const double fx = x / cell, fz = z / cell;
  const double bx = std::floor(fx), bz = std::floor(fz);
  const int64_t ix = int64_t(bx), iz = int64_t(bz);
  double u = fx - bx, v = fz - bz;
  u = u * u * (3 - 2 * u);
  v = v * v * (3 - 2 * v);
  const double a = latticeValue(ix, iz, seed), b = latticeValue(ix + 1, iz, seed);
  const double c = latticeValue(ix, iz + 1, seed), d = latticeValue(ix + 1, iz + 1, seed);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// The track's dirt at (s, offset): the racing line darker and smoother, ruts
// wandering along it, the loose edges lighter.
double trackTone(const KindLook& look, double s, double offset, double half, double x, double z, uint32_t seed) {
  double tone = 1.0 + 0.10 * (valueNoise(x, z, 150, seed) - 0.5) + 0.06 * (valueNoise(x, z, 60, seed + 1) - 0.5);
  tone *= 1.0 - 0.08 * std::exp(-(offset * offset) / (240.0 * 240.0));
  for (double rut : {-170.0, -70.0, 60.0, 160.0}) {
    const double centre = rut + 40.0 * std::sin(s / 900.0 + rut) + 20.0 * std::sin(s / 310.0 + 2 * rut);
    const double d = (offset - centre) / 30.0;
    tone *= 1.0 - look.rutDepth * std::exp(-d * d);
  }
  const double edge = std::clamp((std::fabs(offset) - (half - 200.0)) / 200.0, 0.0, 1.0);
  return tone * (1.0 + 0.07 * edge);
}

}  // namespace

GroundLookAt groundLook(const TrackPlan& plan) {
  const TrackPlan* p = &plan;
  const KindLook look = kindLook(*plan.kind);
  const uint32_t seed = plan.kind->seed * 2654435761u + uint32_t(plan.kind->type);
  return [p, look, seed](double x, double z) -> GroundTexel {
    // The ground beyond: two tones in patches, mottled.
    const double patch = valueNoise(x, z, 900, seed + 2) + 0.25 * (valueNoise(x, z, 250, seed + 3) - 0.5);
    const double mottle = 1.0 + 0.14 * (valueNoise(x, z, 120, seed + 4) - 0.5) +
                          0.08 * (latticeValue(int64_t(std::floor(x / 56)), int64_t(std::floor(z / 56)), seed) - 0.5);
    const GroundTexel ground{patch > 0.62 ? look.patch : look.ground, mottle};
    // A wash's bed: pale loose sand across the track and out over the ground, its edge ragged, faintly
    // rippled.
    if (!p->washes.empty()) {
      const double bed = washShare(*p, x, z) + 0.25 * (valueNoise(x, z, 70, seed + 6) - 0.5);
      if (bed > 0.3) return {look.wash, 1.0 + 0.05 * std::sin(x / 37.0 + z / 53.0) + 0.06 * (mottle - 1.0)};
    }
    double s, offset;
    if (!p->nearLine(x, z) || !p->line.projectNear(x, z, kWideHalfWidth + kBorderWidth, s, offset)) return ground;
    s = p->wrap(s);
    const double half = p->halfWidthAt(s), across = std::fabs(offset);
    if (across < half) {
      const bool start = p->within(s, p->startStraight0, p->startStraight1);
      return {start ? look.start : look.track, trackTone(look, s, offset, half, x, z, seed)};
    }
    // The border: worn ground giving way to the ground beyond, raggedly.
    const double f = (across - half) / kBorderWidth + 0.5 * (valueNoise(x, z, 80, seed + 5) - 0.5);
    if (f >= 1.0) return ground;
    if (f < 0.15) return {look.track, 1.05 * mottle};
    return {look.border, mottle};
  };
}

bool detailBitmap(uint32_t seed, std::vector<uint8_t>& out, std::string* error) {
  std::vector<GfxColour> palette;
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = uint8_t(96 + i * 4);
    palette.push_back({v, v, v, 64});  // a quarter opaque: drawn over the ground at an eighth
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
