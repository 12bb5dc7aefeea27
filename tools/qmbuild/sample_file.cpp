/*
 * Builds a sample file in memory and checks such files byte by byte. The writer fills a zeroed
 * header from the spec and from a scan of the blocks, appends the blocks, and then runs the
 * validator on its own result. Both sides use the same header offsets, so a change to the header
 * struct reaches them together. Each refusal goes through one helper that stores the reason if the
 * caller asked for it.
 */
#include "tools/qmbuild/sample_file.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/spu/adpcm.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(_SampleHeaderDisc);

// Shifts fix the byte order whatever the host: 0x12345678 is stored as 78 56 34 12. The caller
// must leave four bytes of room at the offset.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void putFloat(std::vector<uint8_t>& out, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  put32(out, at, v);
}
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
float getFloat(const uint8_t* p) {
  const uint32_t v = get32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

bool refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The finite test also refuses infinities, and a NaN before it reaches the comparisons.
bool inRange(float f, float low, float high) { return std::isfinite(f) && f >= low && f <= high; }

}  // namespace

bool writeSampleFile(const SampleFileSpec& spec, const std::vector<uint8_t>& blocks, std::vector<uint8_t>& out,
                     std::string* error) {
  const SpuSampleScan scan = spuScanSample(blocks.data(), blocks.size());
  std::vector<uint8_t> file(kHeaderBytes + blocks.size(), 0);
  put32(file, offsetof(_SampleHeaderDisc, length), static_cast<uint32_t>(blocks.size()));
  // Taken from the data rather than the spec, so the field cannot disagree with the end block.
  put32(file, offsetof(_SampleHeaderDisc, looped), scan.loops ? 1u : 0u);
  put32(file, offsetof(_SampleHeaderDisc, sampleRate), static_cast<uint32_t>(spec.sampleRate));
  put32(file, offsetof(_SampleHeaderDisc, envelope), spec.envelope);
  const size_t pan = offsetof(_SampleHeaderDisc, pan);
  putFloat(file, pan + 0, spec.pan.panLR);
  putFloat(file, pan + 4, spec.pan.panFB);
  putFloat(file, pan + 8, spec.pan.panVolume);
  putFloat(file, pan + 12, spec.pan.centerVolume);
  putFloat(file, pan + 16, spec.pan.lfeVolume);
  // The guard matters because indexing just past the header is invalid when there are no blocks.
  if (!blocks.empty()) std::memcpy(&file[kHeaderBytes], blocks.data(), blocks.size());
  // The caller's vector is replaced only after this passes, so a failure leaves it as it was.
  if (!validateSampleFile(file.data(), file.size(), error)) return false;
  out = std::move(file);
  return true;
}

bool validateSampleFile(const uint8_t* bytes, size_t size, std::string* error) {
  if (bytes == nullptr || size < kHeaderBytes) return refuse(error, "shorter than the 64-byte header");
  // Read as signed, so a stored value of 0x80000000 or more turns negative and fails the test for
  // a positive length.
  const int32_t length = static_cast<int32_t>(get32(bytes + offsetof(_SampleHeaderDisc, length)));
  const int32_t looped = static_cast<int32_t>(get32(bytes + offsetof(_SampleHeaderDisc, looped)));
  const int32_t rate = static_cast<int32_t>(get32(bytes + offsetof(_SampleHeaderDisc, sampleRate)));
  const uint32_t envelope = get32(bytes + offsetof(_SampleHeaderDisc, envelope));
  const uint8_t* pan = bytes + offsetof(_SampleHeaderDisc, pan);
  if (length <= 0 || length % kSpuBlockBytes != 0) return refuse(error, "length is not a positive multiple of 16");
  // The length must match the buffer before the scan below uses it as the number of bytes to read.
  if (static_cast<size_t>(length) != size - kHeaderBytes) return refuse(error, "length is not the size of the data");
  const SpuSampleScan scan = spuScanSample(bytes + kHeaderBytes, static_cast<size_t>(length));
  if (scan.badBlocks > 0) return refuse(error, "a block has a shift above 12 or a filter above 4");
  if (!scan.ended) return refuse(error, "the data has no end block");
  // The scan stops at the first end block: if that is the third of four, 3 * 16 = 48 differs from
  // a length of 64.
  if (scan.blocks * kSpuBlockBytes != length) return refuse(error, "an end block comes before the last block");
  if (looped != (scan.loops ? 1 : 0)) return refuse(error, "looped does not match the data's end block");
  if (rate <= 0 || rate > 192000) return refuse(error, "sampleRate is outside 1-192000 Hz");
  if (envelope > 1) return refuse(error, "envelope is neither 0 nor 1");
  if (!inRange(getFloat(pan), -1.0f, 1.0f) || !inRange(getFloat(pan + 4), -1.0f, 1.0f))
    return refuse(error, "panLR or panFB is not a number in -1..1");
  // Fields 2 to 4 are the levels, at byte offsets 8, 12 and 16 of the pan block.
  for (int i = 2; i < 5; ++i)
    if (!inRange(getFloat(pan + 4 * i), 0.0f, 1.0f)) return refuse(error, "a pan level is not a number in 0..1");
  return true;
}
