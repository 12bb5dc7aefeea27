// PhysBike's frame update, packets and the pose copies between model and physics.
#include <cmath>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/world/spline_manager.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/events.h"
#include "physics/dynamics/resolver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"
#include "physics/vehicle/raycast_vehicle.h"

using namespace bike_math;

namespace {

// In m/s, about 3.3 km/h. Below it the speedometer reads a standing bike and measureVelocity sets
// the forward speed to 0.
constexpr float kStillSpeed = 0.9259259f;  // 2 / 2.16

// A steering byte as the bike reads it: below 51 none, else 50 + 0.8039216 b.
int32_t scaledSteer(uint8_t b) { return b < 51 ? 0 : static_cast<int32_t>(50.0f + static_cast<float>(b) * 0.8039216f); }

// With no game options set the track counts as outdoor, leaving the answer to isCPU and the demo
// loop.
bool isHumanOnTrack(const PhysBike& b) {
  const TrackType t = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR;
  return !b.isCPU && (t == TRACKTYPE_INDOOR || t == TRACKTYPE_OUTDOOR) &&
         CDemoLoopManager::getDemoLoopState() == DL_DISABLED;
}

}  // namespace

// Takes a change of velocity in m/s, so a push in N s must first be multiplied by m_massInv, as
// the start boost does.
void PhysBike::addChassisVelocity(const qmVector3d& v) { chassis->m_linearVelocity += toPhys(v); }

// Takes the action mask from the packet, then fills pressed from its bytes: 0 to 3 are forward,
// back, left and right, 4 throttle, 5 brake, 8 and 9 the stunt's size and sign. The mask is edited
// on the way, so the order of the steps matters.
void PhysBike::doAction(const CPacket& packet, float) {
  bikePacket = static_cast<uint32_t>(packet._action);
  const bool accel = held(BIKEACTION_ACCEL);
  // Throttle turns 1 into 2, which starts the boost in applyComputerThrottleAndStartBoost.
  // Throttle while canBoost is still 0 gives 3, and no later press here changes that.
  if (canBoost == 1 && accel) {
    canBoost = 2;
  } else if (canBoost == 0 && accel) {
    canBoost = 3;
  }
  throttleZero = lastThrottleZero = 1.0f;
  const uint8_t* p = packet._parms;
  // A computer rider's byte is a percentage: 60 sets throttleZero to 0.6 with the press itself at
  // full. A human's byte is the press.
  const auto throttleIn = [this, p]() {
    if (isCPU) {
      throttleZero = lastThrottleZero = static_cast<float>(p[4]) * 0.01f;
      pressed[BIKEACTION_ACCEL] = 255;
    } else {
      pressed[BIKEACTION_ACCEL] = p[4];
    }
  };
  if (accel) throttleIn();
  if (held(BIKEACTION_BRAKE)) pressed[BIKEACTION_BRAKE] = p[5];
  // Forward wins when both leans are held.
  if (held(BIKEACTION_FORWARD)) {
    pressed[BIKEACTION_FORWARD] = p[0];
  } else if (held(BIKEACTION_BACK)) {
    pressed[BIKEACTION_BACK] = p[1];
  }
  // A steered input whose byte scales to 0 is dropped from the mask.
  const auto steer = [this](bikeActions a, uint8_t byte) {
    // A byte of 40 scales to 0 and removes the action; 100 becomes 130. The result tells
    // slideBrake whether the action survived.
    pressed[a] = scaledSteer(byte);
    if (pressed[a] == 0) bikePacket &= ~bikeActionBit(a);
    return pressed[a] != 0;
  };
  if (held(BIKEACTION_LEFT_TURN)) {
    steer(BIKEACTION_LEFT_TURN, p[2]);
  } else if (held(BIKEACTION_RIGHT_TURN)) {
    steer(BIKEACTION_RIGHT_TURN, p[3]);
  }
  if (held(BIKEACTION_LEFT_POWERSLIDE_ACCEL)) {
    steer(BIKEACTION_LEFT_POWERSLIDE_ACCEL, p[2]);
    throttleIn();
    if (!isCPU) throttleZero = 1.0f;
  }
  if (held(BIKEACTION_RIGHT_POWERSLIDE_ACCEL)) {
    steer(BIKEACTION_RIGHT_POWERSLIDE_ACCEL, p[3]);
    throttleIn();
    if (!isCPU) throttleZero = 1.0f;
  }
  // The combined slide also sets the plain brake-slide bit, so code that looks only for that bit
  // finds it. A steer byte that scales to 0 leaves the brake alone.
  const auto slideBrake = [this, &steer, p](bikeActions both, bikeActions brake, uint8_t byte) {
    if (held(both) && steer(both, byte)) {
      pressed[BIKEACTION_BRAKE] = p[5];
      bikePacket |= bikeActionBit(brake);
    }
    if (held(brake) && steer(brake, byte)) pressed[BIKEACTION_BRAKE] = p[5];
  };
  slideBrake(BIKEACTION_LEFT_POWERSLIDE_ACCEL_BRAKE, BIKEACTION_LEFT_POWERSLIDE_BRAKE, p[2]);
  slideBrake(BIKEACTION_RIGHT_POWERSLIDE_ACCEL_BRAKE, BIKEACTION_RIGHT_POWERSLIDE_BRAKE, p[3]);
  // Byte 9 carries the sign: 120 with a nonzero byte 9 is stored as -120.
  if (held(BIKEACTION_STUNT)) pressed[BIKEACTION_STUNT] = p[9] != 0 ? -static_cast<int32_t>(p[8]) : p[8];
  // While suspended, the decoded input is set aside and the mask emptied, so checkMessage reports
  // no action held. The values in pressed stay.
  if (suspendBikePacket) {
    suspendedBikePacket = bikePacket;
    for (int i = 0; i < static_cast<int>(BIKEACTION_NUM_STATES); ++i) suspendedPressed[i] = pressed[i];
    bikePacket = 0;
  }
}

