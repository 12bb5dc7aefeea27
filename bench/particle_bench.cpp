// One particle system update (both passes, the culls and, at performance
// level 0, the farthest-first sort) over 2,900 live quads in two player views
// (1,450 emissions, two copies each: the pool's 29 quad blocks full), each
// view's camera at the origin, one looking along +z, the other along -z, the
// quads spread in front of both within the far distance. The quads live long
// enough never to die during the run, and no emission happens while timed.
//
// Prints the nanoseconds per particle at levels 0 and 3 and their ratio (the
// cost of the sort).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ratio_reporter.h"
#include "engine/start/engine_init.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/particles/particle_system.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"

namespace {

constexpr int kEmissions = 1450;

struct Scene {
  Scene() {
    options.gameOptions = 0x10000;
    CQmGame::gameOptions = &options;
    model = CModel::getModelPtr();
    auto* ahead = new CCamera();
    auto* behind = new CCamera();
    behind->forwardVec = qmVector3d(0, 0, -1);
    behind->rightVec = qmVector3d(1, 0, 0);
    system = CParticleSystem::getInstance();
    system->views = 2;
    system->cameraId[0] = model->addObject(ahead);
    system->cameraId[1] = model->addObject(behind);
    CQuadParticle q;
    q.flags = 0x08 | 0x10 | 0x02;  // facing, depth-tested, moving
    q.duration = 0xFFFFFFF0u;
    q.size = qmVector3d(20, 0, 20);
    q.color = CColorRGBA(128, 100, 80, 128);
    for (int i = 0; i < kEmissions; ++i) {
      // A pseudo-random spread, the same every run: x within the cone, z from 200 to 5000.
      const float z = 200.0f + static_cast<float>((i * 7919) % 4800);
      const float x = (static_cast<float>((i * 104729) % 1000) / 1000.0f - 0.5f) * z;
      q.pos = qmVector3d(x, 0, z);
      q.vel = qmVector3d(0, 0, 0);
      system->emitParticle(&q);
      // The second copy belongs to the camera looking the other way: mirror it.
      std::vector<CParticle*> used = system->usedParticles();
      used.back()->pos.z = -z;
    }
  }
  ~Scene() {
    delete system;
    delete model;
    delete CTimer::timerPtr;
    CQmGame::gameOptions = nullptr;
  }
  CGameOptions options;
  CModel* model = nullptr;
  CParticleSystem* system = nullptr;
};

Scene* scene = nullptr;

void BM_ParticleUpdate(benchmark::State& state) {
  CQmGame::performance = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    scene->system->update(0.0f);
    benchmark::DoNotOptimize(scene->system->sortPList[0].data());
  }
  const auto particles = static_cast<double>(scene->system->usedParticles().size());
  state.counters["particles"] = particles;
  state.counters["drawn"] =
      static_cast<double>(scene->system->sortPList[0].size() + scene->system->sortPList[1].size());
  state.counters["ns_per_particle"] = benchmark::Counter(
      particles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ovEngineInit(0, nullptr);
  scene = new Scene();
  std::printf("live particles: %zu\n", scene->system->usedParticles().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double particles = static_cast<double>(scene->system->usedParticles().size());
  const double t0 = reporter.time("BM_ParticleUpdate/0"), t3 = reporter.time("BM_ParticleUpdate/3");
  if (t0 > 0 && t3 > 0) {
    std::printf("ns per particle, level 0 (sorted): %.1f\n", t0 * 1000.0 / particles);
    std::printf("ns per particle, level 3 (unsorted): %.1f\n", t3 * 1000.0 / particles);
  }
  reporter.printRatio("level 0 / level 3", "BM_ParticleUpdate/0", "BM_ParticleUpdate/3");
  delete scene;
  benchmark::Shutdown();
  return 0;
}
