// A world's ground look and its shared images. The look paints the terrain
// bitmaps by kind: the track's dirt (packed, darker along the racing line
// and scored by ruts that wander along it, loose toward its edges; loose
// sand on Baja), its border worn into the ground beyond, and that ground
// (grass, desert sand, the stadium's floor, a park's earth) mottled in
// patches; the bitmaps light it by the sun over the height grid, so the
// codes the type map carries (zones, strips) are not painted. The shared
// images (label 2): the detail bitmap drawn over every subtile (64 x 64, 4
// bits: grey speckle in palette entries 0-15, which the terrain bitmaps
// leave to it, a quarter opaque so that it grains the ground without
// washing out its shading) and the heads-up display's radar map (128 x
// 128, 8 bits, the world seen from above with x to the right and z up, in
// the terrain codes' colours). The same seed gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"
#include "tools/qmbuild/world/type_map_writer.h"

namespace tracks {

constexpr uint32_t kDetailSide = 64, kRadarSide = 128;

// The ground's look of a plan's world (the plan must outlive it).
GroundLookAt groundLook(const TrackPlan& plan);
bool detailBitmap(uint32_t seed, std::vector<uint8_t>& out, std::string* error);
bool radarBitmap(const TerrainCodeAt& codeAt, double worldSide, std::vector<uint8_t>& out, std::string* error);

}  // namespace tracks
