// TrackRig: a flat 2 x 2-tile world of grid 64 (world_rig.h) with object
// types and placed objects, loaded the game's way: the terrain, then the
// track objects (track_object_loader.h). A test bike (a PhysVehicleObject on
// the vehicle kit's raycast vehicle) is known to the trigger lookup while the
// rig lives, and raceHooks is reset with it.
//
// Teardown deletes the model (every object and body), the ray-test singleton
// and the resources the load put into the stores, before the world rig's
// heap check.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/model/intersection.h"
#include "game/model/phys_vehicle_object.h"
#include "game/model/race_hooks.h"
#include "game/world/track_object_loader.h"
#include "game/world/trigger_target.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/toolkit.h"
#include "tests/game/world/track_fixture.h"
#include "rigs/game/world_rig.h"
#include "rigs/physics/kit_rig.h"

namespace track_test {

constexpr float kRideHeight = 0.561f;  // the kit's centre of mass above the ground at rest
constexpr uint32_t kBikeGroup = 7;     // the first racer's bike group

// A rider for the switching pass: raceHooks.bike reads its position and velocity (m/s).
class RiderProbe : public CDynamicObject {
 public:
  RiderProbe(float x, float y, float z) { position = qmVector3d(x, y, z); }
  void doAction(const CPacket&, float) override {}
};

// The bike of the trigger tests: the kit's vehicle, its chassis in the first
// racer's bike group (in touch with the track objects' groups 2 and 3) and
// never put to sleep; the lookup answers its counters.
class TestBike : public PhysVehicleObject {
 public:
  TestBike(CModel* model, Phys::Geometry* box, const Phys::Vector3& centreOfMass)
      : PhysVehicleObject(-1), kit(*model->physToolkit, box, centreOfMass) {
    vehicle = kit.vehicle.get();
    kit.chassis->m_userInfo = this;
    kit.chassis->setNeverDeactivate(true);
    for (Phys::Primitive* p : kit.chassis->m_primitives) p->m_collisionGroups = 1u << (kBikeGroup - 1);
    auto* detector = static_cast<Phys::CollisionDetector*>(model->physToolkit->m_defaultCollisionDetector);
    detector->enableCollisionGroups(kBikeGroup, 1);
    detector->enableCollisionGroups(kBikeGroup, 2);
    detector->enableCollisionGroups(kBikeGroup, 3);
    updateModelObjectFromPhys();
  }
  ~TestBike() override { kit.chassis->m_userInfo = nullptr; }
  void doAction(const CPacket&, float) override {}
  // Moves the bike (chassis display origin) to a model position, keeping its turn.
  void moveTo(float x, float y, float z) {
    position = qmVector3d(x, y, z);
    updatePhysFromModelObject();
  }

  static TriggerTarget lookup(CModelObject* o) {
    auto* b = dynamic_cast<TestBike*>(o);
    if (b == nullptr) return {};
    return {&b->pickupsFound, &b->inTargetJumpArea, &b->inTargetLandArea, &b->flags};
  }

  vehicle_test::KitRig kit;
  int32_t pickupsFound = 0;
  uint8_t inTargetJumpArea = 0;
  uint8_t inTargetLandArea = 0;
  uint32_t flags = 0;
};

class TrackRig {
 public:
  TrackRig(WorldBuilder builder, int32_t options = kTrackOptionCollision) : rig(std::move(builder)) {
    triggerTargetLookup = &TestBike::lookup;
    raceHooks = CRaceHooks();
    load = loadTrackObjects(rig.imageData(), rig.imageSize(), rig.world, rig.model, options,
                            [this](CModelObject* o, int32_t id, int type, const _Info&) {
                              created.push_back({o, id, type});
                            });
    EXPECT_EQ(load.fault, nullptr) << load.fault;
  }
  ~TrackRig() {
    bike.reset();  // its vehicle before the model's world
    delete rig.model;
    rig.model = nullptr;
    delete CIntersection::intersectionPtr;
    releaseTrackObjectResources(load);
    triggerTargetLookup = nullptr;
    raceHooks = CRaceHooks();
  }
  TrackRig(const TrackRig&) = delete;
  TrackRig& operator=(const TrackRig&) = delete;

  // The test bike with its centre of mass at rest height over model (x, z).
  TestBike* makeBike(float x, float z) {
    Phys::Geometry* box = rig.keep(phys_test::makeCentredBox(0.3f, 0.3f, 0.3f));
    bike = std::make_unique<TestBike>(rig.model, box, Phys::Vector3(x * 0.01f, kGroundPhysY - kRideHeight, z * 0.01f));
    return bike.get();
  }
  int32_t description(int type) const { return load.firstObjectId + type; }
  void stepTo(int frame) {
    if (bike) bike->kit.engine().setVelocity(bike->kit.chassis->m_linearVelocity.length());
    rig.stepTo(frame);
  }

  struct Created {
    CModelObject* object;
    int32_t id;
    int type;
  };

  WorldRig rig;
  TrackObjects load;
  std::vector<Created> created;
  std::unique_ptr<TestBike> bike;
};

}  // namespace track_test
