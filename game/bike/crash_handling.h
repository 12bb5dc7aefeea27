// PhysBike's state that crash detection, the crash and its recovery (crash_detection.cpp, crash_handling.cpp,
// crash_reset.cpp) work on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "physics/math/quaternion.h"

class CModelObject;
class CRiderModel;

// The crash: detection's records (collisions, abrupt velocity changes, the world's edge), the crash's state and
// counters, the last valid poses to reset to, the crash body's corners, and the rider's crash body.
// The vector leads so that the struct packs as the fields did in the class body.
struct BikeCrash {
  qmVector3d lastPos{0, 0, 0};
  uint32_t frameCountForMessage = 0;
  uint8_t collided = 0;
  uint32_t collidedCounter = 40;
  uint8_t crashing = 0, recovering = 0, riderCrashing = 0;
  qmVector3d crashPos{0, 0, 0}, crashDir{0, 0, 1}, crashResetPos{0, 0, 0}, crashResetDir{0, 0, 1};
  float crashSpeed = 0.0f;
  uint32_t crashState = 0, crashType = 0, collisionType = 0, crashStartCounter = 0;
  uint8_t willCrashFlag = 0, lockSuspension = 0;
  qmVector3d lastValidPos{0, 0, 0};
  qmQuaternion lastValidQmOrient;
  Phys::Quaternion lastValidPhysOrient;
  qmVector3d lastValidCrashPos{0, 0, 0};
  qmQuaternion lastValidCrashQmOrient;
  Phys::Quaternion lastValidCrashPhysOrient;
  uint8_t postCrashHitGround = 1;
  uint32_t crashTerrainType = 0;
  uint8_t stuntCrashFlag = 0;
  // The ground-crash factor that reached the stability first in the last ground crash (its letter in
  // groundCrash: 'A' change of velocity ... 'N' stuck), for logs; 0 before any.
  char groundCrashFactor = 0;
  uint32_t crashCounter = 0, postCrashCounter = 0;
  int32_t invulnerabilityCounter = 0;
  qmVector3d safeDir[30];
  qmVector3d safePos[30];
  uint8_t crashOnGround = 0, crashMoving = 0;
  uint8_t validCrashRestPos = 0;
  int32_t abruptVelocityChangeCounter = 300, sideOfSteepHillCounter = 0, collideCounterNoVelocity = 0;
  CRiderModel* rider = nullptr;  // the rider's crash body (not owned; the model's table holds it)
  qmVector3d lastValidCrashDir{0, 0, 1};
  qmVector3d lastValidCrashLinearVel{0, 0, 0}, lastValidCrashAngularVel{0, 0, 0};
  uint8_t crashEnabled = 1;
  // The crash body's box corners (model units), lowest first, and which
  // touched the ground; a crash sliding along the ground raises dust there.
  uint8_t crashCornerOnGround[8] = {};
  qmVector3d cornerNormal[8];
  qmVector3d crashCorner[8];
  float crashCornerDistToGround[8] = {};
  uint8_t worldEdgeCrashEnable = 1, worldEdgeCrash = 0;
  uint32_t worldEdgeCrashState = 0;
  int32_t worldEdgeCrashCounter = 0;
  float cpuCrashScale = 1.0f;
  uint8_t bikeRiderCollisionOn = 0;
  float crashDistToGround = 0.0f;
  qmVector3d preCrashVelocity{0, 0, 0};
  CModelObject* collisionObject = nullptr;  // the object last touched; compared, never followed
  qmVector3d collisionObjectPos{0, 0, 0};
  uint32_t collisionObjectCounter = 0;
  qmVector3d collisionNormal{0, 0, 0};
  float collisionStartTime = 0.0f;
};
