// RiderRig: one racer's bike and crash body (a BikeRig on flat ground) with
// its bike and rider views built as the race builds them, over the fixture
// models and motions (tests/game/render/fixtures): motion i's root sits at
// (i + 1, 60 t, 0), so the rider's pose tells motion, frame and mirror.
//
// The bike is not stepped: a test sets the bike values the rider view reads
// (flags, speed, roll, pitch, height above the ground, packet, whip amount)
// and calls picture(), which advances the race clock by one picture (two
// half-steps) and updates the views as each player's 3D view does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/anim/anim_pose.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/resource_storage.h"
#include "game/records/race_state.h"
#include "game/render/racer_views.h"
#include "game/render/rider_states.h"
#include "game/render/rider_view.h"
#include "rigs/game/bike_rig.h"
#include "tests/game/render/fixtures/racer_model_fixtures.h"
#include "tests/game/render/render_fixture.h"

namespace rider_test {

// Stunts of the rigs' lists: stunt s plays rider motion kStuntRider[s] and bike motion kStuntBike[s] (-1 none).
inline constexpr int32_t kStunts = 12;
inline constexpr uint16_t kStuntRider[kStunts] = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 37, 39};
inline constexpr uint16_t kStuntBike[kStunts] = {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                                 0xffff, 0xffff, 0xffff, 0xffff, 38,     40};
inline constexpr int32_t kCanCan = 10;    // row 14: holdable, may be landed past its middle
inline constexpr int32_t kBackflip = 11;  // row 16: may not be landed

class RiderRig {
 public:
  explicit RiderRig(bool cpu = false, const racer_fixtures::MasterOptions& options = {})
      : rig(bike_test::flatGround()), master(racer_fixtures::masterWords(options)) {
    savedGeometry_ = geometryResource;
    geometryResource = &geometry_;
    CFileManager* fm = CFileManager::getFileManager();
    auto levels = [&](uint32_t first) {
      auto* d = new CObjectDescription();
      for (uint32_t k = 0; k < 3; ++k)
        d->geometryIdList.push_back(geometry_.add(new CGeometry(fm->loadSubFile(master.data(), first + k))));
      return descriptionResource->add(d);
    };
    bikeDescription = levels(racer_fixtures::kBikeLow);
    riderDescription = levels(racer_fixtures::kRiderLow);
    bike_test::RacerSetup setup;
    setup.cpu = cpu;
    bike = rig.addBike(setup);
    bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
    rider = rig.addRider(bike);
    rig.step();  // the bike's axes and orientation from its chassis, the rider seated
    for (int32_t s = 0; s < kStunts; ++s) {
      bike->riderAttributes.riderStuntList.push_back(kStuntRider[s]);
      bike->riderAttributes.bikeStuntList.push_back(kStuntBike[s]);
    }
    bikeView = std::make_unique<CPhysicsDebugView>(rig.ids[0], bikeDescription, 0, 2, 0, master.data());
    riderView = std::make_unique<CRiderView>(riderId(), riderDescription, 0, 1, 0, master.data());
    riderView->SetBlendMotion(1, 0, 0);
    riderView->SetBikeView(bikeView.get());
    onGround();
  }
  ~RiderRig() {
    riderView.reset();
    bikeView.reset();
    for (CGeometry* g : geometry_.data) delete g;
    geometryResource = savedGeometry_;
  }
  RiderRig(const RiderRig&) = delete;
  RiderRig& operator=(const RiderRig&) = delete;

  int32_t riderId() const {
    const auto& objects = rig.world.model->objects;
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i] == rider) return static_cast<int32_t>(i);
    return -1;
  }

  // The bike on the ground (a wheel touching, event flag on-ground) or above it.
  void onGround() {
    bike->wheelInfo[0].m_isInContact = true;
    bike->distToGroundLevel[1] = 0.0f;
    bike->flags = bikeFlagBit(BIKE_ON_GROUND);
    bike->lastFlags = 0;
  }
  void inAir(float height = 300.0f) {
    bike->wheelInfo[0].m_isInContact = bike->wheelInfo[1].m_isInContact = false;
    bike->distToGroundLevel[1] = height;
    bike->flags = (bike->flags & ~bikeFlagBit(BIKE_ON_GROUND)) | bikeFlagBit(BIKE_INAIR);
    bike->lastFlags = 0;
  }
  void setFlag(BikeFlags f, bool on) {
    bike->flags = on ? bike->flags | bikeFlagBit(f) : bike->flags & ~bikeFlagBit(f);
  }
  // The packet's stunt request (stunt s, negative for the mirrored side), or none.
  void askStunt(int32_t s) {
    bike->bikePacket |= bikeActionBit(BIKEACTION_STUNT);
    bike->pressed[BIKEACTION_STUNT] = s;
  }
  void releaseStunt() { bike->bikePacket &= ~bikeActionBit(BIKEACTION_STUNT); }

  // One picture: the race clock moves two half-steps, then each player's view updates bike and rider.
  void picture(int players = 1) {
    globalTime += 2.0f * bike_test::kHalfStep;
    for (int p = 0; p < players; ++p) {
      bikeView->update(nullptr, 0.0f);
      riderView->update(nullptr, 0.0f);
    }
  }
  void pictures(int n, int players = 1) {
    for (int k = 0; k < n; ++k) picture(players);
  }
  // Pictures until `done` holds (at most `limit`); false when it never did.
  template <typename Done>
  bool until(Done done, int limit = 400) {
    for (int k = 0; k < limit; ++k) {
      if (done()) return true;
      picture();
    }
    return done();
  }

  // What the rider's pose shows (the fixture's root): motion, frame (s) and mirror.
  int poseMotion() const {
    const float x = riderView->angleArray->rootPosition.x;
    return static_cast<int>(std::lround(std::fabs(x) - 1.0f));
  }
  bool poseMirrored() const { return riderView->angleArray->rootPosition.x < 0.0f; }

  bike_test::BikeRig rig;
  std::vector<uint64_t> master;
  int32_t bikeDescription = -1, riderDescription = -1;
  PhysBike* bike = nullptr;
  CRiderModel* rider = nullptr;
  std::unique_ptr<CPhysicsDebugView> bikeView;
  std::unique_ptr<CRiderView> riderView;

 private:
  CResourceStorage<CGeometry> geometry_;
  CResourceStorage<CGeometry>* savedGeometry_ = nullptr;
};

}  // namespace rider_test
