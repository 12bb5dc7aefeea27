// BikeRig: bikes riding on a world rig's ground, built and stepped as the race
// does. The common master's bike meshes (71-73, from qmbuild's own code) go
// into a collision store and a description the stores' pointers name; the
// race's shared ray solver lists the ground; each bike is built as the racer
// construction does (its vehicle action in the default collection, its object
// in the model's table, its statistics' id, its levels) and placed with
// setStartPos. `step` is one half-step in the race frame's order: packets,
// processPackets, CModel::update(globalTime), globalTime += 0.01667.
//
// Riders: addRider builds the racer's crash body (common index 74, the box of
// qmbuild's own code) after its bike, as the racer construction does; `step`
// stands in for the rider view and seats each seated rider where the view
// does (`seat`) before the half-step.
//
// Defaults: a human rider, bike levels acceleration 2, top speed 2, traction
// 1, suspension 2, rider levels 3, an outdoor track, performance level 3 (no
// dirt effects). Teardown deletes the model (the bikes with it), the ramp
// tables the jump help may have made, and nulls every pointer the rig set.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/file_manager.h"
#include "game/model/intersection.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/model/resource_storage.h"
#include "game/particles/particle_system.h"
#include "game/records/bike_controller.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/trigger_target.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_transmission.h"
#include "physics/vehicle/phys_vehicle.h"
#include "physics/vehicle/raycast_vehicle.h"
#include "rigs/game/world_rig.h"
#include "tools/qmbuild/common_master.h"

namespace bike_test {

constexpr float kHalfStep = 0.01667f;
constexpr float kRadPerDeg = 0.017453292f;

// Sub-files 71-73 of the common master qmbuild writes, each in its own
// word-aligned copy; made once per test program, before any rig's heap guard
// (building the master keeps engine-heap state for the whole program).
inline const std::vector<std::vector<uint32_t>>& bikeMeshBlocks() {
  static const std::vector<std::vector<uint32_t>> blocks = [] {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(commonMasterBytes(bytes, &error)) << error;
    std::vector<uint32_t> image((bytes.size() + 3) / 4);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    CFileManager fm;
    std::vector<std::vector<uint32_t>> out;
    for (uint32_t index : {kCommonBikeChassis, kCommonBikeWheel, kCommonBikeCrashBody, kCommonRiderBody}) {
      const int32_t length = fm.getSubFileLength(image.data(), index);
      std::vector<uint32_t> block((static_cast<size_t>(length) + 3) / 4);
      std::memcpy(block.data(), fm.loadSubFile(image.data(), index), static_cast<size_t>(length));
      out.push_back(std::move(block));
    }
    return out;
  }();
  return blocks;
}

// What a test sets before the bikes are built.
struct RacerSetup {
  bool cpu = false;
  int acceleration = 2, topSpeed = 2, traction = 1, suspension = 2;
  int riderLevel = 3;
};

class BikeRig {
 public:
  // A world of the builder's ground; call addBike for each racer, then ride.
  explicit BikeRig(WorldBuilder builder, TrackType track = TRACKTYPE_OUTDOOR)
      : world((bikeMeshBlocks(), std::move(builder))) {
    savedOptions_ = gameOptions;
    gameOptions.trackType = track;
    gameOptions.duration = 3;
    gameOptions.demoMode = 0;
    CQmGame::gameOptions = &gameOptions;
    CQmGame::performance = PERFORMANCE_SLOW;
    CQmGame::numOfTotalRacers = 0;
    CQmGame::numOfHumanRacers = 0;
    CQmGame::clearRaceLatches();
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    globalTime = 0.0f;
    collideStore_ = std::make_unique<CResourceStorage<CPhysCollide>>();
    descriptionStore_ = std::make_unique<CResourceStorage<CObjectDescription>>();
    physCollideResource = collideStore_.get();
    descriptionResource = descriptionStore_.get();
    for (const std::vector<uint32_t>& block : bikeMeshBlocks()) {
      meshes_.push_back(block);
      collideStore_->add(new CPhysCollide(reinterpret_cast<unsigned int*>(meshes_.back().data()),
                                          static_cast<int32_t>(block.size() * 4)));
    }
    auto* description = new CObjectDescription();
    description->collisionIdList = {0, 1, 2};
    bikeDescription = descriptionStore_->add(description);
    auto* riderBox = new CObjectDescription();
    riderBox->collisionIdList = {3};
    riderDescription = descriptionStore_->add(riderBox);
    auto* bare = new CObjectDescription();
    bareDescription = descriptionStore_->add(bare);
    CIntersection::getIntersectionPtr()->m_raycaster.addBodiesFromSubspace(toolkit().m_defaultSubspace, true);
  }

  ~BikeRig() {
    for (PhysBike*& b : CQmGame::bike) b = nullptr;
    for (CDynamicObject*& b : raceHooks.bike) b = nullptr;
    raceHooks.numOfHumanRacers = 0;
    raceHooks.gameOptions = 0;
    CQmGame::numOfTotalRacers = CQmGame::numOfHumanRacers = 0;
    delete world.model;  // the bikes with it, before the stores their meshes came from
    world.model = nullptr;
    delete CIntersection::intersectionPtr;
    delete CRamps::instance;  // the jump help makes it on first use
    CSplineManager::cleanUp();
    delete CRamps::instance;           // made on first use by the crash reset points
    delete CParticleSystem::instance;  // made on first use by the dirt effects
    for (CPhysCollide* c : collideStore_->data) delete c;
    for (CObjectDescription* d : descriptionStore_->data) delete d;
    physCollideResource = nullptr;
    descriptionResource = nullptr;
    triggerTargetLookup = nullptr;
    gameOptions = savedOptions_;
    globalTime = 0.0f;
  }
  BikeRig(const BikeRig&) = delete;
  BikeRig& operator=(const BikeRig&) = delete;