// The range test comes first because shifting by a negative or too large count is undefined; such
// an action reads as not held.
int PhysBike::checkMessage(int action) const {
  return action >= 0 && action < static_cast<int>(BIKEACTION_NUM_STATES) && (bikePacket & (1u << action)) != 0 ? 1 : 0;
}

// Each call steps the filter, so the reading depends on how often this is called. A crash, the
// first 30 counts after one and a near standstill feed it 0.
float PhysBike::getSpeedometerReading() {
  const float v = linearVelocityMag;
  float in = 0.0f;
  if (crashState == 0 && postCrashCounter >= 30 && v >= kStillSpeed)
    in = inAir ? inAirLinearVelocityMag : (movingForward ? v : 0.0f);
  return speedometerFilter.step(in * 100.0f * speedScale);
}

// Offset along the bike's up vector in model units: 0.1 m of compression gives -20 + 12 = -8.
float PhysBike::getFrontWheelSuspensionCompression() const {
  if (lockSuspension) return 8.0f;
  return -20.0f + 1.2f * 100.0f * (m_suspension->suspensionRestLength[0] - m_suspension->suspensionCurrentLength[0]);
}

// The rear moves further for the same travel: 0.1 m adds 17.5 units against the front's 12.
float PhysBike::getBackWheelSuspensionCompression() const {
  if (lockSuspension) return 8.0f;
  return -20.0f + 1.75f * 100.0f * (m_suspension->suspensionRestLength[0] - m_suspension->suspensionCurrentLength[1]);
}

// In the air or in a crash the camera keeps the last heading from the ground, so it does not
// tumble with the bike. On the ground the call also refreshes lastUpDir and lastRightDir.
qmVector3d PhysBike::getCameraForward() {
  if ((flags & bikeFlagBit(BIKE_INAIR)) != 0 || crashing || crashState == 1) return lastForwardDir;
  lastForwardDir = forwardDir;
  lastUpDir = upDir;
  lastRightDir = rightDir;
  return lastForwardDir;
}

// In the chassis's own space x is right, y forward and z up. The second set of axes is levelled:
// its up is the world's, its right is flattened, and forward is their cross product, so it stays
// horizontal in a wheelie.
void PhysBike::getBaseVectors() {
  Phys::Vector3 p;
  Phys::Quaternion r;
  chassis->getDisplayToWorldTransform(p, r);
  rightDir = toQm(r.getRotatedPos(Phys::Vector3(1, 0, 0)));
  forwardDir = toQm(r.getRotatedPos(Phys::Vector3(0, 1, 0)));
  upDir = toQm(r.getRotatedPos(Phys::Vector3(0, 0, 1)));
  // The levelled axes must be saved before they are computed again below.
  lastFForwardDir = fForwardDir;
  lastFUpDir = fUpDir;
  lastFRightDir = fRightDir;
  fRightDir = qmVector3d(rightDir.x, 0.0f, rightDir.z);
  qmMath::qmMathVectorNormalize(&fRightDir);
  fUpDir = qmVector3d(0.0f, -1.0f, 0.0f);
  fForwardDir = toQm(toPhys(fUpDir).cross(toPhys(fRightDir)));
}

