// The mix over seeded scenes: all 48 voices on ADPCM samples of every filter
// and shift (and some bad headers), looped and one-shot, started at odd
// addresses and across the top of sound memory; envelopes of every kind, key-offs
// and key-ons while they run; pitch, volume and envelope changes between calls;
// calls of odd lengths. The output's CRC-32 is held as it stood before the mix
// was made faster, and every call must equal the plain per-frame mix
// (plain_mix.h) in its frames and in every voice's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/spu/spu.h"
#include "tests/platform/spu/plain_mix.h"

namespace {

// xorshift64*: the same numbers on every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  uint64_t s_;
};

uint32_t crc32(uint32_t crc, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < bytes; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t voiceEntry(int reg, int voice, int core) {
  return (static_cast<uint32_t>(reg) << 8) | static_cast<uint32_t>(voice << 1) | static_cast<uint32_t>(core);
}

// Sixteen samples of 4-160 blocks; the last sits across the top of sound memory.
std::vector<uint32_t> writeSamples(SpuProcessor* p, Random& r) {
  std::vector<uint32_t> starts;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t start = k == 15 ? kSpuMemoryBytes - 5 * kSpuBlockBytes : 0x1000 + k * 0x4000;
    const uint32_t blocks = 4 + r.below(157);
    const uint32_t kind = k % 4;  // 0 one-shot, 1 loops to its start, 2 loops to a middle block, 3 no end in sight
    const uint32_t loopBlock = kind == 2 ? r.below(blocks) : 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      uint8_t block[kSpuBlockBytes];
      const uint32_t shift = r.chance(3) ? 13 + r.below(3) : r.below(13);
      const uint32_t filter = r.chance(3) ? 5 + r.below(3) : r.below(5);
      block[0] = static_cast<uint8_t>((filter << 4) | shift);
      uint8_t flags = 0;
      if (kind == 1 && b == 0) flags |= kSpuBlockLoopStart;
      if (kind == 2 && b == loopBlock) flags |= kSpuBlockLoopStart;
      if (b + 1 == blocks && kind != 3) flags |= kind == 0 ? kSpuBlockEnd : kSpuBlockEnd | kSpuBlockRepeat;
      block[1] = flags;
      for (int i = 2; i < kSpuBlockBytes; ++i) block[i] = static_cast<uint8_t>(r.next());
      for (int i = 0; i < kSpuBlockBytes; ++i)
        p->memory[(start + b * kSpuBlockBytes + static_cast<uint32_t>(i)) & (kSpuMemoryBytes - 1)] = block[i];
    }
    starts.push_back(start);
  }
  starts.push_back(0x1000 + 7 * 0x4000 + 3);  // a start address inside a block
  return starts;
}

uint16_t envelope1(Random& r) {
  if (r.chance(10)) return static_cast<uint16_t>(r.next());
  return static_cast<uint16_t>((r.below(2) << 15) | (r.below(56) << 8) | (r.below(16) << 4) | r.below(16));
}

uint16_t envelope2(Random& r) {
  if (r.chance(10)) return static_cast<uint16_t>(r.next());
  return static_cast<uint16_t>((r.below(2) << 15) | (r.below(2) << 14) | (r.below(80) << 6) | (r.below(2) << 5) |
                               r.below(24));
}

uint16_t volume(Random& r) { return static_cast<uint16_t>(r.chance(20) ? r.next() : 0x1000 + r.below(0x3000)); }

// A voice given new registers (not keyed on).
void setVoice(SpuProcessor* p, Random& r, const std::vector<uint32_t>& starts, int core, int voice) {
  spuSetAddress(p, 0x2040 | static_cast<uint32_t>(voice << 1) | static_cast<uint32_t>(core),
                starts[r.below(static_cast<uint32_t>(starts.size()))]);
  spuSetParameter(p, voiceEntry(SPU_PITCH, voice, core), r.chance(5) ? r.below(0x6000) : 0x200 + r.below(0x3000));
  spuSetParameter(p, voiceEntry(SPU_ADSR1, voice, core), envelope1(r));
  spuSetParameter(p, voiceEntry(SPU_ADSR2, voice, core), envelope2(r));
  spuSetParameter(p, voiceEntry(SPU_VOLUME_LEFT, voice, core), volume(r));
  spuSetParameter(p, voiceEntry(SPU_VOLUME_RIGHT, voice, core), volume(r));
}

