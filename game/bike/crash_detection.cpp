// Crash detection: when a rider comes off the bike. Bad ground contacts and
// landings (groundCrash), a bad attitude in the air (inAirAttitudeTest),
// contacts with track objects and other bikes (collisionHandler records them,
// collide acts on them), being stuck, and the world's edge all end in
// startCrash, which freezes the pre-crash state for the crash handling.
#include <algorithm>
#include <cmath>

#include "engine/base/vector_matrix.h"
#include "game/bike/bike_camera.h"
#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/records/race_state.h"
#include "game/world/world_model.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_solver.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

namespace {

constexpr int32_t kOptionContactCrash = 0x200000;  // judged contacts and the stuck test may crash
constexpr int32_t kOptionRepeatCrash = 0x400000;   // repeated and object contacts may crash
constexpr float kStillSpeed = 0.92592591f;         // 2 / 2.16
// The sine of twice the 30-degree launch angle, as the range equation in the world-edge throw
// needs it.
constexpr float kSin60 = 0.8660254f;

// Reads as off when there are no game options, so the crashes that depend on these bits cannot
// start then.
bool option(int32_t bit) { return CQmGame::gameOptions != nullptr && (CQmGame::gameOptions->gameOptions & bit) != 0; }

TrackType trackType() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR; }

qmVector3d flat(qmVector3d v) {
  v.y = 0.0f;
  return unit(v);
}

// The cast is unchecked: it relies on m_userInfo holding a CModelObject pointer, or null.
CModelObject* ownerOf(const Phys::Collidable* c) {
  return c != nullptr && c->m_entity != nullptr ? static_cast<CModelObject*>(c->m_entity->m_userInfo) : nullptr;
}

}  // namespace

// Moves the bike from riding (0) to crash requested (2), which crashUpdate picks up through
// crashStart. Callers need not check the state first: a request is dropped while a crash is under
// way or postCrashCounter, raised on riding updates, is below 180. The first accepted request
// therefore wins and later ones change nothing.
void PhysBike::startCrash(int type) {
  if (crashState == 1) return;
  // Limits pile-ups: a CPU bike ignores ground and attitude crashes while two or more other bikes
  // are in some crash state. Contact crashes (types 2 and 3) are not held back.
  if ((type == 0 || type == 1) && isCPU) {
    int crashingOthers = 0;
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers && i < 8; ++i) {
      const PhysBike* other = CQmGame::bike[i];
      if (other != nullptr && other != this && other->crashState != 0) ++crashingOthers;
    }
    if (crashingOthers >= 2) return;
  }
  if (crashState != 0 || postCrashCounter < 180) return;
  // Speed is the highest of history entries 1-29 and direction comes from entry 5, so entry 0 has
  // no say and a speed already lost to the impact does not weaken the throw.
  float top = 0.0f;
  for (int i = 1; i < 30; ++i) top = std::max(top, lastVelocityMag[i]);
  preCrashVelocity = unit(lastVelocity[5]) * top;
  crashUpDir = upDir;
  crashForwardDir = forwardDir;
  crashRightDir = rightDir;
  crashState = 2;
  // A recent counted contact overrides the caller's type. For example, startCrash(0) from
  // groundCrash with collisionObjectCounter at 1 is recorded as type 2. The counter must be read
  // here before it is cleared below.
  crashType = (type != 2 && collisionObjectCounter != 0) ? 2u : static_cast<uint32_t>(type);
  collisionObjectCounter = 0;
  willCrashFlag = 0;
  inStunt = 0;
  // Stays set for the whole crash; recover() clears it.
  lockSuspension = 1;
}

// The further the bike is rolled, the more pitch it is allowed: the upper limit goes from 110
// degrees at roll 0 to 150 at roll 60, the lower one from 100 to 130. A pitch of 120 thus crashes
// an upright bike but not one rolled by 60.
void PhysBike::inAirAttitudeTest() {
  if (!inAir) return;
  const float r = std::fabs(bikeRoll);
  const float upper = getSlopePoint(0.0f, 110.0f, 60.0f, 150.0f, 90.0f, 150.0f, r);
  const float lower = getSlopePoint(0.0f, 100.0f, 60.0f, 130.0f, 100.0f, 130.0f, r);
  if (bikePitch > upper || bikePitch < -lower) startCrash(1);
}