// Accepts a pose, given in metres, as the new position and last valid pose, or puts both bodies
// back at the last valid one.
void PhysBike::validPositionOrientationCheck(Phys::Vector3 pos, Phys::Quaternion r) {
  const qmVector3d p(pos.x * 100.0f, pos.y * 100.0f, pos.z * 100.0f);
  qmQuaternion m;
  m.S = r.m_real;
  m.Axis.x = r.m_imag.x;
  m.Axis.y = r.m_imag.y;
  m.Axis.z = r.m_imag.z;
  float d2 = 0.0f;
  // In crashState 1 the distance stays 0, so a pose is accepted however far it has jumped.
  if (crashState != 1) qmMath::qmMathVectorDistanceSquared(&d2, &p, &lastValidPos);
  // The limit is 5000 units, or 50 m, squared. A NaN distance fails the comparison too and leads
  // to the restore.
  if (d2 < 2.5e7f) {
    lastValidPos = p;
    lastValidQmOrient = m;
    lastValidPhysOrient = r;
    position = p;
    qOrientation = m;
    return;
  }
  resetBody(chassis);
  resetBody(crashBike);
  position = lastValidPos;
  qOrientation = lastValidQmOrient;
  for (Phys::RigidBody* b : {chassis, crashBike}) {
    b->m_linearVelocity = Phys::Vector3();
    b->m_angularVelocity = Phys::Vector3();
  }
  linearVelocity = qmVector3d(0, 0, 0);
  linearVelocityMag = forwardVelocityMag = 0.0f;
  // The history is cleared as well, so that no speed from before the restore is left in it.
  for (int i = 0; i < 30; ++i) {
    lastVelocity[i] = qmVector3d(0, 0, 0);
    lastVelocityMag[i] = 0.0f;
  }
  const Phys::Vector3 back = toPhys(lastValidPos) * 0.01f;
  chassis->setDisplayToWorldTransform(back, lastValidPhysOrient);
  crashBike->setDisplayToWorldTransform(back, lastValidPhysOrient);
}

// The chassis leads while riding and crashBike in a crash. The other body is moved along, so a
// change of crashState carries on from the same pose.
void PhysBike::updateModelObjectFromPhys() {
  Phys::Vector3 p;
  Phys::Quaternion r;
  if (crashState == 0) {
    chassis->getDisplayToWorldTransform(p, r);
    crashBike->setDisplayToWorldTransform(p, r);
  } else {
    crashBike->getDisplayToWorldTransform(p, r);
    chassis->setDisplayToWorldTransform(p, r);
  }
  validPositionOrientationCheck(p, r);
}

// The quarter turn takes the model's axes to the chassis's. The check at the end stores the turned
// pose in qOrientation, so set that afresh before each call or the turn is added twice.
void PhysBike::updatePhysFromModelObject() {
  const Phys::Vector3 p = toPhys(position) * 0.01f;
  const float h = 0.70710677f;  // cos and sin of 45 degrees: a quarter turn about x
  const Phys::Quaternion r = toPhys(qOrientation) * Phys::Quaternion(h, h, 0.0f, 0.0f);
  chassis->setDisplayToWorldTransform(p, r);
  crashBike->setDisplayToWorldTransform(p, r);
  validPositionOrientationCheck(p, r);
}

void PhysBike::updateModelWorld() {
  CModel* model = CModel::getModelPtr();
  Phys::Toolkit* toolkit = model->physToolkit;
  // A bike placed again (after a crash) is already in the world: it is only moved.
  const bool first = chassis->m_collection == nullptr;
  if (first) {
    for (Phys::RigidBody* b : {chassis, frontWheel, backWheel, crashBike})
      toolkit->addRigidBody(b, Phys::Vector3(), Phys::Quaternion());
  }
  // The bodies were added with a blank pose, so the real one is set after that.
  updatePhysFromModelObject();
  // A bike placed again stops here, which keeps its collision interests from being registered
  // twice.
  if (!first) return;
  auto* filter = dynamic_cast<Phys::CollisionEventFilter*>(toolkit->m_defaultSubspace->m_RRResolver->getEventPipe());
  if (filter == nullptr) return;
  for (Phys::RigidBody* b : {chassis, crashBike})
    for (Phys::Primitive* p : b->m_primitives)
      filter->registerInterest(p, nullptr, 1.0f, 0.0f, Phys::CollisionEvent::defaultID);
}

