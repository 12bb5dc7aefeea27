// CRiderModel's body, its update state machine and the free body's limits
// (the pose classification is in rider_crash_state.cpp).
#include "game/bike/rider_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/random.h"
#include "game/model/resource_storage.h"
#include "game/world/world_model.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/events.h"
#include "physics/dynamics/resolver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"
#include "physics/math/matrix3.h"

using namespace bike_math;

namespace {

constexpr float kTopSpeed = 13.8888884f;  // 30 / 2.16

// Scales the vector down to length `most` and keeps its direction. A zero vector comes back as it
// is, since 0 > most fails for the limits used here and nothing is divided by len.
qmVector3d capped(qmVector3d v, float most) {
  float len = 0.0f;
  qmVector3d w = v;
  qmMath::qmMathVectorLength(&len, &w);
  return len > most ? v * (most / len) : v;
}

qmQuaternion qmOf(const Phys::Quaternion& r) {
  qmQuaternion m;
  m.S = r.m_real;
  m.Axis.x = r.m_imag.x;
  m.Axis.y = r.m_imag.y;
  m.Axis.z = r.m_imag.z;
  return m;
}

// Ends with the body free and active. Both callers write the pose and the two velocities
// afterwards, so they don't depend on what the toggling leaves of them.
void resetBody(Phys::RigidBody* body) {
  body->setPinned(true);
  body->setActive(false, true);
  body->setPinned(false);
  body->setActive(true, true);
}

}  // namespace

CRiderModel::CRiderModel(int bike, int descriptionId) : PhysRigidObject(descriptionId), bikeId(bike) {
  Q_Identity(&lastValidCrashOrient);
  Q_Identity(&lastValidQmOrient);
  for (qmVector3d& c : crashCorner) c = qmVector3d(0, 0, 0);
  // 2. The first collision entry of the description is the rider's box.
  const CObjectDescription* description =
      descriptionResource != nullptr ? descriptionResource->get(descriptionId) : nullptr;
  // An id of -1 marks an entry without a mesh. If any link in this chain is absent, collide keeps
  // its earlier value and the body is still built, just without primitives from here.
  if (description != nullptr && !description->collisionIdList.empty() && description->collisionIdList[0] != -1 &&
      physCollideResource != nullptr)
    collide = physCollideResource->get(description->collisionIdList[0]);
  if (collide == nullptr)
    std::printf("CRiderModel: description %d has no collision mesh; the body has none\n", descriptionId);
  // Owned by this object and deleted in the destructor.
  rider = new Phys::RigidBody();
  if (collide != nullptr) collide->addCollisionToRigidBody(rider, 100.0f, 0.25f, 1.0f);
  // 3. Free, in the rider's group of its bike.
  rider->setPinned(false);
  rider->setActive(true, true);
  CModel* model = CModel::modelPtr;
  auto* b = model != nullptr ? dynamic_cast<PhysBike*>(model->getObject(bikeId)) : nullptr;
  // Groups count from 1 and 0 means none, so group 3 becomes the mask 1 << 2 = 4. The zero test
  // also keeps the shift count from going out of range. The primitives must have been added by
  // now, or the loop has nothing to mark.
  if (b != nullptr && b->riderCollisionGroup != 0)
    for (Phys::Primitive* p : rider->m_primitives) p->m_collisionGroups = 1u << (b->riderCollisionGroup - 1);
  setRigidBody(rider);
  // Cast to CModelObject* before it is stored, because collisionHandler casts the stored pointer
  // back to exactly that type. Storing plain `this` could give a different address.
  rider->m_userInfo = static_cast<CModelObject*>(this);
  // 4-5.
  if (model != nullptr) updateModelWorld();
  // Mass, inertia and volume are set by hand after the collision mesh has been added, so these
  // fixed figures come last.
  rider->setMass(3000.0f);
  rider->m_restitution = 0.0f;
  Phys::Matrix3 inertia;
  inertia(0, 0) = 150.0f;
  inertia(1, 1) = 150.0f;
  inertia(2, 2) = 100.0f;
  rider->setInertia(inertia);
  rider->recomputeTransform();
  rider->m_volume = 20000.0f;
  riderFromBikeDist = 0.0f;
  riderCenterOfMassPos = toQm(rider->m_position) * 100.0f;
}