// Records a contact for collide() to act on later in collided, collisionType and willCrashFlag.
// Repeated contacts and hard hits on objects are the exception and call startCrash directly.
void PhysBike::collisionHandler(CModelObject* other, const Phys::CollisionEvent& event) {
  if (crashState == 1) return;
  auto* otherBike = dynamic_cast<PhysBike*>(other);
  const bool isRider = dynamic_cast<CRiderModel*>(other) != nullptr;
  const bool isWorld = dynamic_cast<CWorldModel*>(other) != nullptr;
  crashSpeed = event.m_nrv;
  collisionNormal = unit(toQm(event.m_normal));
  Phys::Collidable* mine = nullptr;
  Phys::Collidable* theirs = nullptr;
  if (dynamic_cast<PhysBike*>(ownerOf(event.m_objectA)) != nullptr) {
    mine = event.m_objectA;
    theirs = event.m_objectB;
  } else if (dynamic_cast<PhysBike*>(ownerOf(event.m_objectB)) != nullptr) {
    mine = event.m_objectB;
    theirs = event.m_objectA;
  }
  // Limits the bounce of whatever was hit, unless it is a bike or a rider. This changes the other
  // body itself, so the lower restitution outlasts the contact.
  if (otherBike == nullptr && !isRider && theirs != nullptr && theirs->m_entity != nullptr) {
    auto* body = dynamic_cast<Phys::RigidBody*>(theirs->m_entity);
    if (body != nullptr) body->m_restitution = std::clamp(body->m_restitution, 0.0f, 0.25f);
  }
  // Jump assistance and pre-load end at any contact.
  cancelJumpHelp();

  // The body that carries the motion is the chassis while riding and the crash body afterwards;
  // contacts of the other one are ignored. collide() raises collidedCounter once per call, so a
  // contact that resets it blocks further ones for 21 calls, and one long scrape is not counted on
  // every update.
  Phys::Entity* active = crashState == 0 ? static_cast<Phys::Entity*>(chassis) : crashBike;
  if (mine == nullptr || mine->m_entity != active || other == nullptr || collidedCounter < 21) return;

  // Counts contacts in a row with one object; a different object starts again at 1. Setting
  // changeInVelCounter to 10 makes changeOfVelocity skip its next 10 tests, so the jolt of this
  // contact is not also judged as a ground crash.
  const auto countContact = [this, other](bool sameObject) {
    if (sameObject) {
      ++collisionObjectCounter;
    } else {
      collisionObjectCounter = 1;
      collisionObject = other;
      collisionObjectPos = other->position;
    }
    collisionStartTime = globalTime;
    changeInVelCounter = 10;
  };

  if (otherBike != nullptr) {
    collided = 1;
    collidedCounter = 0;
    if (crashState != 0) {
      collisionObject = other;
      return;
    }
    collisionType = 2;
    countContact(collisionObject == other);
    // The fourth counted contact with the same bike brings this one down and marks the other to be
    // judged in its own collide().
    if (collisionObjectCounter >= 4 && option(kOptionRepeatCrash)) {
      collided = 0;
      startCrash(3);
      otherBike->willCrashFlag = 1;
    }
    // The components are signed: a bike struck from behind by a faster one has a negative forward
    // part, which does not count against it.
    const qmVector3d dv = linearVelocity - otherBike->linearVelocity;
    const float m = std::max({forwardDir * dv, upDir * dv, rightDir * dv});
    float c = 1.0f;
    // Extra tolerance by position. With the other bike behind, c stays 1 and adds the full 9.26;
    // with it ahead, c falls with distance, from 1 at zero to 0 at one bike length, so half a
    // length adds 4.63.
    const qmVector3d toOther = otherBike->position - bikePos;
    if (toOther * forwardDir >= 0.0f && bikeLength != 0.0f) {
      float d = 0.0f;
      qmMath::qmMathVectorDistance(&d, &bikePos, &otherBike->position);
      c = 1.0f - std::min(1.0f, d / bikeLength);
    }
    // Leaning lowers the tolerance: upright gives 1, a roll of 33 gives 1 - 33/55 = 0.4, the
    // player's floor. CPU bikes stop at 0.75, reached at 13.75.
    const float k = std::max(isCPU ? 0.75f : 0.4f, 1.0f - std::min(1.0f, std::fabs(bikeRoll) / 55.0f));
    const float t = k * (attributes.otherBikeDeltaSpeedTolerance / 2.16f + 9.25925922f * c);
    // y grows downward, so the height test means the other bike is more than 75 units below this
    // one. A normal pointing against upDir, a strong roll or four frames in the air also crash,
    // whatever the speed.
    const bool crash = m > t || otherBike->position.y - bikePos.y > 75.0f || collisionNormal * upDir < -0.75f ||
                       std::fabs(bikeRoll) > 30.0f || framesInAir >= 4;
    // The verdict is left for collide(), which applies it if the contact option is on. Two CPU
    // bikes do not mark themselves here.
    if (crash && !(isCPU && otherBike->isCPU)) willCrashFlag = 1;
    changeInVelCounter = 10;
    return;
  }
  // While riding, touching a rider has no effect on the crash records; during a crash it is noted
  // as a contact.
  if (isRider) {
    if (crashState != 0) {
      collided = 1;
      collidedCounter = 0;
      collisionObject = other;
    }
    return;
  }
  // Ground contacts are judged by groundCrash instead.
  if (isWorld) return;
  collided = 1;
  collidedCounter = 0;
  collisionType = 1;
  if (crashState != 0) {
    collisionObject = other;
    return;
  }
  const qmVector3d& p = other->position;
  // The position must match exactly too, so an object that has moved since the last contact starts
  // a new count.
  countContact(collisionObject == other && p.x == collisionObjectPos.x && p.y == collisionObjectPos.y &&
               p.z == collisionObjectPos.z);
  if (collisionObjectCounter >= 4 && option(kOptionRepeatCrash)) {
    collided = 0;
    startCrash(2);
  }
  // The limit depends on the surface: a vertical face (normal y of 0) allows 10 / 2.16 = 4.63, a
  // level one (y of 1) half of that, 2.31. If the repeat test above has already started the crash,
  // this second request is dropped.
  const float t = (10.0f - 5.0f * std::fabs(collisionNormal.y)) / 2.16f;
  if (crashSpeed >= t) {
    collided = 0;
    startCrash(2);
  }
}

