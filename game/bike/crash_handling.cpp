// The crash's own states: once a crash is requested the riding chassis is
// frozen and the crash body takes the bike's motion for 180 updates, tumbling
// under damping and sanity checks while the rider is thrown; then the bike is
// put back upright (crash_reset.cpp finds where) and input returns at the
// first wheel contact. Between crashes crashUpdate runs the grace counters
// and records safe points.
#include <algorithm>
#include <cmath>

#include "game/bike/bike_camera.h"
#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/world/world_model.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/collidable.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_solver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

namespace {

constexpr float kCrashBodyTopSpeed = 13.8888884f;  // 30 / 2.16

Phys::CollisionDetector* detector() {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? model->getCollisionDetector() : nullptr;
}

// v scaled down to length `most` when longer.
qmVector3d capped(qmVector3d v, float most) {
  float len = 0.0f;
  qmVector3d w = v;
  qmMath::qmMathVectorLength(&len, &w);
  return len > most ? v * (most / len) : v;
}

CModelObject* ownerOf(const Phys::Collidable* c) {
  return c != nullptr && c->m_entity != nullptr ? static_cast<CModelObject*>(c->m_entity->m_userInfo) : nullptr;
}

}  // namespace

// --- Shared steps (also used by the world-edge throw) ---

void PhysBike::suspendInput() {
  m_input->m_acceleratorPedalInput = m_input->m_brakePedalInput = m_input->m_steeringWheelInput = 0.0f;
  suspendBikePacket = 1;
  suspendedBikePacket = bikePacket;
  for (int i = 0; i < static_cast<int>(BIKEACTION_NUM_STATES); ++i) suspendedPressed[i] = pressed[i];
  bikePacket = 0;
}

void PhysBike::setOtherRacerCollisions(bool on) {
  Phys::CollisionDetector* d = detector();
  if (d == nullptr || bikeCollisionGroup == 0) return;
  for (uint32_t i = 0; i < CQmGame::numOfTotalRacers && i < 8; ++i) {
    if (i == bikeIndex) continue;
    const uint32_t pairs[4][2] = {{bikeCollisionGroup, bikeCollisionGroups[i]},
                                  {riderCollisionGroup, riderCollisionGroups[i]},
                                  {bikeCollisionGroup, riderCollisionGroups[i]},
                                  {riderCollisionGroup, bikeCollisionGroups[i]}};
    for (const auto& p : pairs) {
      if (on) {
        d->enableCollisionGroups(p[0], p[1]);
      } else {
        d->disableCollisionGroups(p[0], p[1]);
      }
    }
  }
}

void PhysBike::freezeBody(Phys::RigidBody* body) {
  body->setPinned(true);
  body->setActive(false, true);
}

void PhysBike::releaseBody(Phys::RigidBody* body) {
  body->setPinned(false);
  body->setActive(true, true);
}

void PhysBike::setCameraMode(int mode) {
  CModel* model = CModel::modelPtr;
  if (cameraId == -1 || model == nullptr) return;
  if (CBikeCamera* camera = asBikeCamera(model->getObject(cameraId))) camera->SetMode(mode);
}

void PhysBike::refreshCrashRecord() {
  lastValidCrashPos = bikePos;
  lastValidCrashQmOrient = qOrientation;
  Phys::Vector3 p;
  crashBike->getDisplayToWorldTransform(p, lastValidCrashPhysOrient);
  lastValidCrashDir = forwardDir;
  lastValidCrashLinearVel = capped(toQm(crashBike->m_linearVelocity), kCrashBodyTopSpeed);
  lastValidCrashAngularVel = capped(toQm(crashBike->m_angularVelocity), kCrashBodyTopSpeed);
}

// --- The state machine ---

