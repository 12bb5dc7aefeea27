// Seed inputs for the fuzz targets (qmbuild --fuzz-seeds DIR).
//
// DIR/<target>/ gets small whole files of the target's kind made by the same
// writers as the game's data (the save files among them), every sub-file of
// that kind from the common master file (motions, collision blocks, models,
// textures and race images, fonts, the stunt tree), and the track worlds'
// sub-files of that kind (images, sky, low-detail block, arena, object
// levels and collision), each distinct file once; DIR/SEEDS.TXT lists what
// was written. The same run writes the same bytes.
#pragma once

#include <string>

#include "tools/qmbuild/geo_writer.h"

bool writeFuzzSeeds(const std::string& dir);

// A two-bone strip bar, the second half on bone 1: the geometry seed, and a small skinned mesh for tests.
GeoMesh twoBoneBarMesh();