// Acts on what collisionHandler recorded. collidedCounter is the time since the last contact in
// calls: below 10 the contact can still cause a crash, from 10 to 39 a stopped bike may be turned
// away from the obstacle. It must run once per update for these windows to hold.
void PhysBike::collide() {
  if (crashState == 1) return;
  if (collided) {
    flags |= bikeFlagBit(BIKE_COLLIDE);
    collided = 0;
    collidedCounter = 0;
  }
  // A marked bike crashes by the recorded type. Otherwise an object contact needs a sudden change
  // of speed within the last 30 checks, as checkForAbruptVelocityChange measures it. willCrashFlag
  // survives a refused request and is tried again while the window lasts.
  if (collidedCounter < 10 && crashState == 0) {
    if (willCrashFlag) {
      if (option(kOptionContactCrash)) startCrash(static_cast<int>(collisionType));
    } else if (abruptVelocityChangeCounter < 30) {
      collided = 0;
      if (collisionType == 1 && option(kOptionRepeatCrash)) startCrash(2);
    }
  }
  if (collidedCounter >= 10 && collidedCounter < 40 && linearVelocityMag < 1.38888884f && crashState == 0) {
    float target = 0.0f;
    bool turning = true;
    if (held(BIKEACTION_LEFT_TURN)) {
      target = 3.5f;
    } else if (held(BIKEACTION_RIGHT_TURN)) {
      target = -3.5f;
    } else {
      turning = false;
    }
    // Lets a nearly stopped bike turn on the spot. The spin about the front wheel's ground normal
    // is replaced by the filtered rate, while the parts along a and b, the two directions in the
    // ground plane, are carried over.
    if (turning && linearVelocityMag < 0.462962955f) {
      const float rate = filterSAV.step(target);
      const Phys::Vector3 n = toPhys(wheelNormVec[0]);
      const Phys::Vector3 a = n.cross(toPhys(rightDir));
      const Phys::Vector3 b = a.cross(n);
      const Phys::Vector3 w = chassis->m_angularVelocity;
      chassis->m_angularVelocity = n * rate + a * w.dot(a) + b * w.dot(b);
    }
  }
  if (crashState == 0) {
    // Contacts more than 3.0 of globalTime apart do not add up to a repeated crash.
    if (globalTime - collisionStartTime > 3.0f) {
      collisionObjectCounter = 0;
      collisionObject = nullptr;
    }
    if (collisionObjectCounter != 0) {
      // Stuck against the object: throttle held with almost no speed for more than 60 calls in a
      // row. Releasing the throttle or gaining speed starts the count again. As the contact
      // counter is not zero here, startCrash records this as type 2.
      if (held(BIKEACTION_ACCEL) && linearVelocityMag < kStillSpeed) {
        ++collideCounterNoVelocity;
      } else {
        collideCounterNoVelocity = 0;
      }
      if (collideCounterNoVelocity > 60 && option(kOptionContactCrash)) startCrash(3);
    } else {
      collideCounterNoVelocity = 0;
    }
  }
  ++collidedCounter;
}