// One call's changes between mixes, made the same on every processor given the same numbers.
struct Changes {
  explicit Changes(uint64_t seed) : r(seed) {}

  void first(SpuProcessor* p) {
    spuPowerOn(p);
    Random memory = r;  // the same samples for every processor of the scene
    starts = writeSamples(p, memory);
    for (int c = 0; c < kSpuCores; ++c) {
      spuSetParameter(p, 0x0980 | static_cast<uint32_t>(c), 0x2000 + static_cast<uint32_t>(c) * 0x800);
      spuSetParameter(p, 0x0A80 | static_cast<uint32_t>(c), c == 0 ? 0x3FFF : 0x7FFF - 0x1800);
      for (int v = 0; v < kSpuVoices; ++v) setVoice(p, memory, starts, c, v);
      spuSetSwitch(p, 0x1500 | static_cast<uint32_t>(c), kSpuAllVoices);
    }
    r = memory;
  }

  // Changes before a call; returns the call's frame count.
  int before(SpuProcessor* p) {
    for (int c = 0; c < kSpuCores; ++c) {
      for (int v = 0; v < kSpuVoices; ++v) {
        if (r.chance(4)) spuSetParameter(p, voiceEntry(SPU_PITCH, v, c), r.below(0x4400));
        if (r.chance(2)) spuSetParameter(p, voiceEntry(SPU_VOLUME_LEFT, v, c), volume(r));
        if (r.chance(2)) spuSetParameter(p, voiceEntry(SPU_ADSR2, v, c), envelope2(r));
        if (r.chance(3)) setVoice(p, r, starts, c, v);
      }
      uint32_t off = 0, on = 0;
      for (int v = 0; v < kSpuVoices; ++v) {
        if (r.chance(2)) off |= 1u << v;
        if (r.chance(12)) on |= 1u << v;
      }
      spuSetSwitch(p, 0x1600 | static_cast<uint32_t>(c), off);
      spuSetSwitch(p, 0x1500 | static_cast<uint32_t>(c), on);
      if (r.chance(5)) spuSetParameter(p, 0x0980 | static_cast<uint32_t>(c), r.next());
    }
    static const int kOddLengths[] = {1, 2, 27, 28, 799, 801, 1605, 3000};
    return r.chance(15) ? kOddLengths[r.below(8)] : kSpuFramesPerBlank;
  }

  Random r;
  std::vector<uint32_t> starts;
};

// The output's CRC-32 over `calls` calls of the seeded scene, and the end bits after each.
uint32_t sceneCrc(uint64_t seed, int calls) {
  auto p = std::make_unique<SpuProcessor>();
  Changes changes(seed);
  changes.first(p.get());
  uint32_t crc = 0;
  std::vector<int16_t> out;
  for (int call = 0; call < calls; ++call) {
    const int frames = changes.before(p.get());
    out.assign(2 * static_cast<size_t>(frames), 0);
    spuMix(p.get(), out.data(), frames);
    crc = crc32(crc, out.data(), out.size() * sizeof out[0]);
    for (const SpuCore& core : p->cores) crc = crc32(crc, &core.endMask, sizeof core.endMask);
  }
  return crc;
}

TEST(SpuMix, SeededScenesMixToTheirHeldCrcs) {
  // Values taken from the plain per-frame mix; the faster mix must give the same bytes. The scenes'
  // random volumes sum past full scale, so these bytes are the limiter's too.
  const struct {
    uint64_t seed;
    int calls;
    uint32_t crc;
  } cases[] = {{1, 180, 0x7AB4934Eu}, {2, 60, 0x0A89B6B8u}, {3, 60, 0x60908E5Cu}};
  for (const auto& c : cases) EXPECT_EQ(sceneCrc(c.seed, c.calls), c.crc) << "seed " << c.seed;
}

