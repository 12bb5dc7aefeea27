// CRiderModel: the rider's own body in the physics world, one per racer. While
// seated it follows the bike; when the bike's crash throws him off it becomes a
// free, tumbling body, kept plausible by spin and speed limits and by putting
// back a state that jumped or sank into the ground, and classified every
// update into one of 70 crash poses (RiderCrashState) that the rider view
// turns into an animation. It reads the bike's crash state and never drives
// the bike.
//
// Units as the bike's: positions in world units (y down), the body in metres.
// The body's frame has x right, y forward, z up along the spine; the rider's
// collision (common index 74) is one box 0.7 x 0.7 x 1.4 m centred on the
// waist. `waistOffset`, `headOffset` and `LFootOffset` stay 0 until the rider
// view fills them from the skeleton.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/model/phys_rigid_object.h"

class CPhysCollide;
class PhysBike;

enum RiderCrashState : uint32_t {
  ONGROUND_ROLLING_LOG = 0,
  ONGROUND_ROLLING_SOMMERSAULT,
  ONGROUND_ROLLING_CARTWHEEL,
  INAIR_ROLLING_LOG,
  INAIR_ROLLING_SOMMERSAULT,
  INAIR_ROLLING_CARTWHEEL,
  ONGROUND_STANDING_FORWARD,  // 6
  ONGROUND_STANDING_BACKWARD,
  ONGROUND_STANDING_SIDEWAYS,
  ONGROUND_STANDING,
  INAIR_STANDING_FORWARD,
  INAIR_STANDING_BACKWARD,
  INAIR_STANDING_SIDEWAYS,
  INAIR_STANDING,
  ONGROUND_UPSIDEDOWN_FORWARD,  // 14
  ONGROUND_UPSIDEDOWN_BACKWARD,
  ONGROUND_UPSIDEDOWN_SIDEWAYS,
  ONGROUND_UPSIDEDOWN,
  INAIR_UPSIDEDOWN_FORWARD,
  INAIR_UPSIDEDOWN_BACKWARD,
  INAIR_UPSIDEDOWN_SIDEWAYS,
  INAIR_UPSIDEDOWN,
  ONGROUND_ONBACK_HEADDOWN_FORWARD,  // 22
  ONGROUND_ONBACK_HEADDOWN_BACKWARD,
  ONGROUND_ONBACK_HEADDOWN_SIDEWAYS,
  ONGROUND_ONBACK_HEADDOWN,
  ONGROUND_ONBACK_HEADUP_FORWARD,
  ONGROUND_ONBACK_HEADUP_BACKWARD,
  ONGROUND_ONBACK_HEADUP_SIDEWAYS,
  ONGROUND_ONBACK_HEADUP,
  INAIR_ONBACK_HEADDOWN_FORWARD,  // 30
  INAIR_ONBACK_HEADDOWN_BACKWARD,
  INAIR_ONBACK_HEADDOWN_SIDEWAYS,
  INAIR_ONBACK_HEADDOWN,
  INAIR_ONBACK_HEADUP_FORWARD,
  INAIR_ONBACK_HEADUP_BACKWARD,
  INAIR_ONBACK_HEADUP_SIDEWAYS,
  INAIR_ONBACK_HEADUP,
  ONGROUND_ONFRONT_HEADUP_FORWARD,  // 38
  ONGROUND_ONFRONT_HEADUP_BACKWARD,
  ONGROUND_ONFRONT_HEADUP_SIDEWAYS,
  ONGROUND_ONFRONT_HEADUP,
  ONGROUND_ONFRONT_HEADDOWN_FORWARD,
  ONGROUND_ONFRONT_HEADDOWN_BACKWARD,
  ONGROUND_ONFRONT_HEADDOWN_SIDEWAYS,
  ONGROUND_ONFRONT_HEADDOWN,
  INAIR_ONFRONT_HEADUP_FORWARD,  // 46
  INAIR_ONFRONT_HEADUP_BACKWARD,
  INAIR_ONFRONT_HEADUP_SIDEWAYS,
  INAIR_ONFRONT_HEADUP,
  INAIR_ONFRONT_HEADDOWN_FORWARD,
  INAIR_ONFRONT_HEADDOWN_BACKWARD,
  INAIR_ONFRONT_HEADDOWN_SIDEWAYS,
  INAIR_ONFRONT_HEADDOWN,
  ONGROUND_ONSIDE_HEADDOWN_FORWARD,  // 54
  ONGROUND_ONSIDE_HEADDOWN_BACKWARD,
  ONGROUND_ONSIDE_HEADDOWN_SIDEWAYS,
  ONGROUND_ONSIDE_HEADDOWN,
  ONGROUND_ONSIDE_HEADUP_FORWARD,
  ONGROUND_ONSIDE_HEADUP_BACKWARD,
  ONGROUND_ONSIDE_HEADUP_SIDEWAYS,
  ONGROUND_ONSIDE_HEADUP,
  INAIR_ONSIDE_HEADDOWN_FORWARD,  // 62
  INAIR_ONSIDE_HEADDOWN_BACKWARD,
  INAIR_ONSIDE_HEADDOWN_SIDEWAYS,
  INAIR_ONSIDE_HEADDOWN,
  INAIR_ONSIDE_HEADUP_FORWARD,
  INAIR_ONSIDE_HEADUP_BACKWARD,
  INAIR_ONSIDE_HEADUP_SIDEWAYS,
  INAIR_ONSIDE_HEADUP  // 69
};
static_assert(INAIR_ONSIDE_HEADUP == 69, "70 crash poses");