// Takes the body out of the toolkit before deleting it, or the toolkit would keep a pointer to
// freed memory. A body that is in no collection is only deleted.
CRiderModel::~CRiderModel() {
  CModel* model = CModel::modelPtr;
  if (model != nullptr && model->physToolkit != nullptr && rider->m_collection != nullptr)
    model->physToolkit->removeRigidBody(rider);
  delete rider;
  rider = nullptr;
  rigidBody = nullptr;
}

// rider and rigidBody must name the same body, so they are set together here. A body held before
// is not deleted.
void CRiderModel::setRigidBody(Phys::RigidBody* body) {
  rider = body;
  rigidBody = body;
}

// Needs CModel::modelPtr and its toolkit to exist; the constructor checks only the first. The body
// is added at a default pose, and the next call moves it to the object's real one.
void CRiderModel::updateModelWorld() {
  Phys::Toolkit* toolkit = CModel::modelPtr->physToolkit;
  toolkit->addRigidBody(rider, Phys::Vector3(), Phys::Quaternion());
  updatePhysFromModelObject();
  auto* filter = dynamic_cast<Phys::CollisionEventFilter*>(toolkit->m_defaultSubspace->m_RRResolver->getEventPipe());
  if (filter == nullptr) return;
  for (Phys::Primitive* p : rider->m_primitives)
    filter->registerInterest(p, nullptr, 1.0f, 0.0f, Phys::CollisionEvent::defaultID);
}

// Writes the object's pose to the body with no validity check and leaves the last valid pose
// alone. Model units are a hundredth of physics units, hence 0.01 here and 100 on the way back.
void CRiderModel::placeBody() { rider->setDisplayToWorldTransform(toPhys(position) * 0.01f, toPhys(qOrientation)); }

void CRiderModel::updatePhysFromModelObject() {
  const Phys::Vector3 p = toPhys(position) * 0.01f;
  const Phys::Quaternion q = toPhys(qOrientation);
  rider->setDisplayToWorldTransform(p, q);
  validPositionOrientationCheck(p, q);
}

void CRiderModel::updateModelObjectFromPhys() {
  Phys::Vector3 p;
  Phys::Quaternion q;
  rider->getDisplayToWorldTransform(p, q);
  validPositionOrientationCheck(p, q);
}

// Accepts the pose into the object and remembers it, or puts both body and object back to the last
// accepted one. Body and object therefore agree on return, whichever way the pose was travelling.
void CRiderModel::validPositionOrientationCheck(Phys::Vector3 pos, Phys::Quaternion q) {
  const qmVector3d p = toQm(pos) * 100.0f;
  float d2 = 0.0f;
  // In state 1, the world edge throw, d2 stays 0 and the pose is accepted however far it jumped.
  if (riderState != 1) qmMath::qmMathVectorDistanceSquared(&d2, &p, &lastValidPos);
  // The limit is 5000 units squared: a jump of 4000 gives 16000000 and passes, one of 6000 gives
  // 36000000 and is rejected. A NaN distance also fails this comparison and so is rolled back.
  if (d2 < 25000000.0f) {
    lastValidPos = p;
    lastValidQmOrient = qmOf(q);
    lastValidPhysOrient = q;
    position = p;
    qOrientation = lastValidQmOrient;
    return;
  }
  // Both velocities are cleared, so the motion that carried the body away does not go on from the
  // restored pose.
  resetBody(rider);
  position = lastValidPos;
  qOrientation = lastValidQmOrient;
  rider->m_linearVelocity = Phys::Vector3();
  rider->m_angularVelocity = Phys::Vector3();
  rider->setDisplayToWorldTransform(toPhys(lastValidPos) * 0.01f, lastValidPhysOrient);
}

