// The ".STM" stream file (docs/formats.md): a 2,048-byte header ("STM1",
// channels, bits 16, rate, frames, data offset 2,048, zeros) followed by the
// interleaved signed 16-bit frames, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmbuild {

constexpr uint32_t kStmHeaderBytes = 2048;

// `samples` holds frames x channels values; false (with the reason) for 0 or more than 2
// channels, a rate outside 8,000-48,000, no frames or a sample count that is not whole frames.
bool writeStmFile(int channels, uint32_t rate, const std::vector<int16_t>& samples, std::vector<uint8_t>& out,
                  std::string* error);

}  // namespace qmbuild
