/*
 * Drives the sound processor through its parameter, switch, address and memory calls and checks
 * the samples it mixes and the voice state it reports. The fixture gives each test a newly
 * powered-on processor with both cores' volumes up. A test writes encoded blocks into sound
 * memory, keys a voice on, then mixes frames. Mixing is what moves time on, so successive mixes
 * continue the same playback and lengths are checked by counting frames. Results come from the
 * stereo output, the end bits and the voice snapshots.
 */
#include "platform/spu/spu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_sounds.h"

namespace {

// The largest positive volume: one step more, 0x4000, already reads as a negative factor, as the
// table in the limiter test shows.
constexpr uint16_t kFull = 0x3FFF;
// Indexed together with kAdsr2 by the envelope number given to play(), so entry n of both arrays
// must stay a pair.
constexpr uint16_t kAdsr1[2] = {0x000F, 0x0001};
constexpr uint16_t kAdsr2[2] = {0x0010, 0x0040};
constexpr uint32_t kStart = 0x20000;

// The register number sits from bit 8 up, the voice from bit 1 and the core in bit 0: register 5,
// voice 3, core 1 gives 0x507. Nothing is masked, so a voice of 24 passes through as 0x30 for the
// refusal test.
uint32_t reg(int r, int voice, int core) { return (static_cast<uint32_t>(r) << 8) | (voice << 1) | core; }

class SpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spu_ = std::make_unique<SpuProcessor>();
    spuPowerOn(spu_.get());
    for (int c = 0; c < kSpuCores; ++c) {
      ASSERT_TRUE(spuSetParameter(spu_.get(), 0x0980 | c, kFull));
      ASSERT_TRUE(spuSetParameter(spu_.get(), 0x0A80 | c, kFull));
    }
  }

  // A failed ASSERT returns from this helper only; the calling test carries on.
  void load(uint32_t address, const std::vector<uint8_t>& blocks) {
    ASSERT_TRUE(spuWriteMemory(spu_.get(), address, blocks.data(), static_cast<uint32_t>(blocks.size())));
  }
  // Sets a voice up and keys it on.
  void play(int core, int voice, uint32_t address, uint16_t pitch, int envelope, uint16_t left = kFull,
            uint16_t right = kFull) {
    SpuProcessor* p = spu_.get();
    ASSERT_TRUE(spuSetAddress(p, 0x2040 | (voice << 1) | core, address));
    ASSERT_TRUE(spuSetParameter(p, reg(SPU_PITCH, voice, core), pitch));
    ASSERT_TRUE(spuSetParameter(p, reg(SPU_ADSR1, voice, core), kAdsr1[envelope]));
    ASSERT_TRUE(spuSetParameter(p, reg(SPU_ADSR2, voice, core), kAdsr2[envelope]));
    ASSERT_TRUE(spuSetParameter(p, reg(SPU_VOLUME_LEFT, voice, core), left));
    ASSERT_TRUE(spuSetParameter(p, reg(SPU_VOLUME_RIGHT, voice, core), right));
    // Key-on comes last, so the voice starts with its address, pitch, envelope and volumes already
    // in place.
    ASSERT_TRUE(spuSetSwitch(p, 0x1500 | core, 1u << voice));
  }
  std::vector<int16_t> mix(int frames) {
    // Each frame is a left and a right sample: frame i is at 2 * i and 2 * i + 1.
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    spuMix(spu_.get(), out.data(), frames);
    return out;
  }
  bool ended(int core, int voice) {
    uint32_t mask = 0;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(spuReadSwitch(spu_.get(), 0x1700 | core, &mask));
    return (mask >> voice) & 1;
  }

  std::unique_ptr<SpuProcessor> spu_;
};

// Sign changes of the left channel, zeros carrying the last sign.
int signChanges(const std::vector<int16_t>& stereo, size_t frames) {
  int changes = 0, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    const int s = stereo[2 * i] > 0 ? 1 : (stereo[2 * i] < 0 ? -1 : 0);
    // The first nonzero sample only sets the sign to compare with: 0, 5, 0, -3, -2, 4 counts two
    // changes.
    if (s != 0 && last != 0 && s != last) ++changes;
    if (s != 0) last = s;
  }
  return changes;
}

