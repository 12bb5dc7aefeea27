// Eight computer riders at full throttle abreast on a flat world of 4 x 4
// tiles, built and stepped as the race does (the tests' bike rig, without its
// checks): each half-step hands every bike its packet, dispatches them and
// runs CModel::update to the race clock. One iteration is a batch of 60
// half-steps (a second of race time); between batches that have carried the
// riders near the far edge they are put back at the start.
//
// Prints half-steps per second / 60 (how many times faster than real time the
// eight bikes ride) and the microseconds per bike per half-step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/records/race_state.h"
#include "game/world/qm_heightfield.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/phys_vehicle.h"
#include "physics/vehicle/raycast_vehicle.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/world/world_builder.h"

namespace {

constexpr int kBikes = 8;
constexpr int kBatch = 60;
constexpr float kHalfStep = 0.01667f;

class Grid {
 public:
  Grid() {
    WorldBuilder builder(4, 64, 20.0f);
    builder.flat(500.0);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!builder.build(bytes, &error)) std::fprintf(stderr, "bike_bench: world: %s\n", error.c_str());
    image = heapAlloc(x_HeapState(), 0, static_cast<int>(bytes.size()), 6);
    std::memcpy(image, bytes.data(), bytes.size());
    side = static_cast<float>(builder.worldWidth());

    std::vector<uint8_t> master;
    if (!commonMasterBytes(master, &error)) std::fprintf(stderr, "bike_bench: common master: %s\n", error.c_str());
    std::vector<uint32_t> masterImage((master.size() + 3) / 4);
    std::memcpy(masterImage.data(), master.data(), master.size());
    CFileManager fm;
    for (uint32_t index : {kCommonBikeChassis, kCommonBikeWheel, kCommonBikeCrashBody}) {
      const int32_t length = fm.getSubFileLength(masterImage.data(), index);
      meshes.emplace_back((static_cast<size_t>(length) + 3) / 4);
      std::memcpy(meshes.back().data(), fm.loadSubFile(masterImage.data(), index), static_cast<size_t>(length));
      collide.add(new CPhysCollide(reinterpret_cast<unsigned int*>(meshes.back().data()), length));
    }
    auto* d = new CObjectDescription();
    d->collisionIdList = {0, 1, 2};
    description.add(d);
    physCollideResource = &collide;
    descriptionResource = &description;

    gameOptions.trackType = TRACKTYPE_OUTDOOR;
    gameOptions.duration = 3;
    CQmGame::performance = PERFORMANCE_SLOW;
    CQmGame::numOfTotalRacers = kBikes;
    CQmGame::numOfHumanRacers = 0;
    CQmGame::clearRaceLatches();
    globalTime = 0.0f;

    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    const WorldTerrain terrain = loadWorldTerrain(image, bytes.size(), world);
    if (terrain.fault != nullptr) std::fprintf(stderr, "bike_bench: terrain: %s\n", terrain.fault);
    field = addTerrainBody(model, &terrainBody);
    Phys::Toolkit& toolkit = *model->physToolkit;
    CIntersection::getIntersectionPtr()->m_raycaster.addBodiesFromSubspace(toolkit.m_defaultSubspace, true);
    for (int i = 0; i < kBikes; ++i) {
      auto* bike = new PhysBike(0, -1, toolkit.m_defaultRigidCollection, 1, static_cast<unsigned>(i));
      bike->setCurLap(0);
      auto* action = new Phys::PhysVehicleAction(bike->vehicle);
      toolkit.m_defaultRigidCollection->addAction(action, 0);
      toolkit.m_defaultCleanup->remember(action);
      ids.push_back(model->addObject(bike));
      bike->bikeStats.bikeId = ids.back();
      CQmGame::bike[i] = bike;
      raceHooks.bike[i] = bike;
      bikes.push_back(bike);
    }
    restart();
    for (int k = 0; k < 30; ++k) halfStep();  // settle on the grid
    for (PhysBike* b : bikes) b->startRace = 1;
  }

  ~Grid() {
    for (PhysBike*& b : CQmGame::bike) b = nullptr;
    for (CDynamicObject*& b : raceHooks.bike) b = nullptr;
    delete model;
    delete field;
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
    delete CIntersection::intersectionPtr;
    CSplineManager::cleanUp();
    for (CPhysCollide* c : collide.data) delete c;
    for (CObjectDescription* d : description.data) delete d;
    physCollideResource = nullptr;
    descriptionResource = nullptr;
    x_free(image);
  }

  // Abreast near the low-z edge, heading +z.
  void restart() {
    for (int i = 0; i < kBikes; ++i)
      bikes[static_cast<size_t>(i)]->setStartPos(qmVector3d(1000.0f + 400.0f * static_cast<float>(i), 0.0f, 1000.0f),
                                                 qmVector3d(0.0f, 0.0f, 1.0f));
  }

  void halfStep() {
    std::vector<CPacket> packets;
    uint8_t parms[10] = {};
    parms[4] = 100;  // throttle 100 %
    for (int32_t id : ids) packets.emplace_back(id, CPacket::PKT_ACTION, 1 << BIKEACTION_ACCEL, parms);
    model->processPackets(packets, 0.0f);
    model->update(globalTime);
    globalTime += kHalfStep;
  }

  bool nearFarEdge() const { return bikes[0]->position.z > side - 6000.0f; }

  void* image = nullptr;
  float side = 0.0f;
  std::vector<std::vector<uint32_t>> meshes;
  CResourceStorage<CPhysCollide> collide;
  CResourceStorage<CObjectDescription> description;
  CModel* model = nullptr;
  CWorldModel* world = nullptr;
  CQMHeightfield* field = nullptr;
  Phys::RigidBody* terrainBody = nullptr;
  std::vector<PhysBike*> bikes;
  std::vector<int32_t> ids;
};

void BM_EightRidersBatchOf60(benchmark::State& state) {
  Grid grid;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) grid.halfStep();
    if (grid.nearFarEdge()) {
      state.PauseTiming();
      grid.restart();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(grid.bikes[0]->position);
  float slowest = 1e9f;
  for (PhysBike* b : grid.bikes) slowest = std::fmin(slowest, b->linearVelocityMag);
  state.counters["slowest_mps"] = slowest;
}
BENCHMARK(BM_EightRidersBatchOf60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double batchNs = reporter.time("BM_EightRidersBatchOf60");  // per batch, in the benchmark's unit
  if (batchNs > 0.0) {
    const double secondsPerBatch = batchNs / 1e3;  // ms
    const double halfStepsPerSecond = kBatch / secondsPerBatch;
    std::printf("eight riders: %.1f x real time (half-steps per second / 60); %.2f us per bike per half-step\n",
                halfStepsPerSecond / 60.0, secondsPerBatch * 1e6 / (kBatch * kBikes));
  }
  benchmark::Shutdown();
  return 0;
}
