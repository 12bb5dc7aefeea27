// Little-endian appenders and the error helper the data writers share: every
// file qmbuild writes is built byte by byte in a vector, in the console's order.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace qmbuild {

// Stores the reason (when asked for) and returns false, so a writer can
// `return fail(error, "...")`.
inline bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

inline void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  put8(out, v);
  put8(out, v >> 8);
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}
inline void putFloat(std::vector<uint8_t>& out, float f) { put32(out, std::bit_cast<uint32_t>(f)); }

}  // namespace qmbuild
