// The raycast vehicle: construction, wheel rays, and the rig's scenes on a
// fixed plane y = 0 (normal -y, friction 0.5) under the game's gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rigs/physics/world_fixture.h"
#include "physics/vehicle/bike_drivetrain.h"
#include "rigs/physics/kit_rig.h"

namespace {

using namespace Phys;
using vehicle_test::KitRig;

// Gravity pulls along +y in this world: falling gives a positive y velocity, and the scenes place
// or read a height as -y.
constexpr float kGravity = 15.1074f;

// Members are built in the order they are declared and destroyed in reverse. The rig therefore
// goes first, then the world, and the box shape that the bodies use goes last; keep that order
// when adding members.
class PlaneScene {
 public:
  explicit PlaneScene(float height)
      : box(phys_test::makeCentredBox(0.3f, 0.3f, 0.3f)),
        plane(addPlane(game)),
        rig(game.toolkit, box.get(), Vector3(0.0f, -height, 0.0f)) {}

  // Static because the constructor's initialiser list calls it before the scene is complete. It
  // needs the world, so game must stay declared ahead of plane.
  static RigidBody* addPlane(phys_test::GameWorld& game) {
    RigidBody* plane = phys_test::newPlaneBody(Vector3(0.0f, -1.0f, 0.0f), 0.0f);
    plane->m_friction = 0.5f;
    game.toolkit.addRigidBody(plane, Vector3(), Quaternion());
    return plane;
  }