// The time step is unused, so every counter below counts updates. Pose and wheel positions come
// first, the terrain is read against them, and speeds are measured before they are limited. While
// waitOnGrid returns true, riding, collisions and view flags are skipped.
void PhysBike::update(float) {
  updatePoseAndSuspension();
  placeWheels();
  updateOffTrackMessage();
  measureBikeOnce();
  applyComputerThrottleAndStartBoost();
  readWheelsAndFlags();
  senseTerrain();
  recordVelocityHistory();
  measureVelocity();
  limitSpeedsAndJumps();
  raiseGroundAndAirEvents();
  placeCentreOfMassReference();
  if (waitOnGrid()) return;
  ride();
  raiseRideFlags();
  collideAndScore();
  setViewFlags();
}

// 1-3. Pose, suspension switch and patch.
void PhysBike::updatePoseAndSuspension() {
  ++frameCountForMessage;
  notAbleToMoveEnabled = 1;
  updateModelObjectFromPhys();
  // For 50 counts after a type 2 collision the suspension is off, unless the bike has crashed.
  const bool freshHit = collidedCounter < 50 && collisionType == 2 && crashState == 0;
  m_suspension->suspensionOn = !freshHit;
  const bool onGroundNow = wheelDown(0) || wheelDown(1);
  if (freshHit && onGroundNow) {
    const qmVector3d dv = linearVelocity - lastVelocity[0];
    // Nothing has been measured yet this update, so these velocities are the last two updates'.
    // The test finds a hit that changed the speed sharply and threw the bike along its own up
    // vector.
    if (std::fabs(dv.x) + std::fabs(dv.y) + std::fabs(dv.z) > 11.574074f && linearVelocity * upDir > 0.5f &&
        lastLinearVelocity * upDir < 0.25f)
      suspensionPatchCounter = 10;
  }
  if (crashState == 0 && onGroundNow && suspensionPatchCounter != 0) {
    // For up to 10 updates the earlier velocity, without its vertical part, replaces the one from
    // the hit. Leaving the ground or crashing ends this at once.
    lastLinearVelocity.y = 0.0f;
    chassis->m_linearVelocity = toPhys(lastLinearVelocity);
    linearVelocity = lastLinearVelocity;
    --suspensionPatchCounter;
  } else if (!onGroundNow || crashState != 0) {
    suspensionPatchCounter = 0;
  }
}

// 4. Wheel positions.
void PhysBike::placeWheels() {
  // The position is at the rear wheel, with the front wheel about 168 units ahead. The axes are
  // still the last update's, as getBaseVectors runs later.
  wheelPos[0] = position + forwardDir * 167.9992f + upDir * getFrontWheelSuspensionCompression();
  wheelPos[1] = position + upDir * getBackWheelSuspensionCompression();
  bikePos = position;
}

// 5. Off-track message.
void PhysBike::updateOffTrackMessage() {
  // A human rider's message stays up until a crash clears it here or isOffTrack is reset
  // elsewhere; the spline test below is then not reached.
  if (isOffTrack && isHumanOnTrack(*this)) {
    trackToHudOffTrack = 2;
  } else {
    qmVector3d at, tangent;
    float d2 = 0.0f;
    const bool found =
        CSplineManager::getSplineManager()->getPoint(curWayTime, static_cast<SplineType>(0), at, tangent);
    if (found) qmMath::qmMathVectorDistanceSquared(&d2, &at, &bikePos);
    // The limit is 4000 units, or 40 m, squared. Having no spline point also counts as on track.
    if (!found || d2 < 1.6e7f) {
      isOffTrack = 0;
      trackToHudOffTrack = 8;
    }
  }
  if (crashing) {
    isOffTrack = 0;
    trackToHudOffTrack = 8;
  }
}