void PhysBike::crashStart() {
  // 1-2. Input held, centre of mass back, the others met again; the crash
  // body takes over the chassis's motion.
  suspendInput();
  restoreCentreOfMass();
  comShiftState = lastComShiftState = 0;
  setOtherRacerCollisions(true);
  releaseBody(crashBike);
  crashBike->m_linearVelocity = toPhys(capped(toQm(chassis->m_linearVelocity), 18.5185184f));
  crashBike->m_angularVelocity = chassis->m_angularVelocity;
  freezeBody(chassis);
  // 3. 36 units above the bike, raised clear of the ground when close to it.
  Phys::Vector3 p = toPhys(bikePos + qmVector3d(0.0f, -36.0f, 0.0f)) * 0.01f;
  if (minDistToGroundLevel < 10.0f) p.y += 0.01f * (10.0f + minDistToGroundLevel);
  crashBike->m_position = p;
  crashBike->m_startPosition = p;
  crashBike->recomputeTransform();
  crashBike->recomputeBoundingVolumes();
  updateModelObjectFromPhys();
  // 4-5.
  if (!isCPU) setCameraMode(2);
  crashing = 1;
  recovering = 0;
  crashState = 3;
  // The race's crash tally: every crash the body takes over counts once.
  ++bikeStats.crashCount;
  for (Phys::WheelInfo& w : m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;
  if (rc != nullptr && csolver != nullptr) rc->removeAction(csolver);
  crashExtraGravity = 0.0f;
  findDistancesToGround();
  // 6-7. The sanity record starts where the crash began.
  const qmVector3d keep = bikePos;
  if (minDistToGroundLevel < 0.0f) bikePos.y += minDistToGroundLevel;
  refreshCrashRecord();
  bikePos = keep;
  if (minDistToGroundLevel < 0.0f) lastValidCrashPos.y = keep.y + minDistToGroundLevel;
  crashPos = lastValidCrashPos;
  crashDir = lastValidCrashDir;
  crashCounter = 0;
}

void PhysBike::crashBodyActive() {
  // 1. Overlaps: this bike's own pair (a bike with this bike's rider) and
  // pairs with this bike in them. Another racer's wedged crash body is that
  // racer's business: it does not hold this one.
  bool ownPairClear = true;
  bool bikeStuck = false;
  if (Phys::CollisionDetector* d = detector()) {
    for (const Phys::CollidablePair& pair : d->getInterpenetrations()) {
      CModelObject* a = ownerOf(pair.objectA);
      CModelObject* b = ownerOf(pair.objectB);
      const bool aBike = dynamic_cast<PhysBike*>(a) != nullptr, bBike = dynamic_cast<PhysBike*>(b) != nullptr;
      CModelObject* mine = static_cast<CModelObject*>(rider);
      if (rider != nullptr && ((aBike && b == mine) || (bBike && a == mine))) ownPairClear = false;
      if ((a == this || b == this) && ownPairClear) bikeStuck = true;
    }
  }
  // 2. The rider leaves at counter 2; bike and rider meet from 10 on once clear.
  if (crashCounter == 2) {
    bikeRiderCollisionOn = 0;
    riderCrashing = 1;
  }
  if (crashCounter >= 10 && !bikeRiderCollisionOn && ownPairClear) {
    if (Phys::CollisionDetector* d = detector())
      if (bikeCollisionGroup != 0) d->enableCollisionGroups(bikeCollisionGroup, riderCollisionGroup);
    bikeRiderCollisionOn = 1;
  }
  // 3-5. Sanity: a jump, a sinking or an overlap puts the body back.
  float d = 0.0f;
  qmMath::qmMathVectorDistance(&d, &bikePos, &lastValidCrashPos);
  if (minDistToGroundLevel < 0.0f) bikePos.y += minDistToGroundLevel;
  if (d < 1000.0f && minDistToGroundLevel > -36.0f && !bikeStuck) {
    refreshCrashRecord();
  } else {
    resetBody(crashBike);
    position = lastValidCrashPos;
    qOrientation = lastValidCrashQmOrient;
    crashBike->m_linearVelocity = toPhys(lastValidCrashLinearVel);
    crashBike->m_angularVelocity = toPhys(lastValidCrashAngularVel);
    const Phys::Vector3 back = toPhys(lastValidCrashPos) * 0.01f;
    chassis->setDisplayToWorldTransform(back, lastValidCrashPhysOrient);
    crashBike->setDisplayToWorldTransform(back, lastValidCrashPhysOrient);
    validPositionOrientationCheck(back, lastValidCrashPhysOrient);
    wheelPos[0] = position + forwardDir * 167.999207f + upDir * getFrontWheelSuspensionCompression();
    wheelPos[1] = position + upDir * getBackWheelSuspensionCompression();
    bikePos = position;
    findDistancesToGround();
    lastValidCrashPos = bikePos;
    if (minDistToGroundLevel < 0.0f) lastValidCrashPos.y += minDistToGroundLevel;
  }
  // 6. The crash lasts 180 updates.
  if (crashCounter >= 180) {
    crashState = 4;
    invulnerabilityCounter = 180;
    flags |= bikeFlagBit(BIKE_RECOVER);
  } else {
    dampenCrashVelocity(crashBike);
    flags |= bikeFlagBit(BIKE_CRASH);
  }
}

void PhysBike::crashUpdate() {
  const uint32_t state = crashState;
  switch (state) {
    case 1:
      return;  // the world-edge throw runs in checkForWorldEdgeCrash
    case 2:
      crashStart();
      break;
    case 3:
      crashBodyActive();
      break;
    case 4: {
      const TrackType track = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR;
      if (track == TRACKTYPE_BAJA || track == TRACKTYPE_FREESTYLE) {
        findNonSplineCrashResetPos();
      } else {
        findSplineCrashResetPos();
      }
      crashing = 0;
      recovering = 1;
      riderCrashing = 0;
      freezeBody(chassis);
      recover();
      freezeBody(crashBike);
      setStartPos(crashResetPos, crashResetDir);
      if (!isCPU) setCameraMode(1);
      flags |= bikeFlagBit(BIKE_RECOVER);
      postCrashHitGround = 0;
      crashState = 5;
      break;
    }
    case 5:
      flags = 0;  // this update's events are dropped
      constraint->setAngle(0.0f);
      releaseBody(chassis);
      freezeBody(chassis);
      releaseBody(chassis);
      crashState = 0;
      recovering = 0;
      break;
    default:
      break;
  }
  if (state >= 2 && state <= 5) {
    ++crashCounter;
    return;
  }
  if (state != 0) return;

  // Riding. 1. Input resumes at the first wheel contact after a reset.
  const bool anyDown = wheelDown(0) || wheelDown(1);
  if (!postCrashHitGround && anyDown) {
    postCrashHitGround = 1;
    if (suspendBikePacket) {
      bikePacket = suspendedBikePacket;
      for (int i = 0; i < static_cast<int>(BIKEACTION_NUM_STATES); ++i) pressed[i] = suspendedPressed[i];
      suspendBikePacket = 0;
    }
  }
  // 2. Grace counters; bike-to-bike contact returns after 180 updates.
  ++postCrashCounter;
  if (invulnerabilityCounter > 0) --invulnerabilityCounter;
  if (postCrashCounter == 180 && bikeCollisionGroup != 0) {
    if (Phys::CollisionDetector* d = detector()) {
      for (uint32_t i = 0; i < CQmGame::numOfTotalRacers && i < 8; ++i)
        if (i != bikeIndex) d->enableCollisionGroups(bikeCollisionGroup, bikeCollisionGroups[i]);
    }
  }
  // 3. Safe points along the way.
  float d2 = 0.0f;
  qmMath::qmMathVectorDistanceSquared(&d2, &bikePos, &safePos[0]);
  if (anyDown && !drivingOnObject && levelGround && d2 > 1000000.0f) {
    for (int i = 29; i >= 1; --i) {
      safePos[i] = safePos[i - 1];
      safeDir[i] = safeDir[i - 1];
    }
    safeDir[0] = forwardDir;
    safePos[0] = bikePos;
  }
}

void PhysBike::dampenCrashVelocity(Phys::RigidBody* body) {
  const float k = static_cast<float>(crashCounter);
  const Phys::Vector3 up = toPhys(upDir), fw = toPhys(forwardDir), rt = toPhys(rightDir);
  const Phys::Vector3 w = body->m_angularVelocity;
  float u = w.dot(up), f = w.dot(fw), r = w.dot(rt);
  // 1. The crash starts with a forced sideways roll.
  if (crashCounter < 10 && std::fabs(f) < 9.25925922f) f = f < 0.0f ? -9.25925922f : 9.25925922f;
  // 2. Spin limits that tighten as the crash goes on.
  const float limit = getSlopePoint(0.0f, 20.0f, 60.0f, 10.0f, 180.0f, 5.0f, k) / 2.16f;
  u = std::clamp(u, -limit, limit);
  f = std::clamp(f, -limit, limit);
  r = std::clamp(r, -limit, limit);
  body->m_angularVelocity = rt * r + up * u + fw * f;
  // 3. Grip fades.
  body->m_friction = getSlopePoint(0.0f, 1.0f, 120.0f, 1.0f, 300.0f, 0.25f, k);
  // 4. Speed limits; slower still when flying back the way it came.
  Phys::Vector3 v = body->m_linearVelocity;
  v.y = std::clamp(v.y, -6.94444418f, 13.8888884f);
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  if (horizontal > kCrashBodyTopSpeed) {
    float most = kCrashBodyTopSpeed;
    float d2 = 0.0f;
    qmMath::qmMathVectorDistanceSquared(&d2, &bikePos, &crashPos);
    qmVector3d a(linearVelocity.x, 0.0f, linearVelocity.z), b(preCrashVelocity.x, 0.0f, preCrashVelocity.z);
    qmMath::qmMathVectorNormalize(&a);
    qmMath::qmMathVectorNormalize(&b);
    if (crashState != 1 && d2 > 3240000.0f && a * b < -0.5f) most = 4.62962961f;
    v.x *= most / horizontal;
    v.z *= most / horizontal;
  }
  body->m_linearVelocity = v;
  // 5. It keeps tumbling until it can rest on its side.
  if (!validCrashRestPos) {
    const Phys::Vector3 s = body->m_angularVelocity;
    const float len = std::sqrt(s.dot(s));
    if (len == 0.0f) {
      body->m_angularVelocity = Phys::Vector3(2.31481481f, 0.0f, 0.0f);
    } else if (len < 2.31481481f) {
      body->m_angularVelocity = s * (2.31481481f / len);
    }
  }
  // 6. A small lift near the ground while moving.
  if (crashDistToGround < 100.0f && crashMoving)
    body->m_linearVelocity += Phys::Vector3(0.0f, -5.0f * body->m_mass, 0.0f) * (body->m_massInv / 60.0f);
}

void PhysBike::crashFindDistancesToGround() {
  if (crashState < 2 || crashState > 5) {
    crashOnGround = crashMoving = 0;
    return;
  }
  // 1. A box around the bike; corners 0-3 face the rider's side.
  const qmVector3d c = bikePos + forwardDir * (0.5f * wheelBase - 10.0f) + upDir * 30.0f;
  const float along = 0.5f * bikeLength - 10.0f;
  static const float kSigns[8][3] = {{1, 1, 1},  {1, -1, 1},  {1, -1, -1},  {1, 1, -1},
                                     {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}};
  qmVector3d corner[8];
  float dist[8];
  qmVector3d normal[8];
  int number[8];
  CWorldModel* world = currentWorldModel();
  for (int i = 0; i < 8; ++i) {
    corner[i] =
        c + upDir * (60.0f * kSigns[i][0]) + forwardDir * (along * kSigns[i][1]) + rightDir * (29.0f * kSigns[i][2]);
    float h = 0.0f;
    normal[i] = qmVector3d(0.0f, -1.0f, 0.0f);
    if (world != nullptr) world->getHeightAndNormalAt(corner[i].x, corner[i].z, h, normal[i]);
    dist[i] = h - corner[i].y;
    number[i] = i;
  }
  // 2. Lowest first; a later slot moves forward only when strictly lower.
  for (int i = 0; i < 7; ++i) {
    for (int j = i + 1; j < 8; ++j) {
      if (dist[j] < dist[i]) {
        std::swap(dist[i], dist[j]);
        std::swap(corner[i], corner[j]);
        std::swap(normal[i], normal[j]);
        std::swap(number[i], number[j]);
      }
    }
  }
  // 3. It may rest once it lies on its side.
  crashDistToGround = dist[0];
  validCrashRestPos = 0;
  for (int i = 0; i < 4; ++i)
    if (number[i] < 4 && std::fabs(normal[i] * upDir) < 0.25f) validCrashRestPos = 1;
  // 4-5.
  for (int i = 0; i < 8; ++i) {
    crashCornerOnGround[i] = crashCornerDistToGround[i] < 0.0f ? 1 : 0;
    crashCorner[i] = corner[i];
    cornerNormal[i] = normal[i];
    crashCornerDistToGround[i] = dist[i];
  }
  crashOnGround = crashDistToGround < 0.0f ? 1 : 0;
  crashMoving = linearVelocityMag > 0.92592591f ? 1 : 0;
}

void PhysBike::recover() {
  leanPercent = 0.0f;
  if (Phys::CollisionDetector* d = detector())
    if (bikeCollisionGroup != 0) d->disableCollisionGroups(bikeCollisionGroup, riderCollisionGroup);
  bikeRiderCollisionOn = 0;
  setOtherRacerCollisions(false);
  if (rc != nullptr && csolver != nullptr) rc->addAction(csolver, 0);
  constraint->setAngle(0.0f);
  lockSuspension = 0;
  crashExtraGravity = 0.0f;
}
