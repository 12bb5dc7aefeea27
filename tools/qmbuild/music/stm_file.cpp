/*
 * Checks a stream's shape, then builds the header and samples as bytes in memory. The checks come
 * before the output is cleared, so a refused call leaves it untouched.
 */
#include "tools/qmbuild/music/stm_file.h"

#include "tools/qmbuild/byte_writer.h"

namespace qmbuild {

bool writeStmFile(int channels, uint32_t rate, const std::vector<int16_t>& samples, std::vector<uint8_t>& out,
                  std::string* error) {
  if (channels != 1 && channels != 2) return fail(error, "a stream has 1 or 2 channels");
  if (rate < 8000 || rate > 48000) return fail(error, "a stream's rate lies in 8,000-48,000");
  if (samples.empty() || samples.size() % static_cast<size_t>(channels) != 0)
    return fail(error, "a stream needs whole frames, at least one");
  out.clear();
  out.reserve(kStmHeaderBytes + samples.size() * 2);
  for (char c : {'S', 'T', 'M', '1'}) put8(out, static_cast<uint8_t>(c));
  put16(out, static_cast<uint32_t>(channels));
  put16(out, 16);
  put32(out, rate);
  put32(out, static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels)));
  put32(out, kStmHeaderBytes);
  // The fields above take 20 bytes; zeros fill the rest, so the first sample lands at the offset
  // just written.
  out.resize(kStmHeaderBytes, 0);
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  return true;
}

}  // namespace qmbuild
