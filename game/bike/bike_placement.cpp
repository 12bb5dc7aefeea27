// Placing a bike on the track (start, reset) and putting its riding state
// back to the start values.
#include <cmath>

#include "engine/base/quaternion.h"
#include "game/bike/bike_camera.h"
#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/world/world_model.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_steering.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

// Puts a bike at a given place and heading and returns its riding state to the start values.
// setStartPos finds the ground height, has resetVars clear motion, counters, filters and
// drivetrain settings, then writes the position and orientation, refreshes the model and brings
// the bike's camera along. resetVars writes straight through the chassis, constraint and vehicle
// component pointers, so these must be set before either method runs. Several start values are
// chosen to meet thresholds in bike_speed.cpp, which carries on from them.
void PhysBike::setStartPos(qmVector3d pos, qmVector3d dir) {
  qmMath::qmMathVectorNormalize(&dir);
  if (CWorldModel* world = currentWorldModel()) {
    // The second height is taken one wheelbase ahead along dir, and the lower of the two counts.
    // Heights of 500 and 460 put the bike at y = 420. Without a world the caller's y is kept.
    const qmVector3d ahead = pos + dir * wheelBase;
    const float h0 = world->getHeightAt(pos.x, pos.z);
    const float h1 = world->getHeightAt(ahead.x, ahead.z);
    pos.y = std::fmin(h0, h1) - 40.0f;
  }
  resetVars();
  isOffTrack = 0;
  trackToHudOffTrack = 8;
  position = lastValidPos = pos;
  // The angle is dir's heading in the x-z plane: dir (0, 0, 1) gives 0 and (1, 0, 0) gives pi/2.
  // The other two angles are zero, whatever the slope of the ground.
  Q_SetupFromAngles(&qOrientation, 0.0f, -std::atan2(-dir.x, dir.z), 0.0f);
  lastValidQmOrient = qOrientation;
  updateModelWorld();
  CModel* model = CModel::modelPtr;
  if (cameraId != -1 && model != nullptr) {
    if (CBikeCamera* camera = asBikeCamera(model->getObject(cameraId))) {
      cameraLookAtPos = pos;
      forwardDir = lastForwardDir = dir;
      camera->teleportIfFollowing();
    }
  }
  if (startRace != 0) checkTerrainPoint();
  // The same point as position, so a distance measured from lastPos starts at zero instead of
  // spanning the move from the old place.
  lastPos = pos;
}