class CRiderModel : public PhysRigidObject {
 public:
  // The bike's object index and the rider's object description (its first
  // collision entry is the rider's box; none leaves the body without primitives).
  CRiderModel(int bikeId, int descriptionId);
  ~CRiderModel() override;
  CRiderModel(const CRiderModel&) = delete;
  CRiderModel& operator=(const CRiderModel&) = delete;

  void update(float dt) override;
  void doAction(const CPacket&, float) override {}
  void collisionHandler(CModelObject* other, const Phys::CollisionEvent& event) override;
  void updatePhysFromModelObject() override;
  void updateModelObjectFromPhys() override;
  void setRigidBody(Phys::RigidBody* body) override;
  Phys::RigidBody* getRigidBody(int) override { return rider; }

  // Steps of update (rider_model.cpp, rider_crash_state.cpp).
  void setRiderCrashState();
  void dampenCrashVelocity();
  void findDistancesToGround();
  void getBaseVectors();
  void updateModelWorld();
  void validPositionOrientationCheck(Phys::Vector3 pos, Phys::Quaternion q);

  int32_t bikeId = -1;
  uint8_t crashing = 0;
  CPhysCollide* collide = nullptr;   // not owned
  Phys::RigidBody* rider = nullptr;  // owned
  float crashVelocityMag = 0.0f;
  qmVector3d forwardDir{0, 0, 1}, rightDir{1, 0, 0}, upDir{0, -1, 0};
  RiderCrashState riderCrashState = ONGROUND_STANDING;
  uint32_t riderCrashStateCounter = 0;
  uint32_t crashCount = 0;
  uint8_t lastRiderCrashOnGround = 0, lastRiderCrashRolling = 0;
  qmVector3d crashPos{0, 0, 0};
  qmVector3d lastValidCrashPos{0, 0, 0};
  qmQuaternion lastValidCrashOrient;
  qmVector3d lastValidCrashLinearVel{0, 0, 0}, lastValidCrashAngularVel{0, 0, 0};
  qmVector3d waistOffset{0, 0, 0}, headOffset{0, 0, 0}, LFootOffset{0, 0, 0};
  float riderFromBikeDist = 0.0f;
  qmVector3d lastValidPos{0, 0, 0};
  qmQuaternion lastValidQmOrient;
  Phys::Quaternion lastValidPhysOrient;
  uint32_t riderState = 0;  // 0 seated, 1 world-edge throw, 2 bike crashing, 3 thrown, 4 free body
  uint32_t worldEdgeCrashState = 0;
  int32_t worldEdgeCrashStateCounter = 0;
  float crashDistToGround = 0.0f;
  qmVector3d crashCornerNormal{0, -1, 0};
  qmVector3d crashCorner[8];
  float crashCornerDistToGround[8] = {};
  float numBackDustParticles = 0.0f;
  qmVector3d drawPosition{0, 0, 0};
  qmVector3d drawOffset{0, 0, 0};
  qmVector3d internalRiderPos{0, 0, 0};
  float worldEdgeThrowDistance = 0.0f;
  float heightAtCorner[8] = {};
  uint8_t crashOnGround = 0, crashMoving = 0;
  uint8_t crashCornerOnGround[8] = {};
  uint8_t validCrashRestPos = 0;
  qmVector3d riderCenterOfMassPos{0, 0, 0};

 private:
  // setRiderCrashState's last step (rider_crash_state.cpp): the state found is published when the crash starts,
  // when the ground or rolling flag changes, or when it has held for seven updates.
  void publishWithHysteresis(uint32_t state, bool nowRolling);
  PhysBike* bike() const;
  void placeBody();
  void throwOff(PhysBike& b);
  void freeBody(PhysBike& b);
  void worldEdgeThrow(PhysBike& b);
};
