// The geometry writer: meshes into the engine's geometry blocks
// (engine/geometry/geo_block.h, docs/formats.md).
//
// A mesh is materials (each with an optional graphics file and a blend flag)
// holding runs of triangles or strips; a vertex has a position (model
// units), s t, a colour (pre-lit meshes) or a normal (lit), two bone slots
// and the second slot's weight. Runs are cut into batches of at most 80
// vertices (strips overlap by two) and 16 runs. Plain blocks (scale 1.0,
// V4-16 or V4-32) draw plainly, chained or instanced; strip blocks (0x10 on
// VU1, 0x200 through VU0; scale 1/16) carry the skeleton and group their
// sub-packets by at most 12 bones. Each block written is checked with
// geoValidate and fixed up with ovEngineInitGeo on a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/skeleton.h"

struct GeoVertex {
  float pos[3];
  float s = 0, t = 0;
  uint8_t rgba[4] = {128, 128, 128, 128};
  float normal[3] = {0, 0, 1};
  uint8_t boneA = 0, boneB = 0;  // skeleton bone indices
  float weight = 0;              // of boneB
};

struct GeoRun {
  bool strip = false;
  std::vector<GeoVertex> vertices;
};

struct GeoMaterial {
  std::vector<uint8_t> bitmap;  // a graphics file, empty for none
  bool blended = false;
  std::vector<GeoRun> runs;
};

struct GeoMesh {
  bool lit = false;     // normals and the lit programs; else pre-lit colours
  bool floats = false;  // V4-32 vertices (plain blocks; strip blocks through VU0 always)
  std::vector<GeoMaterial> materials;
  std::vector<_bone> bones;  // strip blocks
};

enum class GeoBlockKind { kPlain, kStrips, kStripsVu0 };

// Writes the block; false and a reason, nothing written, for a mesh it cannot hold.
bool geoWriteBlock(const GeoMesh& mesh, GeoBlockKind kind, std::vector<uint8_t>& out, std::string* error);
// geoValidate and ovEngineInitGeo (twice) on a copy in engine memory; false and a reason.
bool geoCheckBlock(const std::vector<uint8_t>& block, std::string* error);

// The demonstration meshes: a lit cube of half-size `half` (one material per face pair, no texture)
// and a flat white tile of half-size `half` in the x-y plane.
GeoMesh geoCubeMesh(float half);
GeoMesh geoTileMesh(float half);