void CRiderModel::collisionHandler(CModelObject*, const Phys::CollisionEvent& event) {
  // The partner that is not a rider bounces at most a quarter.
  for (Phys::Collidable* c : {event.m_objectA, event.m_objectB}) {
    if (c == nullptr || c->m_entity == nullptr) continue;
    // userInfo has to hold a CModelObject pointer or null. Null makes the cast yield null, so such
    // a body counts as a partner and is clamped. The new restitution stays on the partner after
    // the contact.
    if (dynamic_cast<CRiderModel*>(static_cast<CModelObject*>(c->m_entity->m_userInfo)) != nullptr) continue;
    if (auto* body = dynamic_cast<Phys::RigidBody*>(c->m_entity))
      body->m_restitution = std::clamp(body->m_restitution, 0.0f, 0.25f);
  }
}

// Looked up by id on each call instead of being cached. The result is null without a model or when
// the object is no PhysBike, so callers must test it.
PhysBike* CRiderModel::bike() const {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<PhysBike*>(model->getObject(bikeId)) : nullptr;
}

// The body's local x is right, y is forward and z runs up the spine. Call it after the pose
// changes and before the ground distances, crash state or damping, which all read these three
// vectors.
void CRiderModel::getBaseVectors() {
  Phys::Vector3 p;
  Phys::Quaternion r;
  rider->getDisplayToWorldTransform(p, r);
  rightDir = toQm(r.getRotatedPos(Phys::Vector3(1, 0, 0)));
  forwardDir = toQm(r.getRotatedPos(Phys::Vector3(0, 1, 0)));
  upDir = toQm(r.getRotatedPos(Phys::Vector3(0, 0, 1)));
}

void CRiderModel::findDistancesToGround() {
  // 1. A box around the waist, 140 along the spine, 70 across.
  const qmVector3d c = position + rightDir * waistOffset.x + upDir * waistOffset.y + forwardDir * waistOffset.z;
  static const float kSides[4][2] = {{35, 35}, {35, -35}, {-35, -35}, {-35, 35}};
  qmVector3d corner[8], normal[8];
  float dist[8], height[8];
  int number[8];
  CWorldModel* world = currentWorldModel();
  for (int i = 0; i < 8; ++i) {
    // Corners 0 to 3 are the head end and 4 to 7 the other end; the rest test below relies on this
    // numbering.
    const float along = i < 4 ? 70.0f : -70.0f;
    corner[i] = c + upDir * along + rightDir * kSides[i % 4][0] + forwardDir * kSides[i % 4][1];
    // Without a world the ground is a level plane at height 0, with its normal pointing up.
    height[i] = 0.0f;
    normal[i] = qmVector3d(0.0f, -1.0f, 0.0f);
    if (world != nullptr) world->getHeightAndNormalAt(corner[i].x, corner[i].z, height[i], normal[i]);
    // World y grows downwards, so a positive distance is above ground. With ground at 0, a corner
    // at y = -30 gives 30, and one at y = 10 gives -10, sunk by 10.
    dist[i] = height[i] - corner[i].y;
    number[i] = i;
  }
  // 2-3. Lowest first.
  for (int i = 0; i < 7; ++i) {
    // The five arrays are swapped together so that one index keeps meaning one corner; number[]
    // remembers which corner it was.
    for (int j = i + 1; j < 8; ++j) {
      if (dist[j] < dist[i]) {
        std::swap(dist[i], dist[j]);
        std::swap(corner[i], corner[j]);
        std::swap(normal[i], normal[j]);
        std::swap(height[i], height[j]);
        std::swap(number[i], number[j]);
      }
    }
  }
  // 4. At rest only with a head-end corner down on ground across the spine.
  validCrashRestPos = 0;
  // Looks at the four lowest corners. An upright body on level ground has 4 to 7 there and fails.
  // A dot product under 0.25 means the spine lies within about 14.5 degrees of the ground plane.
  // Contact itself is not tested here.
  for (int i = 0; i < 4; ++i)
    if (number[i] < 4 && std::fabs(normal[i] * upDir) < 0.25f) validCrashRestPos = 1;
  // 5.
  crashDistToGround = dist[0];
  crashCornerNormal = normal[0];
  // The corners are published in sorted order, so entries 0 to 3 are the lowest four, the ones
  // freeBody considers for dust.
  for (int i = 0; i < 8; ++i) {
    crashCorner[i] = corner[i];
    crashCornerOnGround[i] = crashCornerDistToGround[i] <= 0.0f ? 1 : 0;
    crashCornerDistToGround[i] = dist[i];
    heightAtCorner[i] = height[i];
  }
  crashOnGround = crashDistToGround <= 0.0f ? 1 : 0;
}