// A constant level: filter 0, shift 0, every nibble n (n x 4096), looped over one block.
std::vector<uint8_t> dcBlock(int nibble) {
  // Both nibbles of each byte carry the value, so -8 fills the block with 0x88. The first two
  // bytes are then overwritten by the block's header.
  std::vector<uint8_t> b(kSpuBlockBytes, static_cast<uint8_t>((nibble & 0xF) | ((nibble & 0xF) << 4)));
  b[0] = 0x00;
  b[1] = kSpuBlockLoopStart | kSpuBlockEnd | kSpuBlockRepeat;
  return b;
}

TEST_F(SpuTest, ToneFrequencySurvivesEncodingPitchAndInterpolation) {
  // 1 kHz at 48 kHz played at 0x1000: 10 periods in 480 samples.
  std::vector<int16_t> pcm = sinePcm(1000.0, 48000, 0.02, 0.5);
  load(kStart, encodeSpuSample(pcm.data(), pcm.size(), -1));
  play(0, 0, kStart, 0x1000, 0);
  EXPECT_NEAR(signChanges(mix(480), 480), 20, 1);

  // 1 kHz recorded at 22,050 Hz played at pitch 1881 (22,050 x 4096 / 48,000) for one second.
  pcm = sinePcm(1000.0, 22050, 1.1, 0.5);
  load(kStart, encodeSpuSample(pcm.data(), pcm.size(), -1));
  play(0, 0, kStart, 1881, 0);
  // The pitch is rounded down from 1881.6, so the tone comes out near 999.7 Hz and gives about
  // 1999 changes. One second uses some 22,043 source samples, and the 1.1 seconds recorded hold
  // 24,255, so the sample outlasts the mix.
  const int changes = signChanges(mix(48000), 48000);
  EXPECT_GE(changes, 1998);
  EXPECT_LE(changes, 2000);
}

TEST_F(SpuTest, OneShotSetsItsEndBitAfterItsLengthAndLoopsNever) {
  std::vector<uint8_t> oneShot(2 * kSpuBlockBytes, 0x11);
  oneShot[0] = oneShot[16] = 0x0C;
  oneShot[1] = 0;
  oneShot[17] = kSpuBlockEnd;
  load(kStart, oneShot);
  play(0, 3, kStart, 0x1000, 1);
  EXPECT_FALSE(ended(0, 3)) << "key-on clears the end bit";
  // Two blocks of 28 samples make 56, one per frame at this pitch; the end bit must appear on the
  // last of them and not before.
  mix(55);
  EXPECT_FALSE(ended(0, 3)) << "56 samples play at pitch 0x1000";
  mix(1);
  EXPECT_TRUE(ended(0, 3));
  EXPECT_FALSE(spuVoiceSnapshot(spu_.get(), 0, 3).on);

  const uint32_t loopAt = kStart + 0x100;
  std::vector<uint8_t> looped(2 * kSpuBlockBytes, 0x11);
  looped[0] = looped[16] = 0x0C;
  looped[1] = kSpuBlockLoopStart;
  looped[17] = kSpuBlockEnd | kSpuBlockRepeat;
  load(loopAt, looped);
  play(0, 4, loopAt, kSpuMaxPitch, 1);
  for (int i = 0; i < 20; ++i) {
    mix(kSpuFramesPerBlank);
    const SpuVoiceSnapshot s = spuVoiceSnapshot(spu_.get(), 0, 4);
    ASSERT_TRUE(s.on);
    // The second block carries the end flag too, but with repeat set, passing it must not mark the
    // voice ended.
    ASSERT_FALSE(s.ended);
    ASSERT_GE(s.blockAddress, loopAt);
    ASSERT_LT(s.blockAddress, loopAt + 2 * kSpuBlockBytes);
  }
}