// 6. The first update measures the bike.
void PhysBike::measureBikeOnce() {
  // A wheel base of 0 marks an unmeasured bike, which waitOnGrid and placeCentreOfMassReference
  // test as well. placeWheels must have run before.
  if (wheelBase == 0.0f) {
    qmMath::qmMathVectorDistance(&wheelBase, &wheelPos[1], &wheelPos[0]);
    bikeLength = wheelBase + 2.0f * 100.0f * m_wheels->m_wheelsRadius[1];
    // Filling the whole history gives each entry a usable place before the bike has moved.
    for (int i = 0; i < 30; ++i) {
      safePos[i] = bikePos;
      safeDir[i] = forwardDir;
    }
    setAttributes();
  }
}

// 7-8. Computer throttle and the start boost.
void PhysBike::applyComputerThrottleAndStartBoost() {
  // Jump help and nitro need full throttle; otherwise the packet's value comes back from
  // lastThrottleZero.
  if (isCPU)
    throttleZero = (jumpAssist || jumpConsistencyPending || jumpConsistencyAssist || nitroState != NO_NITRO)
                       ? 1.0f
                       : lastThrottleZero;
  if (canBoost == 2) startBoostCounter = 60;
  if (startBoostCounter != 0) {
    // The push rises as the counter falls: 0 at 60, 0.2 at 57 and full from 45 down.
    const float s = std::fmin(1.0f, static_cast<float>(60 - startBoostCounter) / 15.0f);
    addChassisVelocity(fForwardDir * (750.0f * s * chassis->m_massInv));
    --startBoostCounter;
  }
}

// 9-11. Last update's flags kept, race clock, base vectors and the wheels' contacts.
void PhysBike::readWheelsAndFlags() {
  // The flags are rebuilt from nothing each update; setViewFlags later needs the old set.
  lastFlags = flags;
  flags = 0;
  bikeStats.raceTime = globalTime - CStats::startTime;
  bikeStats._currentLapTime = globalTime - bikeStats._currentLapTimeStamp;
  bikeStats.calculateHoleShot();
  getBaseVectors();
  lastWheelInfo[0] = wheelInfo[0];
  lastWheelInfo[1] = wheelInfo[1];
  wheelInfo[0] = m_wheels->m_wheelsInfo[0];
  wheelInfo[1] = m_wheels->m_wheelsInfo[1];
}

// 12-16. Terrain, wheelie condition, direction, distances to the ground and the camera's point.
void PhysBike::senseTerrain() {
  // Needs the wheel positions from placeWheels and the axes from getBaseVectors.
  bikeTerrainInfo();
  getTerrainType();
  getWheelieCondition();
  // The forward speed is still the last update's, and a standing bike counts as moving forward.
  movingForward = forwardVelocityMag >= 0.0f;
  crashFindDistancesToGround();
  crashResetPoints();
  cameraLookAtPos = bikePos + upDir * 15.0f + forwardDir * 100.0f;
  zeroVelocity();
}

// 17. Velocity history.
void PhysBike::recordVelocityHistory() {
  // Must run before measureVelocity, while linearVelocity still holds the last update's value.
  lastLinearVelocity = linearVelocity;
  lastLinearVelocityMag = linearVelocityMag;
  for (int i = 29; i >= 1; --i) {
    lastVelocity[i] = lastVelocity[i - 1];
    lastVelocityMag[i] = lastVelocityMag[i - 1];
  }
  lastVelocity[0] = linearVelocity;
  lastVelocityMag[0] = linearVelocityMag;
  // A reversal or near stop gets a zero entry between the two velocities: 10 followed by -3 along
  // one axis is kept as -3, 0, 10. The oldest entry drops out.
  if (lastVelocity[0] * lastVelocity[1] < 0.25f) {
    for (int i = 29; i >= 2; --i) {
      lastVelocity[i] = lastVelocity[i - 1];
      lastVelocityMag[i] = lastVelocityMag[i - 1];
    }
    lastVelocity[1] = qmVector3d(0, 0, 0);
    lastVelocityMag[1] = 0.0f;
  }
}