// Reads the axes, the ground distance, crashMoving and validCrashRestPos, so it has to run after
// the steps that compute them for this frame. Without a bike the crash counter is taken as 0.
void CRiderModel::dampenCrashVelocity() {
  const PhysBike* b = bike();
  const float k = b != nullptr ? static_cast<float>(b->crashCounter) : 0.0f;
  // 1. Grip fades.
  rider->m_friction = getSlopePoint(0.0f, 0.5f, 60.0f, 0.25f, 120.0f, 0.125f, k);
  // 2. Spin limits.
  Phys::Vector3 w = rider->m_angularVelocity;
  const float len = std::sqrt(w.dot(w));
  if (len > 37.0370369f) w = w * (37.0370369f / len);
  const Phys::Vector3 up = toPhys(upDir), rt = toPhys(rightDir), fw = toPhys(forwardDir);
  const float lu = getSlopePoint(0.0f, 50.0f, 300.0f, 30.0f, 360.0f, 20.0f, k);
  const float lr = getSlopePoint(0.0f, 25.0f, 300.0f, 20.0f, 360.0f, 10.0f, k);
  const float lf = getSlopePoint(0.0f, 25.0f, 300.0f, 25.0f, 360.0f, 10.0f, k);
  // The spin is split along the three body axes, each part is clamped, and the sum is rebuilt,
  // which works because the axes are square to each other. A spin of 30 about the right axis under
  // a limit of 25 becomes 25, then 24.5 with a fade of 1.
  const float u = std::clamp(w.dot(up), -lu, lu), r = std::clamp(w.dot(rt), -lr, lr),
              f = std::clamp(w.dot(fw), -lf, lf);
  const float fade = getSlopePoint(0.0f, 1.0f, 120.0f, 1.0f, 300.0f, 0.95f, k);
  rider->m_angularVelocity = (up * u + rt * r + fw * f) * (0.98f * fade);
  // 3. Speed limits.
  Phys::Vector3 v = rider->m_linearVelocity;
  // Negative y is upwards. High above the ground only the rise is limited, and falling is left
  // free; near the ground only the fall is limited.
  if (crashDistToGround > 100.0f) {
    v.y = std::max(v.y, -2.31481481f);
  } else {
    v.y = std::min(v.y, 9.25925922f);
  }
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  // Sideways speed never exceeds the speed recorded at the throw. The second test avoids dividing
  // by zero.
  if (horizontal > crashVelocityMag && horizontal > 0.0f) {
    v.x *= crashVelocityMag / horizontal;
    v.z *= crashVelocityMag / horizontal;
  }
  float d2 = 0.0f;
  qmMath::qmMathVectorDistanceSquared(&d2, &position, &crashPos);
  // Squared distances from where the throw began: beyond 2000 units a fifth of the horizontal
  // speed goes on each call, between 1000 and 2000 only a fiftieth.
  if (d2 > 4000000.0f) {
    v.x *= 0.8f;
    v.z *= 0.8f;
  } else if (d2 > 1000000.0f) {
    v.x *= 0.98f;
    v.z *= 0.98f;
  }
  rider->m_linearVelocity = v;
  // 4. A small lift near the ground while moving.
  if (crashDistToGround < 100.0f && crashMoving) rider->m_linearVelocity += Phys::Vector3(0.0f, -5.0f / 60.0f, 0.0f);
  // 5. Nearly still: no sliding.
  const Phys::Vector3 s = rider->m_linearVelocity;
  // The vertical part is kept, so a nearly still body can still drop.
  if (std::sqrt(s.dot(s)) < 0.92592591f) {
    rider->m_linearVelocity.x = 0.0f;
    rider->m_linearVelocity.z = 0.0f;
  }
  // 6. It keeps turning until it can rest.
  if (!validCrashRestPos) {
    const Phys::Vector3 a = rider->m_angularVelocity;
    const float al = std::sqrt(a.dot(a));
    // A zero spin has no direction to scale up, so the x axis is picked. A slower spin keeps its
    // axis and is raised to the minimum: 1.0 is multiplied by 2.31.
    if (al == 0.0f) {
      rider->m_angularVelocity = Phys::Vector3(2.31481481f, 0.0f, 0.0f);
    } else if (al < 2.31481481f) {
      rider->m_angularVelocity = a * (2.31481481f / al);
    }
  }
}

