// PhysBike's state that the frame update and its packets (bike_update.cpp) work on.
#pragma once

#include <cstdint>

#include "game/records/racer_bike.h"

// The pads' actions as doAction stores them: how far each is pressed (0-255) and this update's action bits, and
// the copy kept while the input is suspended.
struct BikeInput {
  int32_t pressed[BIKEACTION_NUM_STATES] = {};
  uint32_t bikePacket = 0;
  uint32_t suspendedBikePacket = 0;
  uint8_t suspendBikePacket = 0;
  int32_t suspendedPressed[BIKEACTION_NUM_STATES] = {};
};