  Phys::Toolkit& toolkit() { return *world.model->physToolkit; }

  // Builds racer i (in order) as the racer construction does; not yet placed.
  PhysBike* addBike(const RacerSetup& setup = RacerSetup()) {
    const uint32_t i = CQmGame::numOfTotalRacers;
    CQmGame::numOfTotalRacers = i + 1;
    if (!setup.cpu) ++CQmGame::numOfHumanRacers;
    auto* bike = new PhysBike(bikeDescription, -1, toolkit().m_defaultRigidCollection, setup.cpu ? 1 : 0, i);
    bike->setCurLap(0);
    CIntersection::getIntersectionPtr()->m_raycaster.addBodiesFromSubspace(toolkit().m_defaultSubspace, true);
    auto* action = new Phys::PhysVehicleAction(bike->vehicle);
    toolkit().m_defaultRigidCollection->addAction(action, 0);
    toolkit().m_defaultCleanup->remember(action);
    const int32_t id = world.model->addObject(bike);
    bike->bikeStats.bikeId = id;
    bike->bikeAttributes.acceleration = setup.acceleration;
    bike->bikeAttributes.topSpeed = setup.topSpeed;
    bike->bikeAttributes.traction = setup.traction;
    bike->bikeAttributes.suspension = setup.suspension;
    bike->riderAttributes.jumping = bike->riderAttributes.cornering = setup.riderLevel;
    bike->riderAttributes.stability = bike->riderAttributes.stunt = setup.riderLevel;
    CQmGame::bike[i] = bike;
    raceHooks.bike[i] = bike;
    raceHooks.numOfHumanRacers = static_cast<int32_t>(CQmGame::numOfHumanRacers);
    raceHooks.gameOptions = gameOptions.gameOptions;
    bikes.push_back(bike);
    ids.push_back(id);
    actions.push_back(action);
    return bike;
  }

  // The crash body of racer `bike` (already added), in the model's table
  // after it; the bike's `rider`.
  CRiderModel* addRider(PhysBike* bike, int description = -2) {
    size_t k = 0;
    while (k < bikes.size() && bikes[k] != bike) ++k;
    auto* r = new CRiderModel(ids[k], description == -2 ? riderDescription : description);
    world.model->addObject(r);
    bike->rider = r;
    seat(*r, *bike);
    riders.push_back(r);
    return r;
  }
  // Where the rider view puts a seated rider: at the bike's position moved by
  // the rider's displacement in the bike's axes, turned as the bike; the box's
  // own data places it on the skeleton's waist from there.
  static void seat(CRiderModel& r, const PhysBike& bike) {
    const qmVector3d d = bike.getRiderDisplacement();
    r.position = bike.position + bike.rightDir * d.x + (bike.upDir * d.y + bike.forwardDir * d.z);
    r.qOrientation = bike.qOrientation;
  }

  // One half-step: each bike's packet (action bits and bytes), then the model.
  void step(const std::vector<std::pair<uint32_t, std::array<uint8_t, 10>>>& input = {}) {
    for (CRiderModel* r : riders) {
      if (r->riderState != 0) continue;
      for (PhysBike* b : bikes)
        if (b->rider == r) seat(*r, *b);
    }
    std::vector<CPacket> packets;
    for (size_t k = 0; k < input.size() && k < bikes.size(); ++k)
      packets.emplace_back(ids[k], CPacket::PKT_ACTION, static_cast<int>(input[k].first), input[k].second.data());
    world.model->processPackets(packets, 0.0f);
    world.model->update(globalTime);
    globalTime += kHalfStep;
  }
  // n half-steps with the same packet for bike 0.
  void ride(int n, uint32_t action = 0, std::array<uint8_t, 10> parms = {}) {
    for (int k = 0; k < n; ++k) step({{action, parms}});
  }

  float groundY(float x, float z) { return world.world->getHeightAt(x, z); }

  WorldRig world;
  int32_t bikeDescription = -1;
  int32_t riderDescription = -1;     // the rider's box
  int32_t bareDescription = -1;      // no collision at all
  std::vector<PhysBike*> bikes;      // the model's
  std::vector<CRiderModel*> riders;  // the model's
  std::vector<int32_t> ids;
  std::vector<Phys::PhysVehicleAction*> actions;  // the toolkit's

 private:
  CGameOptions savedOptions_;
  std::unique_ptr<CResourceStorage<CPhysCollide>> collideStore_;
  std::unique_ptr<CResourceStorage<CObjectDescription>> descriptionStore_;
  std::vector<std::vector<uint32_t>> meshes_;
};

inline uint32_t bit(bikeActions a) { return bikeActionBit(a); }

// Parameter bytes with throttle t, brake b, lean forward f and back k.
inline std::array<uint8_t, 10> parms(uint8_t t = 0, uint8_t b = 0, uint8_t f = 0, uint8_t k = 0) {
  std::array<uint8_t, 10> p{};
  p[PARM_ACCEL] = t;
  p[PARM_BRAKE] = b;
  p[PARM_UP] = f;
  p[PARM_DOWN] = k;
  return p;
}

// Hardpack everywhere, flat at world height `height` (upward, world units).
inline WorldBuilder flatGround(double height = 500.0, int tiles = 2) {
  WorldBuilder b(tiles, 64, 20.0f);
  b.flat(height);
  return b;
}

}  // namespace bike_test