// Order matters in two places: the velocities are projected after resetBody has run, and the
// maximum speed is picked before its filter is reset to it.
void PhysBike::resetVars() {
  // 1. A still chassis.
  resetBody(chassis);
  // Only the spin about the forward axis and the motion along the up axis are kept. With up at (0,
  // 1, 0), a velocity of (3, -2, 5) becomes (0, -2, 0). Both axes must have length 1.
  const Phys::Vector3 f = toPhys(forwardDir), u = toPhys(upDir);
  chassis->m_angularVelocity = f * chassis->m_angularVelocity.dot(f);
  chassis->m_linearVelocity = u * chassis->m_linearVelocity.dot(u);
  for (Phys::WheelInfo& w : m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;

  // 2-3. Input, throttle and the riding states.
  throttle = throttleUp = 0.0f;
  throttleUpActive = 0;
  throttleZero = lastThrottleZero = 1.0f;
  turnStep = brakingScale = 0.0f;
  framesInAir = lastFramesInAir = crashFramesInAir = 0;
  turnCounter = powerSlideBrakeTurnCounter = powerSlideAccelTurnCounter = 0;
  for (int32_t& p : pressed) p = 0;
  numExhaustParticles = numTrailParticles = numMudParticles = numFrontDustParticles = numBackDustParticles = 0.0f;
  preLoadPressedCounter = preLoadWaitDelay = 0;
  preLoadJumpState = PRELOAD_NO_ATTEMPT_PENDING;
  preLoadJump = 0;
  preLoadJumpCounter = 0;
  preLoadJumpPending = 0;
  preLoadReportState = 0;
  for (int i = 0; i < kRideStates; ++i) {
    bikeStateCounter[i] = -1000;
    bikeStateSuspended[i] = 0;
  }
  // Current and previous states are made equal, so the reset itself does not look like a change of
  // state.
  bikeState = lastBikeState = lastFrameBikeState = RIDE_AIR;
  lastBikeStateCounter = 0;
  // The knobs the airborne state keeps: the coast row on the best ground.
  friction[0] = friction[1] = 2.0f;
  turnAnglePercent[0] = 1.0f;
  turnAnglePercent[1] = -0.5f;
  steeringPercent = 0.0f;
  downForceMag = 90000.0f;
  maxLeanRot = 40.0f;
  brakeStep = 0.0f;

  // 4. Centre of mass and lean.
  restoreCentreOfMass();
  comShiftState = lastComShiftState = 0;
  constraint->setAngle(0.0f);

  // 5. Jumps and turns.
  jumpConsistencyPendingCounter = 0;
  jumpConsistencyPending = jumpConsistencyAssist = 0;
  jumpConsistencyExtraGravity = 0.0f;
  jumpConsistencyOverHalf = 0;
  jumpConsistencyAngleCounter = 0;
  crashExtraGravity = preLoadExtraGravity = 0.0f;
  jumpAssist = 0;
  nitroState = NO_NITRO;
  leftTurnType = rightTurnType = 0;
  sharpTurnCounter = lastLeftTurnPressed = lastRightTurnPressed = 0;
  sharpRightTurnPressedCounter = sharpLeftTurnPressedCounter = 0;
  leftTurnBrakeCounter = rightTurnBrakeCounter = 0;
  landingSpeedScale = 1.0f;
  jumpSpeedCounter = 0;
  landingSpeedCounter = 5;
  jumpSpeedTarget = 0.0f;
  wheelieCondition = wheelieRequested = 0;
  wheelieCounter = 0;
  turnPressedPercent = 0.0f;
  preLoadForceCounter = 0;
  powerSlideAccelBoostEligible = powerSlideBrakeBoostEligible = 0;

  // 6. Collisions and the rider's sway.
  collidedCounter = 40;
  postCrashCounter = 0;
  // riderDisplacement integrates from these values; with rest and current position both zero the
  // sway spring starts unstretched.
  riderRestPos = riderCurrentPos = riderLastPos = riderVelocity = riderLastVelocity = qmVector3d(0, 0, 0);
  stuntCrashFlag = lockSuspension = 0;
  changeInVelCounter = 0;
  willCrashFlag = 0;

  // 7. Histories.
  lastBikePitchRollIndex = 0;
  // Filling the whole history with the present angles keeps angles from before the reset out of
  // it.
  for (int i = 0; i < 5; ++i) {
    lastBikePitch[i] = bikePitch;
    lastBikeRoll[i] = bikeRoll;
    lastBikeRelativePitch[i] = bikeRelativePitch;
    lastBikeRelativeRoll[i] = bikeRelativeRoll;
  }
  for (int i = 0; i < 30; ++i) {
    lastVelocityMag[i] = 0.0f;
    lastVelocity[i] = qmVector3d(0, 0, 0);
  }
  lastVelocityMagIndex = 0;
  landingImpactScale = 0.0f;

  // 8.
  throttleWheelieCounter = 0;
  // getWheelieCondition asks for at least 3 here, so 10 lets the first press of the throttle lift
  // the front wheel without a wait.
  throttleWheelieOffCounter = 10;
  throttleWheelie = 0;
  crashSpeed = 0.0f;
  bikeLandCounter = 60;
  frontWheelTurnLeft = frontWheelTurnRight = 0;
  jumpSpeedRightWay = 0.0f;
  powerSlideBreakAway = 0;
  crashRampPair = nullptr;
  riderDelta = qmVector3d(0, 0, 0);

  // 9. Filters.
  filterSAV.reset(0.0f, 0.0f);
  leanFilter.reset(0.0f, 0.0f);
  // The output matches the friction of 2.0 set above, and a zero error makes the first step return
  // it unchanged.
  frictionFilter[0].reset(2.0f, 0.0f);
  frictionFilter[1].reset(2.0f, 0.0f);
  // The attributes must be worked out by now. Starting the filter at the cap avoids a climb from
  // zero, during which limitMaximumSpeed would hold the bike back.
  filteredMaxSpeed = isCPU ? attributes.cpuMaximumSpeed : attributes.maximumSpeed;
  maxSpeedFilter.reset(filteredMaxSpeed, 0.0f);

  // 10.
  brakeAppliedCounter = 0;
  drivingOnObject = 0;
  drivingOnObjectCounter = 0;
  validCrashRestPos = 0;
  linearVelocity = qmVector3d(0, 0, 0);
  linearVelocityMag = forwardVelocityMag = 0.0f;
  abruptVelocityChangeCounter = 300;
  sideOfSteepHillCounter = collideCounterNoVelocity = 0;
  suspensionPatchCounter = 0;
  downSpeedAdd = 0.0f;
  // While this is not zero, getWheelieCondition allows no throttle wheelie off level ground.
  invulnerabilityCounter = 180;
  notAbleToMove = 0;
  notAbleToMoveEnabled = 1;

  // 11. Components.
  m_engine->m_resistanceFactorAtMinRPM = m_engine->m_resistanceFactorAtOptRPM = m_engine->m_resistanceFactorAtMaxRPM =
      0.0f;
  m_steering->m_wheelsDoesSteer[0] = m_steering->m_wheelsDoesSteer[1] = false;
  m_steering->setSteeringAnglePercent(0, 0.0f);
  m_steering->setSteeringAnglePercent(1, 0.0f);
  m_brakes->m_wheelsMaxBrakingTorque[0] = m_brakes->m_wheelsMaxBrakingTorque[1] = 8000.0f;
  m_brakes->m_wheelsIsConnectedToHandbrake[0] = m_brakes->m_wheelsIsConnectedToHandbrake[1] = false;
  m_input->m_handbrakeOn = false;
  m_input->m_steeringWheelInput = m_input->m_brakePedalInput = m_input->m_acceleratorPedalInput = 0.0f;
  for (size_t i = 0; i < 2; ++i) {
    m_suspension->m_wheelsStrength[i] = 120.0f;
    m_suspension->m_wheelsDampingRelaxation[i] = 25.0f;
    m_suspension->m_wheelsDampingCompression[i] = 30.0f;
  }
  m_aerodynamics->m_extraGravity = Phys::Vector3(0.0f, 0.0f, 0.0f);
}