// Every field of a voice that the mix advances.
void expectSameVoice(const SpuVoice& a, const SpuVoice& b, const char* where) {
  EXPECT_EQ(a.on, b.on) << where;
  EXPECT_EQ(a.envelope.phase, b.envelope.phase) << where;
  EXPECT_EQ(a.envelope.level, b.envelope.level) << where;
  EXPECT_EQ(a.envelope.counter, b.envelope.counter) << where;
  EXPECT_EQ(a.blockAddress, b.blockAddress) << where;
  EXPECT_EQ(a.loopAddress, b.loopAddress) << where;
  EXPECT_EQ(a.blockFlags, b.blockFlags) << where;
  EXPECT_EQ(a.blockIndex, b.blockIndex) << where;
  EXPECT_EQ(a.exhausted, b.exhausted) << where;
  EXPECT_EQ(a.history.h1, b.history.h1) << where;
  EXPECT_EQ(a.history.h2, b.history.h2) << where;
  EXPECT_EQ(std::memcmp(a.decoded, b.decoded, sizeof a.decoded), 0) << where;
  EXPECT_EQ(a.current, b.current) << where;
  EXPECT_EQ(a.next, b.next) << where;
  EXPECT_EQ(a.fraction, b.fraction) << where;
}

TEST(SpuMix, EveryCallEqualsThePlainPerFrameMixOnSeededScenes) {
  for (uint64_t seed = 10; seed < 16; ++seed) {
    auto fast = std::make_unique<SpuProcessor>();
    auto plain = std::make_unique<SpuProcessor>();
    Changes fastChanges(seed), plainChanges(seed);
    fastChanges.first(fast.get());
    plainChanges.first(plain.get());
    std::vector<int16_t> a, b;
    for (int call = 0; call < 24; ++call) {
      const int frames = fastChanges.before(fast.get());
      ASSERT_EQ(plainChanges.before(plain.get()), frames);
      a.assign(2 * static_cast<size_t>(frames), 0);
      b.assign(2 * static_cast<size_t>(frames), 0);
      spuMix(fast.get(), a.data(), frames);
      plain_mix::mix(plain.get(), b.data(), frames);
      ASSERT_EQ(a, b) << "seed " << seed << " call " << call;
      for (int c = 0; c < kSpuCores; ++c) {
        ASSERT_EQ(fast->cores[c].endMask, plain->cores[c].endMask) << "seed " << seed << " call " << call;
        for (int v = 0; v < kSpuVoices; ++v)
          expectSameVoice(fast->cores[c].voices[v], plain->cores[c].voices[v], "voice state");
      }
      if (HasFailure()) FAIL() << "seed " << seed << " call " << call;
    }
  }
}

