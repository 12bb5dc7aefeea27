/*
 * Checks the sample file, a 64-byte header followed by encoded SPU blocks. One valid file, built
 * by the encoder and the writer, is the base: its header is read back through the engine's record,
 * and copies of it are broken one field at a time for the validator. The writer is then given data
 * and settings that must not become a file.
 */
#include "tools/qmbuild/sample_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/spu/adpcm.h"
#include "tools/qmbuild/sample_encoder.h"

namespace {

// 56 samples fill two blocks of 28, so the data is 32 bytes and the file 96. A looped file repeats
// from block 0. The check is an EXPECT because gtest's ASSERT macros need a function that returns
// void.
std::vector<uint8_t> goodFile(bool looped) {
  const std::vector<int16_t> pcm(56, 500);
  std::vector<uint8_t> file;
  std::string error;
  SampleFileSpec spec;
  spec.sampleRate = 22050;
  spec.envelope = 1;
  spec.pan = {-0.5f, 0.25f, 0.75f, 0.0f, 0.0f};
  EXPECT_TRUE(writeSampleFile(spec, encodeSpuSample(pcm.data(), pcm.size(), looped ? 0 : -1), file, &error)) << error;
  return file;
}

// Overwrites four bytes in place, in the host's byte order; the caller keeps `at` + 4 within the
// file.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
void putFloat(std::vector<uint8_t>& f, size_t at, float v) { std::memcpy(&f[at], &v, 4); }

TEST(SampleFile, HeaderFieldsThenTheData) {
  const std::vector<uint8_t> f = goodFile(true);
  ASSERT_EQ(f.size(), 64u + 32);
  _SampleHeaderDisc h;
  std::memcpy(&h, f.data(), sizeof h);  // the engine's own record reads it
  EXPECT_EQ(h.length, 32);
  EXPECT_EQ(h.looped, 1);
  EXPECT_EQ(h.sampleRate, 22050);
  EXPECT_EQ(h.envelope, 1u);
  EXPECT_FLOAT_EQ(h.pan.panLR, -0.5f);
  EXPECT_FLOAT_EQ(h.pan.panVolume, 0.75f);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 36, f.begin() + 64), std::vector<uint8_t>(28, 0)) << "pad";
  // 64 bytes of header, 16 of the first block, then the second byte of the last block, which holds
  // its flags.
  EXPECT_EQ(f[64 + 17], kSpuBlockEnd | kSpuBlockRepeat);
  EXPECT_EQ(goodFile(false)[4], 0) << "a one-shot";
}

TEST(SampleFile, ValidatorRefusesEachBrokenField) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The offsets are the header's: length at 0, looped at 4, sample rate at 8, envelope at 12, the
  // pan's floats from 16 and the data from 64. The base is looped with 32 bytes of data, so a
  // length of 24 is no multiple of 16, while 16 is one and is wrong only against the data's real
  // size.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breakIt;
  } cases[] = {
      {"length not a multiple of 16", [](auto& f) { put32(f, 0, 24); }},
      {"length zero", [](auto& f) { put32(f, 0, 0); }},
      {"length negative", [](auto& f) { put32(f, 0, static_cast<uint32_t>(-32)); }},
      {"length other than the data", [](auto& f) { put32(f, 0, 16); }},
      {"data without an end block", [](auto& f) { f[64 + 17] = 0; }},
      {"an end block before the last", [](auto& f) { f[64 + 1] = kSpuBlockEnd; }},
      {"a bad shift", [](auto& f) { f[64] = 0x0D; }},
      {"looped on a one-shot end", [](auto& f) { f[64 + 17] = kSpuBlockEnd; }},
      {"looped other than 0 or 1", [](auto& f) { put32(f, 4, 2); }},
      {"looped 0 on a repeating end", [](auto& f) { put32(f, 4, 0); }},
      {"sample rate 0", [](auto& f) { put32(f, 8, 0); }},
      {"envelope 2", [](auto& f) { put32(f, 12, 2); }},
      {"panLR out of range", [](auto& f) { putFloat(f, 16, 1.5f); }},
      {"panFB not a number", [nan](auto& f) { putFloat(f, 20, nan); }},
      {"panVolume negative", [](auto& f) { putFloat(f, 24, -0.1f); }},
      {"lfeVolume infinite", [](auto& f) { putFloat(f, 32, std::numeric_limits<float>::infinity()); }},
      {"shorter than the header", [](auto& f) { f.resize(40); }},
  };
  const std::vector<uint8_t> good = goodFile(true);
  std::string error;
  // The untouched file has to pass first, or the refusals below would prove nothing about the
  // broken fields.
  ASSERT_TRUE(validateSampleFile(good.data(), good.size(), &error)) << error;
  for (const auto& c : cases) {
    std::vector<uint8_t> f = good;
    c.breakIt(f);
    error.clear();
    EXPECT_FALSE(validateSampleFile(f.data(), f.size(), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SampleFile, WriterRefusesDataThatWouldNotValidate) {
  std::vector<uint8_t> out;
  std::string error;
  // Two zeroed blocks have a fitting length, but neither carries the end flag.
  std::vector<uint8_t> noEnd(32, 0);
  EXPECT_FALSE(writeSampleFile({}, noEnd, out, &error));
  EXPECT_NE(error.find("end block"), std::string::npos);
  SampleFileSpec bad;
  bad.envelope = 3;
  const std::vector<int16_t> pcm(28, 0);
  EXPECT_FALSE(writeSampleFile(bad, encodeSpuSample(pcm.data(), pcm.size(), -1), out, &error));
  // The same vector served both refused writes, so neither may have left bytes in it.
  EXPECT_TRUE(out.empty());
}

}  // namespace
