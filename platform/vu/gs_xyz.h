// The GS vertex position fields as the vector-unit programs make them from
// screen-space floats: the programs end in FTOI4 for x and y (12.4 fixed
// point) and a plain conversion for the depth, and the GS keeps 16 and 24
// bits of them. Out-of-range values are clamped to the field, and NaN lands
// at 0, so no float ever reaches an integer conversion it cannot take.
#pragma once

#include <cstdint>

// x or y in 12.4 fixed point, clamped to 0..0xFFFF.
inline uint32_t gsXyFixed4(float v) {
  const float f = v * 16.0f;
  if (!(f > 0.0f)) return 0;
  if (f >= 65535.0f) return 0xFFFF;
  return static_cast<uint32_t>(f);
}

// The depth, clamped to 0..2^24 - 1.
inline uint32_t gsDepth24(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 16777215.0f) return 0xFFFFFF;
  return static_cast<uint32_t>(v);
}
