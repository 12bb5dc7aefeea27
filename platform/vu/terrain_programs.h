// The terrain programs: what the console's terrain microcode does with the
// subtile rows, low-detail batches and edge strips the terrain renderer
// sends (docs/formats.md, "Terrain on the vector unit").
//
// VU1 memory (quadwords): view record at 0 (L2S 0, L2C 4) as the geometry
// programs read it; constants at 32-35: 32 {grid, scaleHeight, grid,
// 256 x scaleHeight}, 33 {x origin, 128.0, z origin, 1/56} (grid steps),
// 34 {0, 0, 0, last index (integer)}, 35 {64.0, edge (integer: 1 along x,
// 0 along z), 8.0, -4.0}; GIF tag templates at 36 (terrain, context 1) and
// 37 (detail, context 2). Height rows (V4-16 unsigned, 56 samples in 14
// quadwords) at 39 and 446; edge strips (count quadword, then one V4-8
// quadword a vertex: column, height's low byte, row, height's high byte) at
// 39/40 (own) and 440/441 (neighbour); a low-detail batch at TOP (below;
// the double buffer of BASE 64 / OFFSET 480).
//
// Every program builds its vertices with one function from integer column,
// row and raw height (raw = low + 256 x high first): world (x origin + column)
// x grid, raw x scaleHeight, (z origin + row) x grid, so a sample that two
// draws share projects to the same bits. Terrain pass: colour (128, 128,
// 128, 128), UV (column, row) / 56. Detail pass: colour (128, 128, 128, 64),
// UV = grid coordinate / 8, repeating.
//
// Calls: MSCAL 0 (entry 0) draws nothing. MSCAL 1 (entry 1) starts the work:
// - Lod0ClipNew: the row at 39 becomes row 0; each MSCNT takes the next row
//   at the other address (446, 39, ...) and draws, under tag 36 and then 37,
//   the 112-vertex strip joining it to the previous row, clipped. Each row
//   is transformed once (the next call takes it again as its previous row),
//   and a strip whose box (its columns, rows and lowest to highest sample)
//   lies wholly outside one clip plane, or in front of the eye and beyond
//   the scissor of both passes, is not transformed at all: it would send
//   nothing.
// - Lod1New / Lod1Clip: the batch at TOP was unpacked V4-8 from its
//   {g, vertices, 0, 0} quadword on: 4 quadwords of bytes for that word
//   group, 4 per GIF tag, then one per vertex. Each tag's NLOOP vertices are
//   one strip; New drops triangles with a vertex at w <= 0, Clip clips.
// - Stitching (MultiTexture two passes, Stitching0 unclipped and
//   StitchingCull clipped one pass): fills the band between the own polyline
//   and the neighbour's, walked by increasing key (x or z) up to the last
//   index, each triangle once.
// Output: GIF packets written from 800 on and kicked piece by piece.
#pragma once

#include <cstdint>

#include "platform/vu/vu.h"

namespace terrain_vu {

// Program ids (engine/frame/microcode.h names them).
constexpr uint32_t kLod0New = 32, kLod0ClipNew = 33, kLod1New = 34, kStitching0 = 35, kStitchingCull = 36,
                   kStitchingMultiTexture = 37, kLod1Clip = 38;

constexpr uint32_t kConsts = 32, kTagTerrain = 36, kTagDetail = 37;
constexpr uint32_t kRowEven = 39, kRowOdd = 446;
constexpr uint32_t kOwnStrip = 39, kNeighbourStrip = 440;
constexpr uint32_t kOutput = 800;
constexpr uint32_t kRowSamples = 56;
constexpr uint32_t kMaxBatchVectors = 256;  // one UNPACK
constexpr uint32_t kMaxStripVerts = 57;

}  // namespace terrain_vu

// What level 0 did since start-up: strips drawn, strips left out whole
// (their box off the screen or outside the frustum) and rows transformed
// (one a strip drawn, two for the first drawn after the entry call, a strip
// left out or a change of view).
struct TerrainLod0Stats {
  uint64_t stripsDrawn = 0, stripsSkipped = 0, rowsPlaced = 0;
};
TerrainLod0Stats terrainLod0Stats();

// Registers the six terrain programs on VU1 (id 32 stays unregistered: unused).
void terrainRegisterPrograms();
void vu1TerrainProgram(VuProgramCall& call);
