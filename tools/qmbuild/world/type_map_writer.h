// The terrain-type block writer (game/world/terrain_type.h, docs/formats.md
// "The terrain-type block"): the whole world as 1792 x 1792 samples, each
// coded by the caller's function at the sample's centre (world units), cut
// into 16 x 16 cells of 112 rows. A row is stored as runs for the reader's
// rule (the first run covers columns 0 to its count, each later one the next
// count columns), the last run one longer so a row's counts sum to 112.
// Rows with the same runs share them. The same input gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

using TerrainCodeAt = std::function<uint8_t(double x, double z)>;

// worldWidth: the world's side in world units (tiles a side x 224 x gridSize).
std::vector<uint8_t> typeMapBytes(double worldWidth, const TerrainCodeAt& codeAt);