// Sets abruptVelocityChangeCounter to 0 on a sudden change and otherwise lets it grow, so it tells
// how many checks ago the last one was.
void PhysBike::checkForAbruptVelocityChange() {
  ++abruptVelocityChangeCounter;
  const float k = std::max(isCPU ? 0.75f : 0.4f, 1.0f - std::min(1.0f, std::fabs(bikeRoll) / 55.0f));
  const qmVector3d u = unit(linearVelocity);
  const float s = linearVelocity * u;
  float x = 0.0f;
  // Each past velocity is measured along the present direction and compared with the present
  // speed. At a speed of 4 now, an entry that ran 14 along the same line gives 10.
  for (int i = 0; i < 30; ++i) x = std::max(x, std::fabs(lastVelocity[i] * u - s));
  // A powerslide or near standstill adds to the change, so a smaller real one is enough to reach
  // the tolerance.
  if ((flags & (bikeFlagBit(BIKE_POWERSLIDE_LEFT) | bikeFlagBit(BIKE_POWERSLIDE_RIGHT))) != 0) {
    x += 16.2037029f;
  } else if (linearVelocityMag < kStillSpeed) {
    x += 2.31481481f;
  }
  if (x >= attributes.objectDeltaSpeedTolerance * k / 2.16f) abruptVelocityChangeCounter = 0;
}

// What groundCrash weighs each factor against, and the worst factor so far.
struct PhysBike::GroundCrashCheck {
  float t = 0.0f;  // the stability: a factor at or over it crashes
  float g = 1.0f;  // the track's share of the landing impact
  bool front = false, back = false;
  qmVector3d n;    // the ground's normal under the wheels down
  float h = 0.0f;  // how far the last velocity ran along the bike (level, unit)
  bool slidingAllowed = false;
  float worst = 0.0f;
  char first = 0;  // the factor that reached t first
  // Passing t itself as f forces a crash, which is how the yes-or-no tests below use it. The first
  // letter to reach t is kept even if a later factor is larger.
  void factor(float f, char id) {
    if (f >= t && first == 0) first = id;
    worst = std::max(worst, f);
  }
};

