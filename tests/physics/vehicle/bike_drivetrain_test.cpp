// The bike's drivetrain: band tables, engine rpm and torque, and the automatic
// gearbox, with the game's tuning values.
#include <gtest/gtest.h>

#include <limits>

#include "rigs/physics/bike_parts.h"

namespace {

using namespace Phys;
using vehicle_test::HeldVehicle;

// A lookup returns the torque of the highest key not above the rpm, with no interpolation: 9500
// still reads the 9000 key. Setting an existing key replaces its torque, which is why six calls
// leave four bands. An empty table gives 0.
TEST(BikeBands, PowerBandsAreStepsBetweenKeys) {
  CPowerBands bands;
  bands.setTorque(0, 0);
  bands.setTorque(1000, 2600);
  bands.setTorque(9000, 2600);
  bands.setTorque(10000, 0);
  bands.setTorque(1000, 3000);
  bands.setTorque(9000, 3000);
  ASSERT_EQ(bands.powerBands.size(), 4u);
  const struct {
    uint32_t rpm;
    float torque;
  } cases[] = {{1000, 3000}, {5000, 3000}, {500, 0}, {9500, 3000}, {12000, 0}, {0, 0}, {10000, 0}};
  for (const auto& c : cases) EXPECT_EQ(bands.getTorque(c.rpm), c.torque) << c.rpm << " rpm";
  EXPECT_EQ(CPowerBands().getTorque(100), 0.0f);
}

// The boost rises linearly from the band's start to optVel, midway between its ends, and falls
// back to the base at its end. With base 1 and scale 2 on 0 to 40, speed 10 is halfway up: 1 + 2 x
// 0.5 = 2.
TEST(BikeBands, TurboBandsShapeTheBoostAsATriangle) {
  CSpeedBands bands;
  bands.setBoost(0, 1.0f);
  bands.setTurbo(0, 40, 2.0f);
  ASSERT_EQ(bands.turboBands[0].optVel, 20u);
  ASSERT_EQ(bands.turboBands[0].scale, 2u);
  const struct {
    uint32_t velocity;
    float factor;
  } cases[] = {{10, 2.0f}, {20, 3.0f}, {30, 2.0f}, {40, 1.0f}, {0, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(bands.getBoost(c.velocity), c.factor) << c.velocity;

  CSpeedBands weak;
  weak.setBoost(0, 1.0f);
  // The scale is stored as a whole number, cut towards zero: 0.9 becomes 0 and the band adds
  // nothing over its range, while 1.5 becomes 1. Bands keep the order in which they were set, so
  // index 0 is the one from 30 to 55.
  weak.setTurbo(30, 55, 0.9f);
  weak.setTurbo(0, 10, 1.5f);
  EXPECT_EQ(weak.turboBands[0].scale, 0u);
  EXPECT_EQ(weak.turboBands[1].scale, 1u);
  for (uint32_t v = 30; v <= 55; v += 5) EXPECT_FLOAT_EQ(weak.getBoost(v), 1.0f) << v;
  // Without a base band the boost is 0, not 1.
  EXPECT_EQ(CSpeedBands().getBoost(20), 0.0f);
}

TEST(BikeBands, TheBikesSpeedBandsWithTheLevelTwoTurbo) {
  // The caller owns the table. The checks in the loop do not stop the test when they fail, so the
  // delete at the end is still reached.
  CSpeedBands* bands = vehicle_test::newBikeSpeedBands();
  const struct {
    uint32_t display;
    float boost;
  } cases[] = {{0, 3.0f}, {10, 3.6f}, {30, 2.8f}, {70, 0.8125f}, {89, 0.2f}, {90, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(bands->getBoost(c.display), c.boost, 1e-5f) << c.display;
  delete bands;
}

// Converting a NaN, or a float whose whole part does not fit, to an unsigned integer is undefined
// in C++. The helper therefore settles those cases first: negatives and NaN give 0, large values
// give the greatest unsigned value.
TEST(BikeBands, TruncationNeverLeavesTheUnsignedRange) {
  EXPECT_EQ(truncateToUnsigned(-3.5f), 0u);
  EXPECT_EQ(truncateToUnsigned(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(truncateToUnsigned(1e12f), 0xFFFFFFFFu);
  EXPECT_EQ(truncateToUnsigned(89.99f), 89u);
}

// Engine and transmission are updated separately here: a test writes the rpm or torque that one
// component would hand to the other, then runs the one under test. Nothing moves the chassis or
// advances the time between updates.
class BikeDrivetrain : public ::testing::Test {
 protected:
  BikeDrivetrain() : vehicle(vehicle_test::bikeBlueprint()) {}

  // Chassis moving at s m/s along its forward axis (y, identity pose).
  void setForwardSpeed(float s) { vehicle.m_chassis->m_chassisInfo.m_linVelWS = Vector3(0.0f, s, 0.0f); }
  // The time is absolute, not a step length. The gearbox measures its clutch delay against it, so
  // a test must pass rising values.
  void stepTransmission(float time) {
    vehicle.m_timeInfo.m_currentTime = time;
    vehicle.transmission().updateComponent();
  }

  HeldVehicle vehicle;
};

TEST_F(BikeDrivetrain, EngineRpmSlipsTheClutchBelowTheMinimum) {
  CBikeEngine& engine = vehicle.engine();
  engine.m_optRPM = 4000.0f;
  engine.m_clutchSlipRPM = 2000.0f;
  // From 1000 rpm up the engine turns with the transmission. From 500 up to there the cases fit
  // 1000 + 2000 x (rpm - 500) / 500, so 750 gives 2000. Below 500 the full slip is added to the
  // minimum: 1000 + 2000 = 3000.
  const struct {
    float transmission, engine;
  } cases[] = {{499.0f, 3000.0f}, {500.0f, 1000.0f}, {750.0f, 2000.0f}, {1000.0f, 1000.0f}, {5000.0f, 5000.0f}};
  for (const auto& c : cases) {
    vehicle.m_transmission->m_transmissionRPM = c.transmission;
    engine.updateComponent();
    EXPECT_FLOAT_EQ(engine.m_engineRPM, c.engine) << c.transmission;
  }
}

TEST_F(BikeDrivetrain, ThrottleIsTheRpmShareOfTheOptimum) {
  CBikeEngine& engine = vehicle.engine();
  // The throttle is read from the engine rpm and not from the pedal: 3250 / 6500 = 0.5, and 8000 /
  // 6500 is capped at 1.
  const struct { float rpm, throttle; } cases[] = {{3250.0f, 0.5f}, {6500.0f, 1.0f}, {8000.0f, 1.0f}};
  for (const auto& c : cases) {
    engine.m_engineRPM = c.rpm;
    EXPECT_FLOAT_EQ(engine.getThrottle(), c.throttle);
  }
}

TEST_F(BikeDrivetrain, WithoutAcceleratorTheEngineBrakesByItsResistanceTimesTheCappedBoost) {
  CBikeEngine& engine = vehicle.engine();
  engine.m_resistanceFactorAtMinRPM = 1.0f;
  engine.m_resistanceFactorAtOptRPM = 2.5f;
  engine.m_resistanceFactorAtMaxRPM = 2.5f;
  // Without accelerator the band torque is 0 and the speed band counts as 1. The set boost of 8 is
  // capped at 6, which leaves -(1500 x 2.5) x 6 = -22500.
  engine.setEngineBoost(8.0f);
  vehicle.m_transmission->m_transmissionRPM = 7000.0f;
  engine.updateComponent();
  EXPECT_EQ(engine.powerBandTorque, 0.0f);
  EXPECT_EQ(engine.speedBandBoost, 1.0f);
  EXPECT_FLOAT_EQ(engine.m_engineTorque, -22500.0f);
}

TEST_F(BikeDrivetrain, FullThrottleTorqueIsCappedBeforeTheBoost) {
  CBikeEngine& engine = vehicle.engine();
  vehicle.m_driverInput->m_acceleratorPedalInput = 1.0f;
  // Speed 0 selects the 3.0 entry of the speed bands, the factor expected below.
  engine.setVelocity(0.0f);
  vehicle.m_transmission->m_transmissionRPM = 7000.0f;
  engine.updateComponent();
  // 3000 from the band less 1500 x 0.5167 resistance, boosted 3.0 at standstill.
  const float resistance = 1500.0f * (0.45f + 500.0f * (0.65f - 0.45f) / 1500.0f);
  // At 7000 rpm the resistance is a third of the way from its factor at 6500 to that at 8000:
  // 0.5167 x 1500 = 775. That leaves 3000 - 775 = 2225, and x 3 gives 6675.
  EXPECT_NEAR(engine.m_engineTorque, (3000.0f - resistance) * 3.0f, 0.01f);
  // 3 x 10 would be 30, but the total boost stops at 6.
  engine.scaleEngineBoost(10.0f);
  engine.updateComponent();
  EXPECT_NEAR(engine.m_engineTorque, (3000.0f - resistance) * 6.0f, 0.01f);
  // Neither call touches the stored factor: it still reads 10 after disabling and after scaling by
  // 0.
  engine.disableEngineBoost();
  engine.scaleEngineBoost(0.0f);
  EXPECT_EQ(engine.engineBoost, 10.0f);
}

TEST_F(BikeDrivetrain, TransmissionRpmFollowsForwardSpeedWithinItsRange) {
  // The rpm follows the road speed while the accelerator is pressed; without it the rpm just runs
  // down, as the coasting test shows.
  vehicle.m_driverInput->m_acceleratorPedalInput = 1.0f;
  const double perMetre = 40.0 * 60.0 * 0.15915494 * 0.5 * 2.4;  // 458.366 rpm per m/s and ratio
  const struct {
    uint32_t gear;
    float speed, rpm;
  } cases[] = {
      {0, 5.0f, static_cast<float>(perMetre * 2.0 * 5.0)},
      {2, 12.0f, static_cast<float>(perMetre * 12.0)},
      {0, 1.0f, 2000.0f},
      {3, 40.0f, 8000.0f},
      {0, -5.0f, 2000.0f},
  };
  for (const auto& c : cases) {
    CBikeTransmission& t = vehicle.transmission();
    t.m_currentGear = c.gear;
    // Cleared so that the result can only come from this case's gear and speed. In first gear 1
    // m/s would give 917 rpm, raised to the lower limit of 2000; riding backwards ends at the same
    // limit.
    t.m_transmissionRPM = 0.0f;
    setForwardSpeed(c.speed);
    t.updateComponent();
    EXPECT_NEAR(t.m_transmissionRPM, c.rpm, 0.01f) << "gear " << c.gear << " at " << c.speed;
  }
}

TEST_F(BikeDrivetrain, AShiftCutsTheTorqueForTheNextStepOnly) {
  CBikeTransmission& t = vehicle.transmission();
  vehicle.m_driverInput->m_acceleratorPedalInput = 1.0f;
  vehicle.m_engine->m_engineTorque = 1000.0f;
  // 6600 is above the upshift rpm of 6550. The torque is worked out before the gear changes, so
  // this step still drives with the first gear's ratio: 1000 x 2.0 x 2.4 = 4800, half of it
  // reaching wheel 1.
  setForwardSpeed(7.2f);  // 6600 rpm in first
  stepTransmission(1.0f);
  EXPECT_EQ(t.m_currentGear, 1u);
  EXPECT_FLOAT_EQ(t.m_mainTransmittedTorque, 1000.0f * 2.0f * 2.4f);
  EXPECT_FLOAT_EQ(t.m_wheelsTransmittedTorque[0], 0.0f);
  EXPECT_FLOAT_EQ(t.m_wheelsTransmittedTorque[1], 2400.0f);
  // The cut shows one step after the shift. With no clutch delay set it also ends in that step,
  // and the third step drives in second gear.
  stepTransmission(1.0f + 1.0f / 60.0f);
  EXPECT_EQ(t.m_mainTransmittedTorque, 0.0f);
  EXPECT_EQ(t.m_currentGear, 1u);
  stepTransmission(1.0f + 2.0f / 60.0f);
  EXPECT_FLOAT_EQ(t.m_mainTransmittedTorque, 1000.0f * 1.5f * 2.4f);
}

TEST_F(BikeDrivetrain, ClutchDelayRunsFromTheLastShift) {
  CBikeTransmission& t = vehicle.transmission();
  t.m_clutchDelayTime = 0.1f;
  vehicle.m_driverInput->m_acceleratorPedalInput = 1.0f;
  vehicle.m_engine->m_engineTorque = 1000.0f;
  setForwardSpeed(7.2f);
  stepTransmission(1.0f);   // up to second
  setForwardSpeed(14.5f);   // 6650 rpm in second
  stepTransmission(1.05f);  // up to third: the delay restarts at 1.05
  EXPECT_EQ(t.m_currentGear, 2u);
  // Third gear turns 458.366 x 14.0 = 6417 rpm, below 6550. Staying at 14.5 would give 6646,
  // another shift and another restart of the delay.
  setForwardSpeed(14.0f);
  // This is 0.12 s after the first shift but only 0.07 s after the second, so the torque is still
  // cut.
  stepTransmission(1.12f);
  EXPECT_EQ(t.m_mainTransmittedTorque, 0.0f);
  stepTransmission(1.16f);
  EXPECT_EQ(t.m_mainTransmittedTorque, 0.0f);  // the delay ends in this step's gear update
  stepTransmission(1.17f);
  EXPECT_FLOAT_EQ(t.m_mainTransmittedTorque, 1000.0f * 1.0f * 2.4f);
}

// With the accelerator released the rpm falls by 50 each step, whatever the speed. The downshift
// needs an rpm strictly below 3500: 3450 drops to index 2, then 3400 to 1 and 3350 to 0, where it
// stays at 3300.
TEST_F(BikeDrivetrain, CoastingDropsOneGearPerStepOnceBelowTheDownshiftRpm) {
  CBikeTransmission& t = vehicle.transmission();
  t.m_currentGear = 3;
  t.m_transmissionRPM = 3600.0f;
  stepTransmission(1.0f);  // 3550
  EXPECT_EQ(t.m_currentGear, 3u);
  stepTransmission(1.1f);  // 3500: not below
  EXPECT_EQ(t.m_currentGear, 3u);
  const uint32_t expected[] = {2, 1, 0, 0};
  for (int k = 0; k < 4; ++k) {
    stepTransmission(1.2f + 0.1f * static_cast<float>(k));
    EXPECT_EQ(t.m_currentGear, expected[k]) << "step " << k;
  }
  EXPECT_FLOAT_EQ(t.m_transmissionRPM, 3300.0f);
}

TEST_F(BikeDrivetrain, ReversingOnlyFromFirstAndNeverShifts) {
  CBikeTransmission& t = vehicle.transmission();
  vehicle.m_driverInput->m_tryingToReverse = true;
  vehicle.m_driverInput->m_acceleratorPedalInput = 1.0f;
  vehicle.m_engine->m_engineTorque = 100.0f;
  // 458.366 x -3.5 x -20 is about 32000 rpm, limited to 8000. That is far above the upshift rpm,
  // yet the gear must stay at 0 while reversing.
  setForwardSpeed(-20.0f);  // fast backwards: the reverse ratio gives a high rpm
  stepTransmission(1.0f);
  EXPECT_TRUE(t.m_isReversing);
  EXPECT_FLOAT_EQ(t.m_mainTransmittedTorque, 100.0f * -3.5f * 2.4f);
  EXPECT_EQ(t.m_transmissionRPM, 8000.0f);
  EXPECT_EQ(t.m_currentGear, 0u);

  // The driver still asks for reverse, but from second gear the request is refused.
  t.m_currentGear = 1;
  stepTransmission(1.1f);
  EXPECT_FALSE(t.m_isReversing);
}

}  // namespace