// Runs for one frame: it sets state 4 at once, gives the body its starting velocity and records
// the first pose that freeBody can fall back to.
void CRiderModel::throwOff(PhysBike& b) {
  riderState = 4;
  crashing = 1;
  riderFromBikeDist = 0.0f;
  rider->setPinned(false);
  rider->setActive(true, true);
  crashPos = position;
  qmVector3d v = b.preCrashVelocity;
  float len = 0.0f;
  qmVector3d w = v;
  qmMath::qmMathVectorLength(&len, &w);
  crashVelocityMag = len;
  // The recorded magnitude is capped along with the velocity, since dampenCrashVelocity later uses
  // it as the horizontal limit.
  if (len > kTopSpeed) {
    v = v * (kTopSpeed / len);
    crashVelocityMag = kTopSpeed;
  }
  v.y = std::clamp(v.y, -4.62962961f, 9.25925922f);
  rider->m_linearVelocity = toPhys(v);
  getBaseVectors();
  findDistancesToGround();
  lastValidCrashPos = position;
  if (crashDistToGround < 0.0f) {
    position = position + upDir * -crashDistToGround;
    lastValidCrashPos = position;
    placeBody();
  }
  lastValidCrashOrient = qOrientation;
  lastValidCrashLinearVel = capped(toQm(rider->m_linearVelocity), kTopSpeed);
  lastValidCrashAngularVel = capped(toQm(rider->m_angularVelocity), kTopSpeed);
  // Zero makes publishWithHysteresis take the next crash state immediately, without waiting for
  // its counter.
  crashCount = 0;
}

// One frame of the thrown rider. The order matters: the pose gives the axes, the axes give the
// ground distances, setRiderCrashState uses both and sets crashMoving, and the damping reads all
// of it.
void CRiderModel::freeBody(PhysBike& b) {
  updateModelObjectFromPhys();
  getBaseVectors();
  findDistancesToGround();
  setRiderCrashState();
  dampenCrashVelocity();
  qmVector3d p = position;
  // Only the remembered pose is shifted; the live body stays where the physics put it.
  if (crashDistToGround < 10.0f) p = p + upDir * -crashDistToGround;
  float d = 0.0f;
  qmMath::qmMathVectorDistance(&d, &position, &lastValidCrashPos);
  // A frame counts as good if the body is under 500 units from the last good pose and its lowest
  // corner is less than 75 below ground.
  if (d < 500.0f && crashDistToGround > -75.0f) {
    lastValidCrashPos = p;
    lastValidCrashOrient = qOrientation;
    lastValidCrashLinearVel = capped(toQm(rider->m_linearVelocity), kTopSpeed);
    lastValidCrashAngularVel = capped(toQm(rider->m_angularVelocity), kTopSpeed);
  } else {
    // Unlike validPositionOrientationCheck, this gives back the stored velocities, so the rider
    // goes on moving from the last good pose.
    resetBody(rider);
    position = lastValidCrashPos;
    qOrientation = lastValidCrashOrient;
    rider->m_linearVelocity = toPhys(lastValidCrashLinearVel);
    rider->m_angularVelocity = toPhys(lastValidCrashAngularVel);
    placeBody();
  }
  // The crash is over: the body is pinned and state 0 makes it follow the bike again from the next
  // update.
  if (b.crashState == 4) {
    crashing = 0;
    rider->setPinned(true);
    rider->setActive(false, true);
    riderState = 0;
  }
  if (crashMoving) {
    for (int i = 0; i < 4; ++i)
      if (crashCornerOnGround[i])
        b.emitDust(qmVector3d(crashCorner[i].x, heightAtCorner[i] - 20.0f, crashCorner[i].z), &numBackDustParticles,
                   1.0f);
  }
}