// Each check rates one danger against the same stability, and the worst decides. Their order
// matters for the record alone: groundCrashFactor gets the first letter that reached the limit.
void PhysBike::groundCrash() {
  GroundCrashCheck c;
  c.t = attributes.stability * (isCPU ? cpuCrashScale : 1.0f);
  const TrackType track = trackType();
  c.g = track == TRACKTYPE_BAJA ? 0.8f : track == TRACKTYPE_FREESTYLE ? 0.725f : 1.0f;
  c.front = wheelDown(0);
  c.back = wheelDown(1);
  // With one wheel down its own ground normal counts; with both or neither, the average of the
  // two.
  c.n = wheelNormVec[0];
  if (c.back && !c.front) {
    c.n = wheelNormVec[1];
  } else if (!(c.front && !c.back)) {
    c.n = (wheelNormVec[0] + wheelNormVec[1]) * 0.5f;
  }
  // The cosine between travel and heading: 1 straight ahead, 0 fully sideways, -1 backwards. The
  // slide factors use 1 - h.
  c.h = flat(lastLinearVelocity) * flat(forwardDir);
  // True when no powerslide is held or recent by these counters. The slide factors apply just
  // then, so a deliberate powerslide is not punished as a loss of grip.
  c.slidingAllowed = !held(BIKEACTION_LEFT_POWERSLIDE_BRAKE) && !held(BIKEACTION_RIGHT_POWERSLIDE_BRAKE) &&
                     bikeStateCounter[7] < -30 && bikeStateCounter[8] < -30;

  changeOfVelocity(c);
  landingImpact(c);
  slidingIntoTurn(c);
  crashLanding(c);
  landingEvent(c);
  sunkIntoTheGround(c);
  onItsSide(c);
  stuck(c);

  if (c.worst >= c.t) {
    groundCrashFactor = c.first;
    startCrash(0);
  } else if (c.front && c.back && terrainType == 126) {
    startCrash(0);
  }
}

// A: change of velocity.
void PhysBike::changeOfVelocity(GroundCrashCheck& c) {
  if (changeInVelCounter > 0) {
    --changeInVelCounter;
  } else {
    // Turning of the velocity counts, not braking: along a straight line the cosine is 1 and the
    // factor 0. A right-angle change at a speed of 30 gives 900 / 1157.4 = 0.78 times the bike's
    // own scale.
    c.factor(attributes.stabilityChangeInVel * (1.0f - unit(lastLinearVelocity) * unit(linearVelocity)) *
             lastLinearVelocityMag * linearVelocityMag / 1157.40735f, 'A');
  }
}

// B: landing impact.
void PhysBike::landingImpact(GroundCrashCheck& c) {
  landingImpactScale = 0.0f;
  if (!drivingOnObject && (distToGround[0] <= 0.0f || distToGround[1] <= 0.0f || (flags & bikeFlagBit(BIKE_LAND)))) {
    qmVector3d down;
    qmMath::qmMathVectorNegate(&down, &c.n);
    // The speed into the ground, along the reversed normal. With a tolerance of 1 and a full track
    // share, 16.2 gives a factor of 0.5. landingImpactScale leaves out both and is held to 0-1.
    const float d = lastLinearVelocity * down;
    c.factor(c.g * d / (32.4074059f * attributes.landingTolerance), 'B');
    landingImpactScale = std::clamp(d / 32.4074059f, 0.0f, 1.0f);
  }
}

// C: sliding into a turn.
void PhysBike::slidingIntoTurn(GroundCrashCheck& c) const {
  if (c.slidingAllowed && movingForward) c.factor(0.5f * (1.0f - c.h) * lastLinearVelocityMag / 23.1481476f, 'C');
}