// A voice on each kind of envelope, played to its end: the fast run of the envelope stops on
// the frame the plain one turns the voice off, in long and short calls.
TEST(SpuMix, VoicesEndOnTheFrameThePlainMixEndsThem) {
  const struct {
    uint16_t adsr1, adsr2, pitch;
    int keyOffAfter;  // calls
  } cases[] = {
      {0x000F, 0x001F, 0x1000, 1},  // fast attack, fast linear release
      {0x8F4A, 0x8A7F, 0x0800, 3},  // exponential attack, slow sustain, exponential release
      {0x0000, 0x0000, 0x3FFF, 0},  // key-off at once: release from level 0
      {0x7F00, 0x4FC0, 0x2000, 2},  // slowest attack, falling sustain
      {0x0A35, 0xC040, 0x0001, 1},  // a pitch that barely moves
      {0x0F0F, 0x0021, 0x0000, 2},  // a pitch of 0
  };
  for (const auto& c : cases) {
    for (int frames : {kSpuFramesPerBlank, 7}) {
      auto fast = std::make_unique<SpuProcessor>();
      auto plain = std::make_unique<SpuProcessor>();
      for (SpuProcessor* p : {fast.get(), plain.get()}) {
        Random r(77);
        spuPowerOn(p);
        const std::vector<uint32_t> starts = writeSamples(p, r);
        spuSetParameter(p, 0x0980, 0x3FFF);
        spuSetParameter(p, 0x0A80, 0x3FFF);
        spuSetAddress(p, 0x2040, starts[1]);
        spuSetParameter(p, voiceEntry(SPU_PITCH, 0, 0), c.pitch);
        spuSetParameter(p, voiceEntry(SPU_ADSR1, 0, 0), c.adsr1);
        spuSetParameter(p, voiceEntry(SPU_ADSR2, 0, 0), c.adsr2);
        spuSetParameter(p, voiceEntry(SPU_VOLUME_LEFT, 0, 0), 0x3FFF);
        spuSetParameter(p, voiceEntry(SPU_VOLUME_RIGHT, 0, 0), 0x7FFF);
        spuSetSwitch(p, 0x1500, 1);
      }
      std::vector<int16_t> a(2 * static_cast<size_t>(frames)), b(a.size());
      for (int call = 0; call < 400 && (fast->cores[0].voices[0].on || plain->cores[0].voices[0].on); ++call) {
        if (call == c.keyOffAfter) {
          spuSetSwitch(fast.get(), 0x1600, 1);
          spuSetSwitch(plain.get(), 0x1600, 1);
        }
        spuMix(fast.get(), a.data(), frames);
        plain_mix::mix(plain.get(), b.data(), frames);
        ASSERT_EQ(a, b) << "adsr " << c.adsr1 << "/" << c.adsr2 << " call " << call;
        expectSameVoice(fast->cores[0].voices[0], plain->cores[0].voices[0], "voice 0");
      }
    }
  }
}

// The envelope run against one step at a time: seeded registers (every phase, linear and
// exponential, fast and slow rates), key-offs at random samples, runs of random lengths.
TEST(SpuEnvelopeRun, EqualsStepByStepOnSeededRegisters) {
  Random r(5);
  std::vector<int32_t> levels(2000);
  for (int trial = 0; trial < 3000; ++trial) {
    const uint16_t adsr1 = r.chance(50) ? static_cast<uint16_t>(r.next()) : envelope1(r);
    const uint16_t adsr2 = r.chance(50) ? static_cast<uint16_t>(r.next()) : envelope2(r);
    SpuEnvelope run, step;
    spuEnvelopeKeyOn(run);
    spuEnvelopeKeyOn(step);
    for (int piece = 0; piece < 6; ++piece) {
      if (r.chance(25)) {
        spuEnvelopeKeyOff(run);
        spuEnvelopeKeyOff(step);
      }
      const int count = 1 + static_cast<int>(r.below(2000));
      const int stepped = spuEnvelopeRun(run, adsr1, adsr2, levels.data(), count);
      int expected = 0;
      bool same = true;
      while (expected < count) {
        const int32_t level = spuEnvelopeStep(step, adsr1, adsr2);
        same = same && levels[static_cast<size_t>(expected)] == level;
        ++expected;
        if (step.phase == SpuEnvelopePhase::Off) break;
      }
      ASSERT_TRUE(same) << "adsr " << adsr1 << "/" << adsr2 << " trial " << trial;
      ASSERT_EQ(stepped, expected) << "adsr " << adsr1 << "/" << adsr2 << " trial " << trial;
      ASSERT_EQ(run.phase, step.phase) << trial;
      ASSERT_EQ(run.level, step.level) << trial;
      ASSERT_EQ(run.counter, step.counter) << trial;
      if (step.phase == SpuEnvelopePhase::Off) break;
    }
  }
}

}  // namespace
