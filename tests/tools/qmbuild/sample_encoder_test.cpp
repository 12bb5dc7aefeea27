/*
 * Encodes PCM into SPU blocks, then checks how close the decoded sound comes to the input and
 * which flags mark the end and the loop. The last argument of encodeSpuSample is the block where
 * the loop starts, or -1 for a one-shot. Decoding and scanning use the platform's adpcm code, so
 * the encoder is not judged by its own reading of the format.
 */
#include "tools/qmbuild/sample_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/spu/adpcm.h"
#include "tools/qmbuild/sample_sounds.h"

namespace {

// Signal-to-noise ratio in dB of the decoded sample against the input.
double snrDb(const std::vector<int16_t>& pcm, const std::vector<uint8_t>& blocks) {
  std::vector<int16_t> decoded(blocks.size() / kSpuBlockBytes * kSpuBlockSamples);
  EXPECT_EQ(spuDecodeSample(blocks.data(), blocks.size(), decoded.data(), decoded.size()), decoded.size());
  double signal = 0, noise = 0;
  // Stops at the input's length, since the decoded buffer also holds the last block's padding: 100
  // samples take 4 blocks of 28, or 112.
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double x = pcm[i], error = x - decoded[i];
    signal += x * x;
    noise += error * error;
  }
  // A ratio of energies, hence the factor 10: 35 dB means the signal has about 3162 times the
  // energy of the error.
  return 10.0 * std::log10(signal / noise);
}

TEST(SampleEncoder, DecodesCloseToItsInput) {
  const std::vector<int16_t> sine = sinePcm(440.0, 22050, 1.0, 0.5);
  const double sineSnr = snrDb(sine, encodeSpuSample(sine.data(), sine.size(), -1));
  EXPECT_GE(sineSnr, 35.0);
  // Noise gives ADPCM's prediction little to follow, so its bound is 20 dB lower than the sine's.
  const std::vector<int16_t> noise = noisePcm(22050, 99, 0.5);
  const double noiseSnr = snrDb(noise, encodeSpuSample(noise.data(), noise.size(), -1));
  EXPECT_GE(noiseSnr, 15.0);
  RecordProperty("sine_snr_db", std::to_string(sineSnr));
  RecordProperty("noise_snr_db", std::to_string(noiseSnr));
}

TEST(SampleEncoder, MarksTheEndAndTheLoop) {
  const std::vector<int16_t> pcm(100, 1000);  // 4 blocks, the last padded
  std::vector<uint8_t> b = encodeSpuSample(pcm.data(), pcm.size(), -1);
  ASSERT_EQ(b.size(), 4u * kSpuBlockBytes);
  // The flags are the second byte of each 16-byte block, so blocks 0 to 3 keep theirs at 1, 17, 33
  // and 49.
  EXPECT_EQ(b[1] | b[17] | b[33], 0) << "no flags before the end";
  EXPECT_EQ(b[49], kSpuBlockEnd);

  b = encodeSpuSample(pcm.data(), pcm.size(), 2);
  EXPECT_EQ(b[33], kSpuBlockLoopStart);
  EXPECT_EQ(b[49], kSpuBlockEnd | kSpuBlockRepeat);
  const SpuSampleScan scan = spuScanSample(b.data(), b.size());
  EXPECT_TRUE(scan.loops);
  EXPECT_EQ(scan.loopStartBlock, 2);

  EXPECT_TRUE(encodeSpuSample(pcm.data(), pcm.size(), 4).empty()) << "a loop start past the end";
  EXPECT_EQ(encodeSpuSample(nullptr, 0, -1).size(), size_t{kSpuBlockBytes}) << "silence is one block";
  EXPECT_EQ(encodeSpuSample(pcm.data(), pcm.size(), -1), encodeSpuSample(pcm.data(), pcm.size(), -1));
}

}  // namespace