// 18. This update's velocity.
void PhysBike::measureVelocity() {
  linearVelocity = toQm(crashState == 0 ? chassis->m_linearVelocity : crashBike->m_linearVelocity);
  qmMath::qmMathVectorLength(&linearVelocityMag, &linearVelocity);
  // The part of the velocity along the heading, negative when the bike rolls backwards.
  forwardVelocityMag = linearVelocity * forwardDir;
  if (std::fabs(forwardVelocityMag) < kStillSpeed) forwardVelocityMag = 0.0f;
  // The speed taken at the start of a jump then drifts by 0.025 an update, down while rising
  // (negative y) and up while falling. The speedometer shows it in the air.
  if (framesInAir == 1) inAirLinearVelocityMag = linearVelocityMag;
  inAirLinearVelocityMag += linearVelocity.y < 0.0f ? -0.025f : 0.025f;
}

// 19. Speed limits and jump speeds.
void PhysBike::limitSpeedsAndJumps() {
  zeroVelocity();
  limitMaximumSpeed();
  if (crashState == 0) {
    jumpSpeed();
    jumpAngle();
    landSpeed();
    drivingOnObjects();
  }
  // Limited a second time, so that whatever speed the jump steps leave is held to the maximum too.
  limitMaximumSpeed();
}

// 20. Ground and air events.
void PhysBike::raiseGroundAndAirEvents() {
  if (crashState == 0) {
    const bool anyDown = wheelDown(0) || wheelDown(1);
    if (wheelDown(0) && wheelDown(1)) {
      m_engine->enableEngineBoost();
    } else {
      m_engine->disableEngineBoost();
    }
    if (held(BIKEACTION_BRAKE)) flags |= bikeFlagBit(BIKE_BRAKING);
    flags |= bikeFlagBit(anyDown ? BIKE_ON_GROUND : BIKE_OFF_GROUND);
    // Clearing inAir makes the landing flag last for one update per jump.
    if (inAir && anyDown) {
      flags |= bikeFlagBit(BIKE_LAND);
      bikeLandCounter = 0;
      inAir = 0;
    }
    ++bikeLandCounter;
    // A jump counts as landed on the tenth update from touchdown, the landing update included, if
    // the bike is not in a crash then.
    if (bikeLandCounter == 10) bikeStats.jumpLandSuccessful(bikePos, globalTime);
    // Read before the counter is cleared below, so it still holds the length of the flight.
    crashLand = crashFramesInAir >= 6 && anyDown;
    if (!anyDown) {
      // The two counters have different heights, 15 and 36 units, so a low hop can count towards a
      // hard landing without counting as a jump.
      if (minDistToGround > 15.0f) ++crashFramesInAir;
      if (minDistToGround > 36.0f) ++framesInAir;
    } else {
      crashFramesInAir = 0;
      lastFramesInAir = framesInAir;
      framesInAir = 0;
    }
    // Five counted updates make a take-off, which leaves small bumps out of the jump statistics.
    if (framesInAir == 5) {
      flags |= bikeFlagBit(BIKE_TAKEOFF);
      bikeStats.jumpStart(bikePos, globalTime);
      inAir = 1;
      takeOffPos = bikePos;
    }
    if (inAir) flags |= bikeFlagBit(BIKE_INAIR);
  } else {
    bikeStats.jumpLandFailed(globalTime);
  }
}

// 21. Centre-of-mass reference point.
void PhysBike::placeCentreOfMassReference() {
  // The offset to the chassis's centre is stored along the bike's right, up and forward axes, so
  // it turns with the bike. It is measured again until the wheel base is known.
  if (!initialized) {
    const qmVector3d off =
        qmVector3d(chassis->m_position.x * 100.0f, chassis->m_position.y * 100.0f, chassis->m_position.z * 100.0f) -
        bikePos;
    comPosOff = qmVector3d(off * rightDir, off * upDir, off * forwardDir);
    initialized = wheelBase != 0.0f;
  }
  bikeCenterOfMassPos = position + rightDir * comPosOff.x + upDir * comPosOff.y + forwardDir * comPosOff.z;
}

// 22. Waiting on the grid: full brake, no lean, crash grace held. True while the bike waits: the update
// stops here.
bool PhysBike::waitOnGrid() {
  if (startRace == 0 || wheelBase == 0.0f) {
    if (startRace == 0) {
      // Recorded on each waiting update, so the last pose before the start remains;
      // collideAndScore parks the first finisher there.
      startPosition = bikePos;
      startOrientation = q;
      startDir = forwardDir;
      m_input->m_steeringWheelInput = 0.0f;
      m_input->m_brakePedalInput = 1.0f;
      m_input->m_acceleratorPedalInput = 0.0f;
      // The lean is eased towards upright through the filter, not snapped.
      leanRot = leanFilter.step(0.0f);
      constraint->setAngle(leanRot);
      postCrashCounter = 180;
      invulnerabilityCounter = 0;
    }
    return true;
  }
  return false;
}

