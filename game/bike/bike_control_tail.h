// PhysBike's state that the riding control's common tail (bike_control_tail.cpp) works on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

// The lean the roll constraint holds (degrees), its target and the share of the full lean a turn asks for; q is set
// to the identity at construction.
struct BikeLean {
  float leanRot = 0.0f;
  uint8_t leanTargetEnabled = 0;
  float leanTarget = 0.0f;
  int32_t leanTargetSteps = 0;
  float leanPercent = 0.0f;
  qmQuaternion q;
};
