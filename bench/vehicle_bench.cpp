// Eight of the bike's raycast vehicles (the kit rig) on a fixed plane, each
// started at 20 m/s with the accelerator down and the bars swept, 5 m apart.
// BM_StepWithVehicles times one 1/60 s world step with their actions;
// BM_StepWithoutVehicles the same chassis bodies, roll and pitch held, resting
// on the plane with no vehicle actions; BM_WheelRays the vehicles' body reads
// and wheel rays alone (`updateBodiesInfo`, 16 segment casts). The program
// then prints the step-time ratio and the rays' share of the vehicle step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "rigs/physics/world_fixture.h"
#include "rigs/physics/kit_rig.h"

namespace {

constexpr int kVehicles = 8;

class Fleet {
 public:
  explicit Fleet(bool driving) : box(phys_test::makeCentredBox(0.3f, 0.3f, 0.3f)) {
    Phys::RigidBody* plane = phys_test::newPlaneBody(Phys::Vector3(0.0f, -1.0f, 0.0f), 0.0f);
    plane->m_friction = 0.5f;
    game.toolkit.addRigidBody(plane, Phys::Vector3(), Phys::Quaternion());
    for (int i = 0; i < kVehicles; ++i) {
      rigs.push_back(std::make_unique<vehicle_test::KitRig>(
          game.toolkit, box.get(), Phys::Vector3(5.0f * static_cast<float>(i), -0.561f, 0.0f)));
      if (!driving) rigs.back()->action.reset();  // the body stays, the vehicle no longer steps
    }
    for (; frame <= 30; ++frame) step();
    for (auto& rig : rigs) {
      if (driving) rig->chassis->m_linearVelocity = Phys::Vector3(0.0f, 0.0f, 20.0f);
      rig->input().m_acceleratorPedalInput = driving ? 1.0f : 0.0f;
      rig->engine().setEngineBoost(driving ? 1.0f : 0.0f);
    }
  }

  void step() {
    for (int i = 0; i < kVehicles; ++i) {
      rigs[static_cast<size_t>(i)]->input().m_steeringWheelInput =
          0.3f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(i));
      rigs[static_cast<size_t>(i)]->engine().setVelocity(
          rigs[static_cast<size_t>(i)]->chassis->m_linearVelocity.length());
    }
    game.world().stepTo(static_cast<float>(frame) / 60.0f, 1);
  }

  std::unique_ptr<Phys::Geometry> box;  // outlives the world's bodies
  phys_test::GameWorld game;
  std::vector<std::unique_ptr<vehicle_test::KitRig>> rigs;
  int frame = 1;
};


void BM_StepWithVehicles(benchmark::State& state) {
  Fleet fleet(true);
  for (auto _ : state) {
    fleet.step();
    ++fleet.frame;
  }
  benchmark::DoNotOptimize(fleet.rigs[0]->chassis->m_position);
}
BENCHMARK(BM_StepWithVehicles)->Unit(benchmark::kMicrosecond);

void BM_StepWithoutVehicles(benchmark::State& state) {
  Fleet fleet(false);
  for (auto _ : state) {
    fleet.step();
    ++fleet.frame;
  }
  benchmark::DoNotOptimize(fleet.rigs[0]->chassis->m_position);
}
BENCHMARK(BM_StepWithoutVehicles)->Unit(benchmark::kMicrosecond);

void BM_WheelRays(benchmark::State& state) {
  Fleet fleet(true);
  for (auto _ : state) {
    for (auto& rig : fleet.rigs) rig->vehicle->updateBodiesInfo();
  }
  benchmark::DoNotOptimize(fleet.rigs[0]->vehicle->m_wheels->m_wheelsInfo[0].m_contactPointWS);
}
BENCHMARK(BM_WheelRays)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double withVehicles = reporter.time("BM_StepWithVehicles");
  const double withoutVehicles = reporter.time("BM_StepWithoutVehicles");
  const double wheelRays = reporter.time("BM_WheelRays");
  if (withVehicles > 0.0 && withoutVehicles > 0.0 && wheelRays > 0.0) {
    std::printf("step with vehicles / without: %.2f; wheel rays' share of the step with vehicles: %.0f%%\n",
                withVehicles / withoutVehicles, 100.0 * wheelRays / withVehicles);
  }
  benchmark::Shutdown();
  return 0;
}
