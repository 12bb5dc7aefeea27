// PhysBike's state that its constructor and setAttributes (phys_bike.cpp) set up.
#pragma once

#include <cstdint>

// Whom the bike carries: the stunt under way (0 none) and the rider's name.
struct BikeIdentity {
  uint8_t inStunt = 0;
  char playerName[20] = {};
};
