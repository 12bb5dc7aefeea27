// Eight computer riders at full throttle abreast on a flat world of 4 x 4
// tiles, built and stepped as the race does (the tests' bike rig, without its
// checks): each half-step hands every bike its packet, dispatches them and
// runs CModel::update to the race clock. One iteration is a batch of 60
// half-steps (a second of race time); between batches that have carried the
// riders near the far edge they are put back at the start.
//
// The loop case: the same eight computer riders lapping the loop-and-ramp
// world (tools/qmbuild/world/loop_world.h) from a grid across the start
// straight, steered by a simple chase of a point 2000 ahead on the oval's line
// (turns, power slides where the heading is far off, the take-off face once a
// lap), with the dirt effects on (performance level 0, particles option): the
// particle list is emptied between batches, as the renderer would age it.
//
// Prints half-steps per second / 60 (how many times faster than real time the
// eight bikes ride), the microseconds per bike per half-step of each case and
// the loop's ratio to the straight line.
//
// The crash case: the straight line's eight with their riders' crash bodies
// on (seated riders placed on their bikes as the rider view would), one bike
// after another thrown off every 30 half-steps (an object crash, which a
// computer rider always takes), each through its 180 updates of crash body,
// the reset and recovery; in steady state three to five bikes are crashing.
// Printed as microseconds per bike per half-step and as a ratio to riding.
//
// The IK solve: one limb of a synthetic 27-bone rider skeleton pulled onto a
// target within reach, the target alternating between two points so that
// every solve has work to do; printed as microseconds per solve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/anim/anim_pose.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/base/quaternion.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_ik.h"
#include "game/bike/rider_model.h"
#include "game/model/file_manager.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/particles/particle_system.h"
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
#include "tools/qmbuild/world/loop_world.h"
#include "tools/qmbuild/world/world_builder.h"