  std::unique_ptr<Geometry> box;  // outlives the world's bodies
  phys_test::GameWorld game;
  RigidBody* plane;
  KitRig rig;
};

// The compression at rest: the damper sees the step's gravity velocity g dt.
const float kRestCompression = (kGravity / 2.0f) / (120.0f + 30.0f * kGravity / 60.0f);

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(RaycastVehicle, ChassisGetsTheBikesMassAndInertiaAndNeverSleeps) {
  // A height of 0.561 is the ride height at rest: length 0.4 - 0.059, plus radius 0.36, less the
  // hardpoint's 0.14 above the chassis origin. Scenes built with it start nearly settled.
  PlaneScene scene(0.561f);
  RigidBody& chassis = *scene.rig.chassis;
  EXPECT_EQ(chassis.m_mass, 1500.0f);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(chassis.m_inertia(k, k), 750.0f);
  EXPECT_GT(chassis.m_neverDeactivate, 0);
  EXPECT_TRUE(scene.rig.vehicle->m_isValid);
  EXPECT_TRUE(scene.rig.vehicle->m_frictionSolverEnabled);
  EXPECT_EQ(scene.rig.vehicle->m_frictionSolver.m_params.m_upAxisIndex, 2u);
}

TEST(RaycastVehicle, AMissedRayHangsTheWheelAtFullLengthWithoutForces) {
  // The rays reach rest length plus radius, 0.4 + 0.36 = 0.76 m, so from 5 m neither can find the
  // plane.
  PlaneScene scene(5.0f);
  KitRig& rig = scene.rig;
  rig.step(1);  // the world's first step only starts its clock
  rig.step(2);
  const WheelsComponent& wheels = *rig.vehicle->m_wheels;
  const Transform& t = rig.vehicle->m_chassis->m_chassisInfo.m_transform;
  for (uint32_t i = 0; i < 2; ++i) {
    const WheelInfo& w = wheels.m_wheelsInfo[i];
    EXPECT_FALSE(w.m_isInContact);
    const Vector3 hardpoint = t.getTransformedPos(rig.vehicle->m_suspension->m_wheelsHardpointCS[i]);
    // The kit's chassis is turned against the world, its up axis lying along -y, so the suspension
    // direction has to go through the chassis transform.
    const Vector3 dir = t.getRotatedDir(Vector3(0.0f, 0.0f, -1.0f));
    const Vector3 expected = hardpoint + dir * 0.4f;
    const Vector3 centre = w.m_transform.getTranslation();
    EXPECT_NEAR(centre.x, expected.x, 1e-5f);
    EXPECT_NEAR(centre.y, expected.y, 1e-5f);
    EXPECT_NEAR(centre.z, expected.z, 1e-5f);
    // With no ground to supply a normal, the wheel gets the reverse of the ray, which keeps later
    // divisions by the normal's share along the suspension well defined.
    EXPECT_NEAR(w.m_contactNormalWS.dot(dir), -1.0f, 1e-6f);
    EXPECT_EQ(w.m_contactFriction, 0.0f);
    EXPECT_EQ(w.m_skidEnergyDensity, 0.0f);
    EXPECT_EQ(w.m_sideForce, 0.0f);
    EXPECT_EQ(rig.vehicle->m_suspension->m_wheelsSuspensionForce[i] != 0.0f && w.m_isInContact, false);
  }
  // Free fall: only gravity acted on the chassis.
  EXPECT_NEAR(rig.chassis->m_linearVelocity.y, kGravity / 60.0f, 1e-4f);
}

TEST(RaycastVehicle, WheelsSpinWithTheForwardSpeedAndSlip) {
  PlaneScene scene(0.561f);
  KitRig& rig = scene.rig;
  // World z is the kit's forward direction.
  rig.chassis->m_linearVelocity = Vector3(0.0f, 0.0f, 5.0f);
  rig.step(1);
  // The spin comes from the velocity the vehicle read for this step. The body's own velocity may
  // have changed since through the forces of the step, so it would be the wrong reference.
  const float s = rig.vehicle->m_chassis->m_chassisInfo.m_linVelWS.z;
  for (const WheelInfo& w : rig.vehicle->m_wheels->m_wheelsInfo) {
    EXPECT_TRUE(w.m_isInContact);
    EXPECT_NEAR(w.m_spinVelocity, s / 0.36f, 1e-4f);
    EXPECT_NEAR(w.m_spinAngle, s / 0.36f / 60.0f, 1e-5f);
    EXPECT_EQ(w.m_contactFriction, 0.5f);
  }
  // Written between two steps, this is the slip the next spin update finds: the wheel turns by
  // road speed plus slip, (s2 + 2) / 0.36.
  rig.vehicle->m_wheels->m_wheelsInfo[1].m_forwardSlipVelocity = 2.0f;
  rig.step(2);
  const float s2 = rig.vehicle->m_chassis->m_chassisInfo.m_linVelWS.z;
  // The slip written after the step is the solver's; the spin used the one before.
  EXPECT_NEAR(rig.vehicle->m_wheels->m_wheelsInfo[1].m_spinVelocity, (s2 + 2.0f) / 0.36f, 1e-4f);
}

TEST(RaycastVehicle, BadBlueprintsAreRefusedAndOddAxleCountsRunWithoutFriction) {
  RigidBody chassis;
  IntersectionSolver intersection;
  const struct {
    const char* name;
    // Each entry damages one thing in an otherwise good blueprint. The lambdas capture nothing, so
    // they convert to plain function pointers.
    void (*spoil)(phRaycastVehicleBP&);
    bool valid, friction;
  } cases[] = {
      {"radius 0", [](phRaycastVehicleBP& bp) { bp.m_wheels->m_wheelsRadius[0] = 0.0f; }, false, false},
      {"wheel mass 0", [](phRaycastVehicleBP& bp) { bp.m_wheels->m_wheelsInfo[1].m_mass = -1.0f; }, false, false},
      {"chassis mass 0", [](phRaycastVehicleBP& bp) { bp.m_chassis->m_chassisInfo.m_mass = 0.0f; }, false, false},
      {"falling bands",
       [](phRaycastVehicleBP& bp) { static_cast<CBikeEngine*>(bp.m_engine)->powerBand->setTorque(500, 10); }, false,
       false},
      {"one axle",
       [](phRaycastVehicleBP& bp) {
         // Wheel and count change together: wheel 1 joins axle 0 and one axle remains. The vehicle
         // stays valid, but its friction solver, which works on a pair of axles, is switched off.
         bp.m_wheels->m_wheelsAxle[1] = 0;
         bp.m_wheels->m_numAxles = 1;
       },
       true, false},
      {"as built", [](phRaycastVehicleBP&) {}, true, true},
  };
  for (const auto& c : cases) {
    // A new blueprint for every case, so that one case's damage cannot reach the next.
    phRaycastVehicleBP bp(0);
    vehicle_test::fillBikeComponents(bp);
    bp.m_chassisRigidBody = &chassis;
    bp.m_intersectionSolver = &intersection;
    c.spoil(bp);
    RaycastVehicle vehicle(bp);
    EXPECT_EQ(vehicle.m_isValid, c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(vehicle.m_frictionSolverEnabled, c.friction) << c.name;
    }
  }
}

TEST(KitRigScene, RestsAtTheDampedRideHeight) {
  PlaneScene scene(0.561f);
  KitRig& rig = scene.rig;
  for (int k = 1; k <= 180; ++k) rig.step(k);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(rig.compression(i), kRestCompression, 0.001f) << "wheel " << i;
  // Each wheel carries half the weight: 7.5537 / (120 + 30 x 0.2518) = 0.05922 m.
  EXPECT_NEAR(kRestCompression, 0.05922f, 1e-5f);
  EXPECT_LT(rig.chassis->m_linearVelocity.length(), 0.01f);
}

TEST(KitRigScene, DroppedBouncesDieOut) {
  // The drop starts 0.3 m above the ride height.
  PlaneScene scene(0.861f);
  KitRig& rig = scene.rig;
  std::vector<float> peaks;
  float last = 0.0f, beforeLast = 0.0f;
  bool landed = false;
  for (int k = 1; k <= 240; ++k) {
    rig.step(k);
    const float height = -rig.chassis->m_position.y;
    landed = landed || rig.vehicle->m_wheels->m_wheelsInfo[0].m_isInContact;
    // The previous height is a peak if it exceeds both its neighbours. Waiting for the first
    // contact keeps the start of the drop out of the list, and k > 2 ensures that two real samples
    // came before.
    if (landed && k > 2 && last > beforeLast && last > height) peaks.push_back(last);
    beforeLast = last;
    last = height;
  }
  ASSERT_FALSE(peaks.empty());
  for (size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i], peaks[i - 1]) << "bounce " << i;
  EXPECT_LT(peaks.front(), 0.861f);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(rig.compression(i), kRestCompression, 0.001f);
  EXPECT_LT(rig.chassis->m_linearVelocity.length(), 0.01f);
}