TEST_F(SpuTest, AddressesWrapAtTwoMegabytes) {
  // A two-block one-shot whose second block lies at address 0.
  std::vector<uint8_t> b(kSpuBlockBytes, 0x11);
  b[0] = 0x0C;
  b[1] = 0;
  load(kSpuMemoryBytes - kSpuBlockBytes, b);
  b[1] = kSpuBlockEnd;
  load(0, b);
  play(0, 0, kSpuMemoryBytes - kSpuBlockBytes, 0x1000, 1);
  // 28 frames use up the block at the top of memory and two more reach into the one at address 0;
  // the next 26 complete the 56.
  mix(30);
  EXPECT_EQ(spuVoiceSnapshot(spu_.get(), 0, 0).blockAddress, 0u);
  mix(26);
  EXPECT_TRUE(ended(0, 0));
}

TEST_F(SpuTest, EnvelopeZeroRisesHoldsAndReleasesSlowlyEnvelopeOneQuickly) {
  // The block loops on itself, so a voice here can stop only through its envelope.
  load(kStart, dcBlock(1));
  for (int env = 0; env < 2; ++env) {
    const int voice = 10 + env;
    play(0, voice, kStart, 0x1000, env);
    int reached = -1;
    for (int i = 0; i < 480 && reached < 0; ++i) {
      mix(1);
      // The threshold is 29,490 in integer arithmetic, and 480 frames are 10 ms.
      if (spuVoiceSnapshot(spu_.get(), 0, voice).envelopeLevel >= 0x7FFF * 9 / 10) reached = i;
    }
    EXPECT_GE(reached, 0) << "envelope " << env << " reaches 90 % within 10 ms";
    int32_t lowest = 0x7FFF;
    for (int i = 0; i < 24000; ++i) {  // half a second held
      mix(1);
      lowest = std::min(lowest, spuVoiceSnapshot(spu_.get(), 0, voice).envelopeLevel);
    }
    if (env == 0) {
      EXPECT_GE(lowest, 0x7FFF * 9 / 10) << "envelope 0 holds until key-off";
    }

    ASSERT_TRUE(spuSetSwitch(spu_.get(), 0x1600, 1u << voice));
    const int limit = env == 0 ? 3 * 48000 : 240;  // 3 s and 5 ms
    int32_t previous = spuVoiceSnapshot(spu_.get(), 0, voice).envelopeLevel;
    int samples = 0;
    // The loop may take one step past the limit, so a voice still on after 240 frames counts 241
    // and fails the check below.
    while (spuVoiceSnapshot(spu_.get(), 0, voice).on && samples <= limit) {
      mix(1);
      ++samples;
      const int32_t level = spuVoiceSnapshot(spu_.get(), 0, voice).envelopeLevel;
      ASSERT_LE(level, previous) << "envelope " << env << " falls monotonically";
      previous = level;
    }
    EXPECT_LE(samples, limit) << "envelope " << env;
    EXPECT_TRUE(ended(0, voice)) << "a released voice reads ended";
  }
}