// D-H: a crash landing.
void PhysBike::crashLanding(GroundCrashCheck& c) const {
  if (!crashLand || drivingOnObject) return;
  // Speed widens the allowed roll from 60 degrees at rest to 75 at 20.83 and above: a roll of 45
  // gives 0.75 and 0.6. The factor is capped at 1.
  c.factor(std::min(1.0f, std::fabs(lastBikeRelativeRoll[3]) /
                              (60.0f + 15.0f * std::min(1.0f, lastLinearVelocityMag / 20.8333321f))), 'D');
  // The pitch limit is 45 on level ground and shrinks to 20 on steep slopes of either sign. A
  // relative pitch of 30 on the level gives 0.67; a negative one cannot win here and is rated by
  // F.
  const float limit = terrainPitchAvg < 0.0f ? getSlopePoint(0.0f, 45.0f, 45.0f, 45.0f, 90.0f, 20.0f, -terrainPitchAvg)
                                             : getSlopePoint(0.0f, 45.0f, 20.0f, 40.0f, 45.0f, 20.0f, terrainPitchAvg);
  c.factor(limit != 0.0f ? lastBikeRelativePitch[3] / limit : 0.0f, 'E');
  if (lastBikePitch[3] < -75.0f) c.factor(c.t, 'E');
  c.factor(-lastBikeRelativePitch[3] / 60.0f, 'F');
  if (lastBikePitch[3] > 80.0f) c.factor(c.t, 'F');
  if (c.slidingAllowed && movingForward) c.factor(0.5f * (1.0f - c.h) * lastLinearVelocityMag / 18.5185184f, 'G');
  if (c.slidingAllowed && std::fabs(bikeRelativeRoll) > 50.0f) c.factor(c.t, 'H');
}

// I-K: a landing event.
void PhysBike::landingEvent(GroundCrashCheck& c) const {
  if (!(flags & bikeFlagBit(BIKE_LAND)) || drivingOnObject) return;
  if (c.slidingAllowed && movingForward) c.factor((1.0f - c.h) * lastLinearVelocityMag / 13.8888884f, 'I');
  c.factor(std::fabs(eventFromStartAngle) / 45.0f * linearVelocityMag / 27.7777767f, 'J');
  if (stuntCrashFlag && lastFramesInAir >= 31) c.factor(c.t, 'K');
}

// L: sunk into the ground.
void PhysBike::sunkIntoTheGround(GroundCrashCheck& c) const {
  // The radius is in physics units, 100 model units each, so the limit lies 1.5 wheel radii below
  // the ground.
  const float sunk = -150.0f * m_wheels->m_wheelsRadius[1];
  if (distToGroundLevel[0] < sunk || distToGroundLevel[1] < sunk) c.factor(c.t, 'L');
}

// M: on its side.
void PhysBike::onItsSide(GroundCrashCheck& c) {
  // Beyond 0.9 the ground normal is within about 26 degrees of the bike's level right axis, on
  // either side: the slope is almost a wall beside it. The 11th such count crashes.
  const float side = fRightDir * wheelNormVec[0];
  if (side > 0.9f || side < -0.9f) ++sideOfSteepHillCounter;
  if (sideOfSteepHillCounter >= 11) c.factor(c.t, 'M');
}

// N: stuck.
void PhysBike::stuck(GroundCrashCheck& c) const {
  if (notAbleToMove >= 181) c.factor(c.t, 'N');
}