TEST(KitRigScene, FullThrottleShiftsUpAtTheUpshiftRpmOnly) {
  PlaneScene scene(0.561f);
  KitRig& rig = scene.rig;
  // Half a second without throttle lets the bike settle before it is driven.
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
  bool cutChecked = true;
  // The loop checks both directions: a shift must come in the first step whose speed exceeds the
  // gear's threshold, and no step may exceed it without shifting. First gear's threshold is 6550 /
  // (458.366 x 2) = 7.145 m/s.
  for (int k = 31; k <= 31 + 60 * 12; ++k) {
    rig.step(k);
    // This is the velocity the gearbox itself worked from in this step, so it can be compared with
    // the threshold exactly.
    const BodyInfo& read = rig.vehicle->m_chassis->m_chassisInfo;
    const float s = read.m_linVelWS.dot(read.m_transform.getRotatedDir(Vector3(0, 1, 0)));
    const uint32_t now = rig.transmission().m_currentGear;
    // Set by a shift in the previous pass: the torque cut belongs to the step after it.
    if (!cutChecked) {
      EXPECT_EQ(rig.transmission().m_mainTransmittedTorque, 0.0f) << "step after the shift at " << k - 1;
      cutChecked = true;
    }
    ASSERT_GE(now, gear) << "downshift at step " << k;
    const float threshold = gearbox.m_upshiftRPM / (rpmPerSpeed * ratios[gear]);
    if (now == gear + 1) {
      EXPECT_GT(s, threshold) << "gear " << gear;
      EXPECT_LE(lastSpeed, threshold) << "gear " << gear;
      shiftSpeeds.push_back(s);
      cutChecked = false;
    } else if (gear + 1 < 4) {
      EXPECT_LE(s, threshold) << "no shift at step " << k << " in gear " << gear;
    }
    gear = now;
    lastSpeed = s;
  }
  ASSERT_EQ(shiftSpeeds.size(), 3u);
  const float expected[] = {7.145f, 9.527f, 14.290f};
  // Steps are discrete, so a shift speed lies slightly past its threshold; 0.25 m/s leaves room
  // for one step's gain.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shiftSpeeds[static_cast<size_t>(i)], expected[i], 0.25f);
}