namespace {

constexpr int kBikes = 8;
constexpr int kBatch = 60;
constexpr float kHalfStep = 0.01667f;

WorldBuilder straightWorld() {
  WorldBuilder builder(4, 64, 20.0f);
  builder.flat(500.0);
  return builder;
}

class Grid {
 public:
  explicit Grid(const WorldBuilder& builder = straightWorld(), bool loop = false, bool withRiders = false)
      : loop_(loop) {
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
    for (uint32_t index : {kCommonBikeChassis, kCommonBikeWheel, kCommonBikeCrashBody, kCommonRiderBody}) {
      const int32_t length = fm.getSubFileLength(masterImage.data(), index);
      meshes.emplace_back((static_cast<size_t>(length) + 3) / 4);
      std::memcpy(meshes.back().data(), fm.loadSubFile(masterImage.data(), index), static_cast<size_t>(length));
      collide.add(new CPhysCollide(reinterpret_cast<unsigned int*>(meshes.back().data()), length));
    }
    auto* d = new CObjectDescription();
    d->collisionIdList = {0, 1, 2};
    description.add(d);
    auto* riderBox = new CObjectDescription();
    riderBox->collisionIdList = {3};
    const int32_t riderDescription = description.add(riderBox);
    physCollideResource = &collide;
    descriptionResource = &description;

    gameOptions.trackType = TRACKTYPE_OUTDOOR;
    gameOptions.duration = 3;
    gameOptions.gameOptions = loop ? 0x10000 : 0;
    CQmGame::gameOptions = &gameOptions;
    CQmGame::performance = loop ? PERFORMANCE_VERY_FAST : PERFORMANCE_SLOW;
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
    if (withRiders) {
      for (int i = 0; i < kBikes; ++i) {
        auto* rider = new CRiderModel(ids[static_cast<size_t>(i)], riderDescription);
        model->addObject(rider);
        bikes[static_cast<size_t>(i)]->rider = rider;
        riders.push_back(rider);
      }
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
    delete CParticleSystem::instance;
    CSplineManager::cleanUp();
    for (CPhysCollide* c : collide.data) delete c;
    for (CObjectDescription* d : description.data) delete d;
    physCollideResource = nullptr;
    descriptionResource = nullptr;
    x_free(image);
  }

  // Abreast near the low-z edge, heading +z; on the loop, across its start straight.
  void restart() {
    if (loop_) {
      for (int i = 0; i < kBikes; ++i) placeOnLoop(i, 500.0);
      return;
    }
    for (int i = 0; i < kBikes; ++i)
      bikes[static_cast<size_t>(i)]->setStartPos(qmVector3d(1000.0f + 400.0f * static_cast<float>(i), 0.0f, 1000.0f),
                                                 qmVector3d(0.0f, 0.0f, 1.0f));
  }

  double laneOf(int i) const { return -525.0 + 150.0 * i; }
  void placeOnLoop(int i, double s) {
    bikes[static_cast<size_t>(i)]->setStartPos(loop_world::pointAt(s, laneOf(i)), loop_world::headingAt(s));
  }

  // The chase: accelerate, and turn (or slide, when far off) towards the
  // rider's lane 2000 ahead; a rider that has left the track is put back on it.
  uint32_t steer(int i, uint8_t* parms) {
    PhysBike* b = bikes[static_cast<size_t>(i)];
    double s, offset;
    loop_world::line().project(b->position.x, b->position.z, s, offset);
    if (std::fabs(offset) > 2500.0) {
      placeOnLoop(i, s);
      return 1u << BIKEACTION_ACCEL;
    }
    const qmVector3d target = loop_world::pointAt(s + 2000.0, laneOf(i));
    const float dx = target.x - b->position.x, dz = target.z - b->position.z;
    const float ahead = b->forwardDir.x * dx + b->forwardDir.z * dz;
    const float toLeft = -b->forwardDir.z * dx + b->forwardDir.x * dz;
    const float error = std::fabs(std::atan2(toLeft, ahead)) * 57.29578f;
    uint32_t action = 1u << BIKEACTION_ACCEL;
    if (error > 2.0f) {
      const bool left = toLeft > 0.0f;
      const bool slide = error > 25.0f && b->linearVelocityMag > 40.0f / 2.16f;
      action |= 1u << (slide ? (left ? BIKEACTION_LEFT_POWERSLIDE_ACCEL : BIKEACTION_RIGHT_POWERSLIDE_ACCEL)
                             : (left ? BIKEACTION_LEFT_TURN : BIKEACTION_RIGHT_TURN));
      parms[left ? 2 : 3] = static_cast<uint8_t>(std::fmin(60.0f + error * 8.0f, 255.0f));
    }
    return action;
  }

  void halfStep() {
    // The rider view's part: a seated rider sits on his bike.
    for (size_t i = 0; i < riders.size(); ++i) {
      if (riders[i]->riderState != 0) continue;
      riders[i]->position = bikes[i]->position + bikes[i]->upDir * 90.0f;
      riders[i]->qOrientation = bikes[i]->qOrientation;
    }
    std::vector<CPacket> packets;
    for (int i = 0; i < kBikes; ++i) {
      uint8_t parms[10] = {};
      parms[4] = 100;  // throttle 100 %
      const uint32_t action = loop_ ? steer(i, parms) : 1u << BIKEACTION_ACCEL;
      packets.emplace_back(ids[static_cast<size_t>(i)], CPacket::PKT_ACTION, static_cast<int>(action), parms);
    }
    model->processPackets(packets, 0.0f);
    model->update(globalTime);
    globalTime += kHalfStep;
  }

  bool nearFarEdge() const { return !loop_ && bikes[0]->position.z > side - 6000.0f; }
  void clearParticles() const {
    delete CParticleSystem::instance;  // made on first use by the dirt effects, in no model
  }

  bool loop_ = false;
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
  std::vector<CRiderModel*> riders;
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

void BM_EightRidersLappingTheLoop(benchmark::State& state) {
  Grid grid(loop_world::builder(), true);
  float top = 0.0f;
  int laps = 0;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) grid.halfStep();
    state.PauseTiming();
    grid.clearParticles();
    for (PhysBike* b : grid.bikes) {
      top = std::fmax(top, b->linearVelocityMag);
      if (b->currentCheckPoint == 3) {  // all three strips in order: a lap (the race's lap trigger is not here)
        b->currentCheckPoint = 0;
        ++laps;
      }
    }
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(grid.bikes[0]->position);
  state.counters["fastest_mps"] = top;
  state.counters["laps"] = laps;
}
BENCHMARK(BM_EightRidersLappingTheLoop)->Unit(benchmark::kMillisecond);

void BM_EightCrashingBatchOf60(benchmark::State& state) {
  Grid grid(straightWorld(), false, true);
  int turn = 0, sinceThrow = 0;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) {
      if (++sinceThrow == 30) {
        sinceThrow = 0;
        grid.bikes[static_cast<size_t>(turn)]->startCrash(2);
        turn = (turn + 1) % kBikes;
      }
      grid.halfStep();
    }
    if (grid.nearFarEdge()) {
      state.PauseTiming();
      for (PhysBike* b : grid.bikes)
        if (b->crashState == 0) b->setStartPos(qmVector3d(b->position.x, 0.0f, 1000.0f), qmVector3d(0.0f, 0.0f, 1.0f));
      state.ResumeTiming();
    }
  }
  int crashing = 0;
  for (PhysBike* b : grid.bikes) crashing += b->crashState != 0 ? 1 : 0;
  state.counters["crashing_at_end"] = crashing;
}
BENCHMARK(BM_EightCrashingBatchOf60)->Unit(benchmark::kMillisecond);