TEST_F(SpuTest, VolumesRearCopiesAndTheLimiter) {
  load(kStart, dcBlock(1));  // 4096
  // Core 1 as the rear copy: +R on the left, 0x7FFF - R (= -(R + 1)) on the right.
  play(1, 0, kStart, 0x1000, 0, kFull, 0x7FFF - kFull);
  std::vector<int16_t> out = mix(100);
  // Frame 99, the last mixed, by when the envelope has risen. The right factor is -0x4000 against
  // 0x3FFF on the left, hence the small tolerance.
  EXPECT_GT(out[198], 4000);
  EXPECT_NEAR(out[199], -out[198], 4) << "the same level, phase-inverted";

  // Silences the rear voice so it adds nothing to the next mix. The reset also clears the master
  // volumes, so they are set again.
  spuResetVoices(spu_.get());
  for (int c = 0; c < kSpuCores; ++c) {
    spuSetParameter(spu_.get(), 0x0980 | c, kFull);
    spuSetParameter(spu_.get(), 0x0A80 | c, kFull);
  }
  load(kStart + 0x40, dcBlock(7));   // 28672
  load(kStart + 0x80, dcBlock(-8));  // -32768
  play(0, 0, kStart + 0x40, 0x1000, 0, kFull, 0);
  play(0, 1, kStart + 0x40, 0x1000, 0, kFull, 0);
  play(1, 2, kStart + 0x80, 0x1000, 0, 0, kFull);
  play(1, 3, kStart + 0x80, 0x1000, 0, 0, kFull);
  out = mix(100);
  // About 57,344 on the left and -65,536 on the right: the limiter brings the louder side to its
  // ceiling and the other by the same gain, so the pair keeps its balance below full scale.
  EXPECT_NEAR(out[198], 28000, 16) << "two full voices are turned down, not clipped";
  EXPECT_GE(out[199], -kSpuLimitCeiling);
  // 57,344 is 7/8 of 65,536, so 28,000 on the left goes with about 32,000 on the right.
  EXPECT_LT(out[199], -kSpuLimitCeiling + 16);

  // Bit 14 is the sign and bit 15 has no effect: 0x6FFF gives 0x6FFF - 0x8000 = -0x1001, and
  // 0x8001 gives 1.
  const struct { uint16_t reg; int32_t factor; } volumes[] = {
      {0x3FFF, 0x3FFF}, {0x4000, -0x4000}, {0x7FFF, -1}, {0x7FFF - 0x1000, -0x1001}, {0x8001, 1}};
  for (const auto& v : volumes) EXPECT_EQ(spuVolumeFactor(v.reg), v.factor) << std::hex << v.reg;
}

TEST_F(SpuTest, ResetKeepsMemoryAndLeavesEveryVoiceEnded) {
  load(kStart, dcBlock(3));
  play(0, 5, kStart, 0x1000, 0);
  play(1, 5, kStart, 0x1000, 0);
  mix(10);
  spuResetVoices(spu_.get());
  // The looping voices never end by themselves, so these bits come from the reset.
  EXPECT_EQ(spu_->cores[0].endMask, kSpuAllVoices);
  EXPECT_EQ(spu_->cores[1].endMask, kSpuAllVoices);
  EXPECT_EQ(spu_->cores[0].masterLeft, 0);
  EXPECT_EQ(spuVoiceSnapshot(spu_.get(), 0, 5).regs.pitch, 0);
  uint8_t peek[kSpuBlockBytes];
  ASSERT_TRUE(spuReadMemory(spu_.get(), kStart, peek, sizeof peek));
  EXPECT_EQ(std::vector<uint8_t>(peek, peek + sizeof peek), dcBlock(3));
  std::vector<int16_t> out = mix(10);
  EXPECT_EQ(out, std::vector<int16_t>(20, 0));
}

TEST_F(SpuTest, UnknownEntriesAndOutOfRangeMemoryAreRefused) {
  SpuProcessor* p = spu_.get();
  EXPECT_FALSE(spuSetParameter(p, reg(5, 0, 0), 1)) << "no register 5";
  EXPECT_FALSE(spuSetParameter(p, reg(0, 24, 0), 1)) << "no voice 24";
  // 0x1700 can be read but not set, and 0x1500 below can be set but not read.
  EXPECT_FALSE(spuSetSwitch(p, 0x1700, 1));
  EXPECT_FALSE(spuSetAddress(p, 0x2040 | (24 << 1), 0));
  uint32_t mask;
  EXPECT_FALSE(spuReadSwitch(p, 0x1500, &mask));
  uint8_t byte = 1;
  EXPECT_FALSE(spuWriteMemory(p, kSpuMemoryBytes, &byte, 1));
  // The address plus the size wraps to 1 in 32 bits, so a bounds check on that sum alone would let
  // this through.
  EXPECT_FALSE(spuWriteMemory(p, 0xFFFFFFFFu, &byte, 2));
  EXPECT_TRUE(spuWriteMemory(p, kSpuMemoryBytes - 1, &byte, 1));
}

}  // namespace
