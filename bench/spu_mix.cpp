// The sound processor's mix: one second (60 vertical blanks of 800 frames)
// with all 48 voices on looped samples at mixed pitches. "x_realtime" is the
// seconds of sound mixed per second of host time: a Release build must reach 20.
// Then the same with every voice on its own unique blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/spu/spu.h"

namespace {

void setUp(SpuProcessor* p) {
  spuPowerOn(p);
  // 64 looped blocks of a ramp with a different filter and shift in each, so every voice decodes.
  std::vector<uint8_t> blocks(64 * kSpuBlockBytes);
  for (size_t b = 0; b < 64; ++b) {
    uint8_t* block = &blocks[b * kSpuBlockBytes];
    block[0] = static_cast<uint8_t>(((b % 5) << 4) | (4 + b % 8));
    for (int i = 2; i < kSpuBlockBytes; ++i) block[i] = static_cast<uint8_t>(b * 37 + static_cast<size_t>(i) * 11);
  }
  blocks[1] = kSpuBlockLoopStart;
  blocks[blocks.size() - kSpuBlockBytes + 1] = kSpuBlockEnd | kSpuBlockRepeat;
  spuWriteMemory(p, 0x20000, blocks.data(), static_cast<uint32_t>(blocks.size()));
  for (int c = 0; c < kSpuCores; ++c) {
    spuSetParameter(p, 0x0980 | c, 0x3FFF);
    spuSetParameter(p, 0x0A80 | c, 0x3FFF);
    for (int v = 0; v < kSpuVoices; ++v) {
      const uint32_t low = static_cast<uint32_t>((v << 1) | c);
      spuSetAddress(p, 0x2040 | low, 0x20000);
      spuSetParameter(p, 0x0200 | low, static_cast<uint32_t>(0x400 + v * 0x180 + c * 0x55));  // mixed pitches
      spuSetParameter(p, 0x0300 | low, 0x000F);
      spuSetParameter(p, 0x0400 | low, 0x0010);
      spuSetParameter(p, 0x0000 | low, 0x0800);
      spuSetParameter(p, 0x0100 | low, c ? 0x7FFF - 0x0800 : 0x0800);
    }
    spuSetSwitch(p, 0x1500 | c, kSpuAllVoices);
  }
}

void BM_MixOneSecondAllVoices(benchmark::State& state) {
  auto spu = std::make_unique<SpuProcessor>();
  setUp(spu.get());
  std::vector<int16_t> out(2 * kSpuFramesPerBlank);
  for (auto _ : state) {
    for (int blank = 0; blank < 60; ++blank) spuMix(spu.get(), out.data(), kSpuFramesPerBlank);
    benchmark::DoNotOptimize(out.data());
  }
  // Each iteration is one second of sound.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneSecondAllVoices)->Unit(benchmark::kMillisecond);

// The same voices, each on its own sample of a second's unique blocks (no block's bytes repeat,
// so no voice meets a block another has decoded): the mix without the decoded-block reuse.
void setUpDistinct(SpuProcessor* p) {
  setUp(p);
  constexpr uint32_t kBlocksPerVoice = 1800;  // 50,400 samples: a second at pitch 0x1000
  std::vector<uint8_t> blocks(kBlocksPerVoice * kSpuBlockBytes);
  uint32_t seed = 12345;
  for (int voice = 0; voice < 2 * kSpuVoices; ++voice) {
    for (size_t b = 0; b < kBlocksPerVoice; ++b) {
      uint8_t* block = &blocks[b * kSpuBlockBytes];
      block[0] = static_cast<uint8_t>(((b % 5) << 4) | (4 + b % 8));
      block[1] = 0;
      for (int i = 2; i < kSpuBlockBytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        block[i] = static_cast<uint8_t>(seed >> 24);
      }
    }
    blocks[1] = kSpuBlockLoopStart;
    blocks[blocks.size() - kSpuBlockBytes + 1] = kSpuBlockEnd | kSpuBlockRepeat;
    const uint32_t address = 0x1000 + static_cast<uint32_t>(voice) * static_cast<uint32_t>(blocks.size());
    spuWriteMemory(p, address, blocks.data(), static_cast<uint32_t>(blocks.size()));
    const int c = voice & 1;
    const int v = voice >> 1;
    spuSetAddress(p, 0x2040 | static_cast<uint32_t>((v << 1) | c), address);
  }
  for (int c = 0; c < kSpuCores; ++c) spuSetSwitch(p, 0x1500 | c, kSpuAllVoices);
}

void BM_MixOneSecondDistinctSamples(benchmark::State& state) {
  auto spu = std::make_unique<SpuProcessor>();
  setUpDistinct(spu.get());
  std::vector<int16_t> out(2 * kSpuFramesPerBlank);
  for (auto _ : state) {
    for (int blank = 0; blank < 60; ++blank) spuMix(spu.get(), out.data(), kSpuFramesPerBlank);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneSecondDistinctSamples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