// A small machine of its own: 0 scatters the rider, 1 lets him fly, 2 hands him to freeBody. The
// pose, axes, distances and crash state are refreshed in each of the three.
void CRiderModel::worldEdgeThrow(PhysBike& b) {
  if (worldEdgeCrashState == 0) {
    qOrientation = b.qOrientation;
    riderFromBikeDist = GetRandomNumber(150.0f, 750.0f);
    placeBody();
    qmVector3d dir(GetRandomNumber(-1.0f, 1.0f), GetRandomNumber(-1.0f, 1.0f), GetRandomNumber(-1.0f, 1.0f));
    qmMath::qmMathVectorNormalize(&dir);
    position = position + dir * riderFromBikeDist;
    placeBody();
    rider->setPinned(false);
    rider->setActive(true, true);
    crashCount = 0;
    worldEdgeCrashStateCounter = 0;
    worldEdgeCrashState = 1;
    rider->m_linearVelocity = toPhys(b.preCrashVelocity);
    float spin[3];
    for (float& c : spin) {
      c = GetRandomNumber(2.0f, 5.0f) / 2.16f;
      if (GetRandomNumber(0.0f, 1.0f) != 0.0f) c = -c;
    }
    rider->m_angularVelocity = Phys::Vector3(spin[0], spin[1], spin[2]);
    worldEdgeThrowDistance = GetRandomNumber(200.0f, 800.0f);
  } else if (worldEdgeCrashState == 1) {
    // The counter is raised at the end of the frame that reset it, so this branch first sees 1.
    // The rider thus copies the bike's velocity for ten frames, 1 to 10.
    if (worldEdgeCrashStateCounter < 11) rider->m_linearVelocity = toPhys(b.linearVelocity);
    if (worldEdgeCrashStateCounter >= 61 && (crashDistToGround < 100.0f || b.crashState == 3)) worldEdgeCrashState = 2;
  } else if (worldEdgeCrashState == 2) {
    // This path skips throwOff, so the fallback pose and the speed limit that freeBody needs are
    // set here.
    lastValidCrashPos = position;
    lastValidCrashOrient = qOrientation;
    const Phys::Vector3 v = rider->m_linearVelocity;
    crashVelocityMag = std::sqrt(v.dot(v));
    riderState = 4;
  }
  updateModelObjectFromPhys();
  getBaseVectors();
  findDistancesToGround();
  setRiderCrashState();
  ++worldEdgeCrashStateCounter;
}

void CRiderModel::update(float) {
  // Removes the draw offset added at the end of the last update. Otherwise the 15 units set by
  // setRiderCrashState would pile up frame after frame.
  if (riderState != 0) position = internalRiderPos;
  PhysBike* b = bike();
  drawOffset = qmVector3d(0, 0, 0);
  if (b != nullptr) {
    // The bike can force the world edge throw from whichever state the rider is in, and its inner
    // machine starts again from 0.
    if (b->crashState == 1 && b->worldEdgeCrashState == 0) {
      riderState = 1;
      worldEdgeCrashState = 0;
    }
    switch (riderState) {
      case 0:
        lastValidPos = position;
        lastValidQmOrient = qOrientation;
        qOrientation = b->qOrientation;
        placeBody();
        if (b->crashing) riderState = 2;
        break;
      case 2: {
        qOrientation = b->qOrientation;
        placeBody();
        // The push is three parts vertical, on the side crashUpDir points to, and one part
        // crashUpDir. For (0.6, -0.8, 0) that gives (0.15, -0.95, 0), times riderFromBikeDist.
        const qmVector3d u(0.0f, b->crashUpDir.y < 0.0f ? -1.0f : 1.0f, 0.0f);
        position = position + (u * 0.75f + b->crashUpDir * 0.25f) * riderFromBikeDist;
        placeBody();
        if (b->riderCrashing) riderState = 3;
        break;
      }
      case 3:
        throwOff(*b);
        break;
      case 4:
        freeBody(*b);
        break;
      case 1:
        worldEdgeThrow(*b);
        break;
      default:
        break;
    }
  }
  // The undisplaced position is saved before the offset goes on, because the next update starts
  // from it.
  internalRiderPos = position;
  position = internalRiderPos + drawOffset;
  riderCenterOfMassPos = toQm(rider->m_position) * 100.0f;
}
