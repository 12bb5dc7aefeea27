// A bike on the grid, and riding straight: packets, terrain, control, speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/game/bike/bike_rig.h"

namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;
using bike_test::RacerSetup;

// Placed on flat ground the display origin is 40 above it, and the bike waits
// there under full brake until the race starts.
TEST(BikeGrid, WaitsFortyAboveFlatGroundUnderFullBrake) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  const float ground = rig.groundY(1500, 1500);
  EXPECT_NEAR(bike->position.y, ground - 40.0f, 1e-3f);
  for (int k = 0; k < 300; ++k) {
    rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));  // the throttle does nothing before the start
    ASSERT_NEAR(bike->position.y, ground - 40.0f, 1e-3f) << "update " << k;
    ASSERT_NEAR(bike->position.z, 1500.0f, 1e-3f) << "update " << k;
    ASSERT_FLOAT_EQ(bike->m_input->m_brakePedalInput, 1.0f);
    ASSERT_FLOAT_EQ(bike->m_input->m_acceleratorPedalInput, 0.0f);
  }
  EXPECT_EQ(bike->postCrashCounter, 180u);
  EXPECT_GT(bike->wheelBase, 0.0f);
}

}  // namespace