// A 27-bone skeleton (hands 8 and 13, feet 20 and 25) with upper and lower
// limbs of 30 and 25 units, posed with small turns at every joint.
class IKSkeleton {
 public:
  IKSkeleton() : bones(27), pose(16 + 16 * 27) {
    const uint32_t parent[27] = {0, 0,  1, 2,  3,  3,  5,  6, 7,  4,  3,  10, 11, 12,
                                 8, 13, 0, 16, 17, 18, 19, 0, 21, 22, 23, 24, 25};
    for (uint32_t b = 0; b < 27; ++b) {
      bones[b].parentID = parent[b];
      bones[b].parentToBone = {3.0f, -4.0f, 2.0f};
    }
    for (uint32_t limb : {8u, 13u, 20u, 25u}) {
      bones[limb - 1].parentToBone = {30.0f, 0.0f, 0.0f};
      bones[limb].parentToBone = {0.0f, -25.0f, 0.0f};
    }
    skeleton.boneCount = 27;
    skeleton.boneArray = bones.data();
    auto* angles = reinterpret_cast<_angle_array*>(pose.data());
    for (uint32_t b = 0; b < 27; ++b) {
      _vector3d axis = {0.3f, 1.0f, 0.2f * static_cast<float>(b % 5)};
      Q_SetupFromAxisAngle(&angles->angles[b], &axis, 0.1f + 0.05f * static_cast<float>(b % 7));
      Q_Normalize(&angles->angles[b]);
    }
    ovAnimGetMatriciesFast(palette, angles, &skeleton, nullptr);
    view.skeleton = &skeleton;
    view.bonePalette = palette;
    view.angleArray = angles;
  }
  std::vector<_bone> bones;
  _skeleton skeleton{};
  std::vector<float> pose;
  _matrix4 palette[27];
  IKRiderPose view;
};

void BM_IKSolve(benchmark::State& state) {
  IKSkeleton s;
  _ikProcess p;
  IK_SetupRightHand(&p, IK_TYPE_LIMB_TO_TARGETPOS);
  _vector3d a;
  ovAnimGetBonePositionFast(&a, s.palette, &s.skeleton, 11);  // the shoulder
  const qmVector3d targets[2] = {qmVector3d(a.x + 20, a.y + 20, a.z + 10), qmVector3d(a.x - 10, a.y + 30, a.z + 25)};
  int n = 0;
  for (auto _ : state) {
    p.target = targets[n];
    n ^= 1;
    IK_ServiceProcess(&s.view, &p);
    benchmark::DoNotOptimize(s.pose.data());
  }
}
BENCHMARK(BM_IKSolve)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_EightRidersBatchOf60", "BM_EightRidersLappingTheLoop"}) {
    const double batchMs = reporter.time(name);  // per batch, in the benchmark's unit
    if (batchMs <= 0.0) continue;
    const double secondsPerBatch = batchMs / 1e3;
    const double halfStepsPerSecond = kBatch / secondsPerBatch;
    std::printf("%s: %.1f x real time (half-steps per second / 60); %.2f us per bike per half-step\n", name,
                halfStepsPerSecond / 60.0, secondsPerBatch * 1e6 / (kBatch * kBikes));
  }
  reporter.printRatio("loop / straight line, per bike per half-step", "BM_EightRidersLappingTheLoop",
                      "BM_EightRidersBatchOf60");
  const double crashMs = reporter.time("BM_EightCrashingBatchOf60");
  if (crashMs > 0.0)
    std::printf("eight riders crashing in turn, riders on: %.2f us per bike per half-step\n",
                crashMs * 1e3 / (kBatch * kBikes));
  reporter.printRatio("crashing / riding", "BM_EightCrashingBatchOf60", "BM_EightRidersBatchOf60");
  const double ikUs = reporter.time("BM_IKSolve");
  if (ikUs > 0.0) std::printf("IK: %.3f us per limb solve\n", ikUs);
  benchmark::Shutdown();
  return 0;
}
