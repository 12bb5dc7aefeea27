// Little-endian field readers for the animation formats.
//
// Animation data is loaded whole from master files at any byte position, so
// every multi-byte field is assembled from its bytes: no alignment or type
// punning is assumed, and the result is the same on any host. The callers
// (engine/anim*.cpp) have checked, through ovAnimValidate, that what they read
// lies inside the data.
#pragma once

#include <bit>
#include <cstdint>

inline uint16_t animRead16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int16_t animReadS16(const uint8_t* p) { return static_cast<int16_t>(animRead16(p)); }

inline uint32_t animRead32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline float animReadFloat(const uint8_t* p) { return std::bit_cast<float>(animRead32(p)); }
