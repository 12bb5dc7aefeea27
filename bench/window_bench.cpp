// What the window costs the game per picture, on the display the environment
// names (run it under xvfb-run for the virtual X display): a race picture
// stays on show for three blanks, and at every blank the window reads its
// events; the picture goes to the window at every blank (what the window did
// before) or only when it is new (PresentGate, what it does now). A present
// scales the picture into the window's own surface and hands that to the
// window system (no GL). The time is the process's CPU time, SDL's own
// threads included (the X server's copy is its own process). Without a
// display the benchmarks say so and skip.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/host/present_gate.h"
#include "platform/host/sdl_backend.h"

namespace {

constexpr int kWidth = 640, kHeight = 448;
constexpr int kBlanksPerPicture = 3;

// A picture with detail in it, so that nothing along the way can skip plain runs.
std::vector<uint8_t> makePicture(uint32_t seed) {
  std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
  for (size_t i = 0; i < rgba.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    rgba[i] = static_cast<uint8_t>(seed >> 24);
  }
  return rgba;
}

SdlBackend* window(benchmark::State& state) {
  static SdlBackend backend;
  static bool tried = false, open = false;
  static char reason[512];
  if (!tried) {
    tried = true;
    open = backend.open(reason, sizeof reason);
  }
  if (!open) state.SkipWithError(reason);
  return open ? &backend : nullptr;
}

// One iteration is one picture: kBlanksPerPicture blanks, a new picture at the first.
void runPictures(benchmark::State& state, bool gated) {
  SdlBackend* backend = window(state);
  if (backend == nullptr) return;
  const std::vector<uint8_t> pictures[2] = {makePicture(1), makePicture(2)};
  PresentGate gate;
  uint64_t number = 0;
  int64_t presents = 0;
  for (auto _ : state) {
    ++number;
    HostPicture picture{pictures[number & 1].data(), kWidth, kHeight};
    for (int blank = 0; blank < kBlanksPerPicture; ++blank) {
      backend->pumpEvents();
      if (gated && !gate.due(number)) continue;
      backend->present(picture);
      ++presents;
    }
  }
  state.counters["presents_per_picture"] =
      benchmark::Counter(static_cast<double>(presents) / static_cast<double>(state.iterations()));
}

void BM_WindowEveryBlank(benchmark::State& state) { runPictures(state, false); }
void BM_WindowNewPicturesOnly(benchmark::State& state) { runPictures(state, true); }

// One present on its own: the scaling into the window's surface and its update.
void BM_Present(benchmark::State& state) {
  SdlBackend* backend = window(state);
  if (backend == nullptr) return;
  const std::vector<uint8_t> rgba = makePicture(3);
  const HostPicture picture{rgba.data(), kWidth, kHeight};
  for (auto _ : state) backend->present(picture);
}

// Reading the window's events with none waiting.
void BM_PumpEvents(benchmark::State& state) {
  SdlBackend* backend = window(state);
  if (backend == nullptr) return;
  for (auto _ : state) backend->pumpEvents();
}

BENCHMARK(BM_WindowEveryBlank)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_WindowNewPicturesOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_PumpEvents)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