// 23. Riding.
void PhysBike::ride() {
  if (crashState == 0) {
    checkForAbruptVelocityChange();
    groundCrash();
    inAirAttitudeTest();
    m_engine->setEngineBoost(throttleZero);
    dampenAngularVelocity();
    control();
    preLoad();
    inAirAdjust();
    // One source of extra gravity applies, never their sum: the crash first, then jump
    // consistency, then the preload. Positive y is down.
    const float extra = crashExtraGravity != 0.0f             ? crashExtraGravity
                        : jumpConsistencyExtraGravity != 0.0f ? jumpConsistencyExtraGravity
                                                              : preLoadExtraGravity;
    m_aerodynamics->m_extraGravity = Phys::Vector3(0.0f, extra, 0.0f);
    nitroBoost();
    riderDisplacement();
    m_engine->setVelocity(linearVelocityMag);
    // Without throttle a crawl is treated as standing. This changes the measured values, not the
    // chassis's velocity.
    if (!held(BIKEACTION_ACCEL) && linearVelocityMag < kStillSpeed) {
      linearVelocityMag = 0.0f;
      linearVelocity = qmVector3d(0, 0, 0);
    } else if (linearVelocityMag > kStillSpeed) {
      leanTargetEnabled = 0;
    }
  }
}

// 24-27. Stuck counter, particle trail, front wheel turn and throttle flags.
void PhysBike::raiseRideFlags() {
  // No way made on the throttle: barely moving, or rolling backwards on the ground. A bike that cannot
  // climb a steep face rocks back down it faster than 5 km/h every second or so, the throttle held
  // throughout, and would never count as stuck on its speed alone.
  const bool rollingBack = forwardVelocityMag < 0.0f && (wheelDown(0) || wheelDown(1));
  // One update that fails any of these tests restarts the count. notAbleToMoveEnabled is set again
  // at each update's start, so clearing it holds for that update only.
  if (crashState == 0 && notAbleToMoveEnabled && held(BIKEACTION_ACCEL) && !held(BIKEACTION_BRAKE) &&
      (linearVelocityMag < 2.3148148f || rollingBack)) {
    ++notAbleToMove;
  } else {
    notAbleToMove = 0;
  }
  if (CQmGame::performance < PERFORMANCE_SLOW) emitParticleTrail();
  frontWheelTurnLeft = frontWheelTurnRight = 0;
  if (held(BIKEACTION_LEFT_TURN) || (flags & bikeFlagBit(BIKE_LEFT_TURN))) {
    frontWheelTurnLeft = 1;
  } else if (held(BIKEACTION_RIGHT_TURN) || (flags & bikeFlagBit(BIKE_RIGHT_TURN))) {
    frontWheelTurnRight = 1;
  }
  // One of the two is set on each update that gets this far, so coasting and braking both show as
  // BIKE_DECEL.
  flags |= bikeFlagBit(held(BIKEACTION_ACCEL) ? BIKE_ACCEL : BIKE_DECEL);
  if (throttleWheelie) flags |= bikeFlagBit(BIKE_THROTTLE_UP);
}

// 28. Collisions, checkpoints, track bonus, world edge and crash.
void PhysBike::collideAndScore() {
  collide();
  checkPoint();
  if (!isCPU) trackBonus.update(this);
  checkForWorldEdgeCrash();
  crashUpdate();

  // The race's first bike to complete its last lap is parked back at the
  // start, once per race (the latch is the race's, cleared at its set-up).
  if (CQmGame::gameOptions != nullptr && curLap == CQmGame::gameOptions->duration &&
      CQmGame::takeFirstFinisherParking())
    setStartPos(startPosition, startDir);
}

// 29. View flags.
void PhysBike::setViewFlags() {
  // Joining two updates' flags keeps a brief one, such as BIKE_LAND, visible for two updates.
  viewFlags = lastFlags | flags;
  if (crashOnGround) {
    // Set in flags too, so that the next update carries it over through lastFlags.
    flags |= bikeFlagBit(BIKE_CRASH_ONGROUND);
    viewFlags |= bikeFlagBit(BIKE_CRASH_ONGROUND);
  }
}