// Runs the throw back from the world's edge as crashState 1, with its own steps: 0 launches, 1
// flies, 2 hands over to the normal crash. startCrash, collide and collisionHandler stay out while
// it lasts.
void PhysBike::checkForWorldEdgeCrash() {
  CWorldModel* world = currentWorldModel();
  if (crashState != 1) {
    if (world != nullptr && world->checkNearEdgeOfWorld(bikePos) && crashState == 0) worldEdgeCrash = 1;
    if (crashState == 0 && worldEdgeCrash) {
      worldEdgeCrash = 0;
      const TrackType track = trackType();
      // Here the throw starts at the next call, without startCrash and its grace period. On other
      // tracks the bike is put back on the track at once, with no crash.
      if (track == TRACKTYPE_BAJA || track == TRACKTYPE_FREESTYLE) {
        crashState = 1;
        worldEdgeCrashState = 0;
        ++bikeStats.crashCount;  // the throw is a crash of its own; it never passes through crashStart
      } else {
        // Kept across setStartPos, so that crashUpdate's wait for the first wheel contact stays as
        // it was.
        const uint8_t hit = postCrashHitGround;
        findSplineCrashResetPos();
        setStartPos(crashResetPos, crashResetDir);
        postCrashHitGround = hit;
      }
    }
    return;
  }
  if (worldEdgeCrashState == 0) {
    crashUpDir = upDir;
    crashForwardDir = forwardDir;
    crashRightDir = rightDir;
    worldEdgeCrashCounter = 0;
    worldEdgeCrashState = 1;
    suspendInput();
    restoreCentreOfMass();
    comShiftState = lastComShiftState = 0;
    setOtherRacerCollisions(true);
    releaseBody(crashBike);
    freezeBody(chassis);
    // Thrown toward the world's centre at 30 degrees, far enough to land
    // 0.65 of the way there (all of it on freestyle tracks).
    const qmVector3d centre = world != nullptr ? world->getWorldCenter() : bikePos;
    const qmVector3d v = centre - bikePos;
    float len = 0.0f;
    qmVector3d vv = v;
    qmMath::qmMathVectorLength(&len, &vv);
    // The wanted range in physics units. For a centre 10000 model units away it is 65, and the
    // range equation below gives a speed of sqrt(15.1074 * 65 / 0.866) = 33.7.
    const float r = 0.01f * len * (trackType() == TRACKTYPE_FREESTYLE ? 1.0f : 0.65f);
    crashResetDir = flat(v);
    lastForwardDir = crashResetDir;
    const float speed = std::sqrt(15.1074f * r / kSin60);
    _vector3d dir{0.0f, 0.0f, 1.0f}, pitched, turned;
    V3_RotateX(&pitched, &dir, 30.0f * 0.017453292f);
    qmVector3d p(pitched.x, pitched.y, pitched.z);
    qmMath::qmMathVectorNormalize(&p);
    // The heading is measured from +z, the direction the unturned vector points in, hence x before
    // z.
    V3_RotateY(&turned, &p, std::atan2(v.x, v.z));
    preCrashVelocity = qmVector3d(turned.x, turned.y, turned.z) * speed;
    crashBike->m_linearVelocity = toPhys(preCrashVelocity);
    float spin[3];
    for (float& c : spin) c = GetRandomNumber(2.0f, 5.0f) / 2.16f;
    for (float& c : spin)
      if (GetRandomNumber(0.0f, 1.0f) != 0.0f) c = -c;
    crashBike->m_angularVelocity = Phys::Vector3(spin[2], spin[1], spin[0]);
    updateModelObjectFromPhys();
    crashType = 4;
    if (!isCPU) setCameraMode(2);
    for (Phys::WheelInfo& w : m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;
    // The solver action stays out until recover() adds it back.
    if (rc != nullptr && csolver != nullptr) rc->removeAction(csolver);
    crashExtraGravity = 0.0f;
  } else if (worldEdgeCrashState == 1) {
    if (worldEdgeCrashCounter == 10 && bikeCollisionGroup != 0) {
      if (CModel* model = CModel::modelPtr)
        if (Phys::CollisionDetector* detector = model->getCollisionDetector())
          detector->enableCollisionGroups(bikeCollisionGroup, riderCollisionGroup);
    }
    // The wait of 61 calls keeps the launch itself, still close to the ground, from ending the
    // flight.
    if (worldEdgeCrashCounter >= 61 && minDistToGround < 100.0f) worldEdgeCrashState = 2;
  } else if (worldEdgeCrashState == 2) {
    // Joins the normal crash at crashBodyActive. The last valid position must be set first, since
    // that method puts the body back when it is 1000 units or more from it.
    crashState = 3;
    crashResetPos = bikePos;
    lastValidCrashPos = bikePos;
    lastValidCrashQmOrient = qOrientation;
    Phys::Vector3 p;
    crashBike->getDisplayToWorldTransform(p, lastValidCrashPhysOrient);
    lastValidCrashDir = forwardDir;
    // Starting at 10 skips the forced roll of the first updates and the step at 2 that throws the
    // rider, so riderCrashing is set here.
    crashCounter = 10;
    riderCrashing = crashing = 1;
  }
  ++worldEdgeCrashCounter;
}
