// LoopWorld: a BikeRig (bike_rig.h) on the loop-and-ramp world of
// tools/qmbuild/world/loop_world.h, with the spline manager and both ramp
// tables loaded; tests add bikes and place them by arc length s along the
// oval's line.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "rigs/game/bike_rig.h"
#include "tools/qmbuild/world/loop_world.h"

namespace loop_world {

class LoopWorld {
 public:
  explicit LoopWorld(WorldBuilder b = builder(), TrackType track = TRACKTYPE_OUTDOOR) : rig(std::move(b), track) {
    splines = CSplineManager::getSplineManager();
    EXPECT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f, 4), nullptr);
    ramps = getRamps();
    ramps->preProcessJumpRamps();
    ramps->preProcessCrashRamps();
  }
  ~LoopWorld() { delete CRamps::instance; }  // the rig then cleans up the spline manager
  LoopWorld(const LoopWorld&) = delete;
  LoopWorld& operator=(const LoopWorld&) = delete;

  PhysBike* addBike(const bike_test::RacerSetup& setup = bike_test::RacerSetup()) { return rig.addBike(setup); }
  // Places `bike` on the line at s (and offset), facing the race direction.
  static void placeAt(PhysBike* bike, double s, double offset = 0.0) {
    bike->setStartPos(pointAt(s, offset), headingAt(s));
  }

  // Places `bike` at s as the race's grid does, lets it settle for `settle`
  // half-steps (bike 0 without input) and starts its race.
  void startAt(PhysBike* bike, double s, double offset = 0.0, int settle = 30) {
    placeAt(bike, s, offset);
    rig.ride(1);
    placeAt(bike, s, offset);
    rig.ride(settle);
    bike->startRace = 1;
  }

  bike_test::BikeRig rig;
  CSplineManager* splines = nullptr;
  CRamps* ramps = nullptr;
};

}  // namespace loop_world
