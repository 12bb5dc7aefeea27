// The stunt animation table: one row per stunt animation (row = the rider's
// animation number minus 23), with the name and points the rider view copies
// into a racer's jump record, and whether the stunt can be held and landed.
// Each row whose name ends in "- BIKE" is the bike's half of the row before.
#pragma once

#include <cstdint>

constexpr int kStuntRows = 40;
constexpr int kStuntFirstAnimation = 23;  // the animation number of row 0

extern const char stuntNames[kStuntRows][100];
extern const int32_t stuntPointValue[kStuntRows];
extern const uint8_t stuntCanHold[kStuntRows];
extern const uint16_t stuntCanLand[kStuntRows];
