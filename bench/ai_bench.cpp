// The computer riders' cost against the physics they drive: eight riders 10 s
// into a level-2 race on the generated indoor stadium (i04), on the AI race
// rig (rigs/game/ai_race_rig.h), every rider deciding every
// picture (stride 1). The race runs on picture by picture; one benchmark
// times only the AI step of each picture (processAI for all eight), the other
// only the picture's two model half-steps (the physics step and every model
// object's update).
//
// Prints the microseconds of AI per rider per picture and its ratio to the
// picture's physics step divided by eight (a rider's share of it), by real
// and by CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "game/model/random.h"
#include "rigs/game/ai_race_rig.h"

namespace {

constexpr int kRiders = ai_test::AiRaceRig::kRacers;
constexpr int kLeadIn = 10 * 30;  // pictures before timing

std::unique_ptr<ai_test::AiRaceRig> raceTenSecondsIn() {
  ResetRandom();
  auto race = std::make_unique<ai_test::AiRaceRig>("i04", 2);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  for (int k = 0; k < kLeadIn; ++k) race->picture();
  return race;
}

void BM_AIStepAllEight(benchmark::State& state) {
  std::unique_ptr<ai_test::AiRaceRig> race = raceTenSecondsIn();
  for (auto _ : state) {
    race->decide();
    state.PauseTiming();
    race->stepModel();
    race->advance();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AIStepAllEight)->Unit(benchmark::kMicrosecond);

void BM_ModelTwoHalfSteps(benchmark::State& state) {
  std::unique_ptr<ai_test::AiRaceRig> race = raceTenSecondsIn();
  for (auto _ : state) {
    state.PauseTiming();
    race->decide();
    state.ResumeTiming();
    race->stepModel();
    state.PauseTiming();
    race->advance();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ModelTwoHalfSteps)->Unit(benchmark::kMicrosecond);

void printFigures(const char* what, double ai, double model) {
  if (ai > 0.0) std::printf("AI (%s): %.2f us per rider per picture\n", what, ai / kRiders);
  if (ai > 0.0 && model > 0.0)
    std::printf("AI per rider / (physics step / 8) (%s): %.3f (physics step %.1f us a picture)\n", what,
                ai / model, model);
}

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  // The race's console lines would drown the figures.
  x_DeviceTable()->FnPrint = [](const char*) {};
  benchmark::Initialize(&argc, argv);
  // On a shared machine the real time of a step this short is mostly other work: CPU time too.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printFigures("real time", reporter.time("BM_AIStepAllEight"), reporter.time("BM_ModelTwoHalfSteps"));
  printFigures("CPU time", reporter.cpuTime("BM_AIStepAllEight"), reporter.cpuTime("BM_ModelTwoHalfSteps"));
  benchmark::Shutdown();
  return 0;
}
