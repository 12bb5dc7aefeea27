// Closed, skinned shapes for the rider and bike models: lofts (rings of
// points joined by strips, the ends capped), boxes and wheels, each part
// textured from one rectangle of its material's sheet.
//
// Model space as in rider_bike_models.h (cm; x left, y up, z forward). Every
// shape is closed and wound one way: seen from outside, each triangle runs
// counter-clockwise (the directed edges of the whole mesh pair up, which
// racer_mesh_checks.h tests). A ring's points all follow one skin: bone a,
// and bone b at weight w; a ring at a joint shared half and half lets the
// joint bend without tearing. Callers are the model builders only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/qmbuild/geo_writer.h"

namespace qmbuild::shapes {

using V3 = std::array<float, 3>;

V3 sub(V3 a, V3 b);
V3 add(V3 a, V3 b);
V3 scale(V3 a, float s);
V3 cross(V3 a, V3 b);
float dot(V3 a, V3 b);
V3 unit(V3 a);
V3 lerp(V3 a, V3 b, float f);

// A rectangle of a texture sheet, in s, t (0-1).
struct UvRect {
  float s0, t0, s1, t1;
};

struct Skin {
  uint8_t a = 0, b = 0;
  float w = 0;  // of b
};
inline Skin rigid(uint32_t bone) { return {static_cast<uint8_t>(bone), static_cast<uint8_t>(bone), 0}; }
inline Skin blend(uint32_t a, uint32_t b, float w) { return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), w}; }

// One ring of a loft: its centre, the half sizes of its section along the
// loft's side axes, and its skin.
struct Ring {
  V3 centre;
  float halfU, halfV;
  Skin skin;
};

// A cross-section: points (cos, sin) of an n-gon, counter-clockwise; `box`
// gives the four corners of a rectangle instead.
std::vector<std::array<float, 2>> section(int sides, bool box = false);

// A loft through `rings` (two or more) with the given cross-section. Each
// ring's side axes are u, `side` made square to d (the loft's direction at
// that ring), and v = d x u, so `side` (roughly across the loft) fixes the
// section's turn. s runs round the section (s0 at +u, a quarter on at +v),
// t along the rings. Both ends capped with the rectangle's middle.
void addLoft(GeoMaterial& m, const std::vector<Ring>& rings, const std::vector<std::array<float, 2>>& sec, V3 side,
             UvRect uv);

// An oriented box: centre c, unit axes u, v, w (right-handed), half sizes h;
// the +w face textured from `face`, the others from `rest`.
void addBox(GeoMaterial& m, V3 c, V3 u, V3 v, V3 w, V3 h, Skin skin, UvRect rest, UvRect face);
void addBox(GeoMaterial& m, V3 c, V3 u, V3 v, V3 w, V3 h, Skin skin, UvRect all);
inline void addAxisBox(GeoMaterial& m, V3 c, V3 h, Skin skin, UvRect all) {
  addBox(m, c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, h, skin, all);
}

// A straight limb or tube from a to b with an elliptic section (half sizes
// across x-ish and the third way), one skin.
void addTube(GeoMaterial& m, V3 a, V3 b, float halfU, float halfV, int sides, Skin skin, UvRect uv,
             V3 side = {1, 0, 0});

// A wheel turning about x at c: a tread of `sides` facets whose middle band
// reaches `radius` (one vertex straight down), shoulders `shoulder` in, and
// the two side faces textured as the disc inscribed in `disc`; a shoulder of
// 0 makes the tread one flat band.
void addWheel(GeoMaterial& m, V3 c, float radius, float shoulder, float width, int sides, Skin skin, UvRect tread,
              UvRect disc);

}  // namespace qmbuild::shapes