TEST(KitRigScene, TopSpeedWhereTheSpeedBandsBoostEnds) {
  PlaneScene scene(0.561f);
  KitRig& rig = scene.rig;
  for (int k = 1; k <= 30; ++k) rig.step(k);
  rig.input().m_acceleratorPedalInput = 1.0f;
  rig.engine().setEngineBoost(1.0f);
  int reached = 0;
  for (int k = 31; k <= 31 + 60 * 40; ++k) {
    rig.step(k);
    // Holds the first step near top speed, counted from when the throttle opens at step 31; it
    // stays 0 if that speed is not reached.
    if (reached == 0 && rig.forwardSpeed() > 41.667f - 0.05f) reached = k - 30;
  }
  // Checked after the full 40 seconds, so the bike must hold the speed and not merely touch it.
  // The boost table drops from 0.2 at display speed 89 to 0 at 90.
  EXPECT_NEAR(rig.forwardSpeed(), 41.667f, 0.05f);
  RecordProperty("seconds_to_top_speed", std::to_string(static_cast<float>(reached) / 60.0f));
  std::printf("time to within 0.05 of top speed: %.2f s\n", static_cast<float>(reached) / 60.0f);
}

TEST(KitRigScene, PinnedChassisStaysFiniteAndIsReleasedGently) {
  PlaneScene scene(0.561f);
  KitRig& rig = scene.rig;
  for (int k = 1; k <= 30; ++k) rig.step(k);
  rig.chassis->m_linearVelocity = Vector3(0.0f, 0.0f, 10.0f);
  rig.input().m_acceleratorPedalInput = 1.0f;
  rig.engine().setEngineBoost(1.0f);
  // One counter runs through all phases so that the step number passed to the rig keeps rising.
  int k = 31;
  for (int n = 0; n < 10; ++n) rig.step(k++);
  // The chassis is held while the throttle stays open, so the friction solve keeps running against
  // a body that cannot respond.
  rig.chassis->setPinned(true);
  for (int n = 0; n < 180; ++n) {
    rig.step(k++);
    for (const WheelInfo& w : rig.vehicle->m_wheels->m_wheelsInfo) {
      ASSERT_TRUE(std::isfinite(w.m_spinVelocity) && std::isfinite(w.m_forwardSlipVelocity) &&
                  std::isfinite(w.m_sideForce) && std::isfinite(w.m_skidEnergyDensity))
          << "pinned step " << n;
    }
    ASSERT_TRUE(finite(rig.chassis->m_linearVelocity) && finite(rig.chassis->m_angularVelocity));
  }
  rig.chassis->setPinned(false);
  // Taken at the moment of release: the next step may change the speed by one step's tyre grip and
  // gravity, 1.02 + 0.25 = 1.27 m/s, and not by anything gathered while pinned.
  const float before = rig.chassis->m_linearVelocity.length();
  rig.step(k++);
  ASSERT_TRUE(finite(rig.chassis->m_linearVelocity) && finite(rig.chassis->m_angularVelocity));
  ASSERT_TRUE(finite(rig.chassis->m_position));
  // Tyre grip 8.1 x surface 0.5 on the chassis weight, for one step, plus the step's gravity.
  const float frictionLimit = 8.1f * 0.5f * kGravity / 60.0f;
  EXPECT_LE(std::fabs(rig.chassis->m_linearVelocity.length() - before), frictionLimit + kGravity / 60.0f);
}

}  // namespace
