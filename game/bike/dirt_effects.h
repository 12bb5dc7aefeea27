// PhysBike's state that dirt_effects.cpp works on.
#pragma once

#include <cstdint>

// The particle counts the dirt effects carry from update to update (whole particles are emitted, the rest waits) and
// their textures (-1: none yet).
struct BikeDirt {
  int32_t dustCloudCounter = 0;
  float numExhaustParticles = 0, numTrailParticles = 0, numMudParticles = 0;
  float numFrontDustParticles = 0, numBackDustParticles = 0, numDirtParticles = 0;
  int32_t dustTexID = -1, mudTexID = -1, TrailTexID = -1, dirtTexID = -1;
};
