// "DEBUG\TERRAIN.BIN": a small world for trying the terrain: 2 x 2 tiles,
// grid 64, scaleY 20, world type 0; a flat start, a hill, a slope up to a
// shelf and a sand patch on hardpack. Built the same way on every run.
#pragma once

#include <string>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/world/world_builder.h"

constexpr const char* kDebugTerrainName = "DEBUG\\TERRAIN.BIN";

WorldBuilder debugTerrainBuilder();
bool writeDebugTerrain(DataFolder& folder);
// Mounts `root` as the disc and loads the file through the file manager and
// the terrain loader, then checks heights and codes at a few points against
// the builder's; false with the reason on stderr otherwise.
bool verifyDebugTerrain(const std::string& root);
