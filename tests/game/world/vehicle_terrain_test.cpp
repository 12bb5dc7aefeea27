// The bike's raycast vehicle (the kit rig) on the game's terrain: a flat world
// of 2 x 2 tiles at raw height 16000, the height field offset 140 m as
// addTerrainBody puts it, its wheel rays meeting the field.
#include <gtest/gtest.h>

#include <vector>

#include "physics/vehicle/bike_drivetrain.h"
#include "rigs/game/world_rig.h"
#include "rigs/physics/kit_rig.h"

namespace {

using Phys::Vector3;

constexpr float kGround = -4.882887f;  // physics y of raw 16000 (y down)
constexpr float kRideHeight = 0.561f;  // centre of mass above the ground, springs near rest

TEST(VehicleOnTerrain, RestsAtTheDampedRideHeight) {
  WorldRig world(flatRawWorld(16000));
  Phys::Geometry* box = world.keep(phys_test::makeCentredBox(0.3f, 0.3f, 0.3f));
  vehicle_test::KitRig rig(*world.model->physToolkit, box, Vector3(50.0f, kGround - kRideHeight, 50.0f));
  for (int k = 1; k <= 180; ++k) rig.step(k);
  const float g = 15.1074f;
  const float expected = (g / 2.0f) / (120.0f + 30.0f * g / 60.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(rig.vehicle->m_wheels->m_wheelsInfo[static_cast<size_t>(i)].m_isInContact);
    EXPECT_NEAR(rig.compression(i), expected, 0.001f) << "wheel " << i;
  }
  EXPECT_LT(rig.chassis->m_linearVelocity.length(), 0.01f);
}

TEST(VehicleOnTerrain, FullThrottleShiftsUpAtTheUpshiftRpm) {
  WorldRig world(flatRawWorld(16000));
  Phys::Geometry* box = world.keep(phys_test::makeCentredBox(0.3f, 0.3f, 0.3f));
  vehicle_test::KitRig rig(*world.model->physToolkit, box, Vector3(20.0f, kGround - kRideHeight, 20.0f));
  for (int k = 1; k <= 30; ++k) rig.step(k);
  rig.input().m_acceleratorPedalInput = 1.0f;
  rig.engine().setEngineBoost(1.0f);
  const Phys::phDefaultTransmissionBP gearbox = Phys::bikeTransmissionBlueprint();
  const std::vector<float>& ratios = gearbox.m_gearsRatio;
  const float rpmPerSpeed =
      Phys::kBikeGearboxRange.wheelRPMScale * 60.0f * 0.15915494f * 0.5f * gearbox.m_primaryTransmissionRatio;
  uint32_t gear = 0;
  float lastSpeed = 0.0f;
  std::vector<float> shiftSpeeds;
  for (int k = 31; k <= 31 + 60 * 6; ++k) {
    rig.step(k);
    const Phys::BodyInfo& read = rig.vehicle->m_chassis->m_chassisInfo;
    const float s = read.m_linVelWS.dot(read.m_transform.getRotatedDir(Vector3(0, 1, 0)));
    const uint32_t now = rig.transmission().m_currentGear;
    ASSERT_GE(now, gear) << "downshift at step " << k;
    const float threshold = gearbox.m_upshiftRPM / (rpmPerSpeed * ratios[gear]);
    if (now == gear + 1) {
      EXPECT_GT(s, threshold) << "gear " << gear;
      EXPECT_LE(lastSpeed, threshold) << "gear " << gear;
      shiftSpeeds.push_back(s);
    }
    gear = now;
    lastSpeed = s;
  }
  ASSERT_EQ(shiftSpeeds.size(), 3u);
  const float expected[] = {7.145f, 9.527f, 14.290f};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shiftSpeeds[static_cast<size_t>(i)], expected[i], 0.25f);
}

}  // namespace
