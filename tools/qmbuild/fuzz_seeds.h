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

bool writeFuzzSeeds(const std::string& dir);
