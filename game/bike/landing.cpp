// Landings: the extra gravity that carries an assisted jump onto its landing,
// the predicted time to land, and the speed held for a few frames after
// touchdown.
//
// The prediction (getTimeToLand) flies the bike forward as its updates will:
// on the ground before a jump, up the face at the speed it has (the throttle
// held) to the lip, where the ground falls away from a free flight; in the
// air, from where it is and as it is pitched, turning about its centre of
// mass as its spin, the air's damping of it and its rider's lean turn it (a
// computer rider's for its picture, or, asked, by its pitch rule decided
// each picture to touchdown). The flight carries the take-off help's speed, the
// take-off angle steering, the assist's pull onto the landing (or the
// pre-load's push and lift), the world's gravity and the drag, the speed cap
// and a brake ramp left running in the air, one half-step at a time, until a
// wheel's suspension ray reaches the ground under it. A flight that meets no
// ground within 10 s, or a run-up that finds no lip within 2 s, gives 0.
// foreseeFlight foresees the same flight, or one off a take-off the rider
// has yet to choose (a pre-load, a nitro, a run-up from farther back), and
// where it touches down.
#include <cmath>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/bike_controller.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_chassis.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

namespace {

constexpr float kGravity = kWorldGravity;
constexpr float kDegPerRad = 57.2957764f;
constexpr float kStep = 1.0f / 60.0f;     // one half-step, s
constexpr int kLongestFlight = 600;       // half-steps (10 s): longer than any fall a track holds
constexpr int kLongestRunUp = 120;        // half-steps (2 s) to reach a lip 10 m away
constexpr float kTakeOffReach = 1000.0f;  // a take-off farther than this is not the bike's next
constexpr float kGradeProbe = 10.0f;      // units the ground's grade is measured over
constexpr int32_t kAssistWait = 60;       // half-steps a handed-over jump waits for the bike to leave
constexpr float kDisplayPerMps = 2.16f;   // the speed attributes' units per m/s
// A free flight leaves the ground when it clears the ground under its next half-step by kLipClearance and
// stays kLipRise above it after kLipLook half-steps: a lip, not a kink of the face.
constexpr float kLipClearance = 2.0f;  // units
constexpr float kLipRise = 20.0f;      // units
constexpr int kLipLook = 6;
// A bike's spin in the air: the part of it the update's damping leaves a half-step (the pitch while the nose
// drops in the first updates off the ground, kEarlyDropKept), and the lean's torque (N m) at full stick.
constexpr float kSpinKept = 0.75f;
constexpr float kEarlyDropKept = 0.9f;
constexpr int32_t kEarlyFrames = 5;
constexpr float kAirborne = 36.0f;      // units over the ground from which an update counts as one in the air
constexpr int32_t kAirFlagFrames = 5;   // such updates that raise the bike's airborne flag
constexpr float kLeanTorque = 0.6f * 35000.0f;
constexpr float kThrottleLean = 0.125f;  // the share of the full lean the throttle (nose up) or brake alone gives
constexpr float kFullStick = 232.0f;     // the pressure that leans at full strength
// A computer rider decides its lean anew each picture: the lean its packet holds lasts the picture's two
// updates (held longer, the estimate ran a half-step long on short flights off a lean it let go).
constexpr int32_t kComputerLeanUpdates = 2;
// The speed cap's step (display units a call) while the bike climbs or falls; limitMaximumSpeed runs twice an
// update.
constexpr float kDownSpeedStep = 0.0125f;
// zeroVelocity, twice an update: once the brake pedal has been full for this many updates, each call keeps
// this share of the velocity. The air's riding state leaves the brake ramp as the ground left it, so a bike
// that took off braking in a turn goes on braking in the air and, on a long flight, is slowed hard.
constexpr int32_t kHeldBrakeUpdates = 121;
constexpr float kHeldBrakeKept = 0.98f;
using jump_help::jumpCode;

TrackType trackType() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR; }

// The assist's aim for a bike at `pos` moving at `v` (step 3-4 of inAirAdjust, before the clamp and the
// filter): t, the time it gives the bike to reach the landing; g, the extra gravity it asks; `ends` when the
// landing is passed or out of reach.
struct AssistAim {
  float t = 0.0f, g = 0.0f;
  bool ends = false;
};

AssistAim aimAssist(const RampPair& pair, const qmVector3d& dir, float range, const qmVector3d& pos,
                    const qmVector3d& v, uint8_t& overHalf, int32_t& angleCounter) {
  AssistAim aim;
  const qmVector3d L = pair.landing, K = pair.takeoff;
  const qmVector3d D = unit(qmVector3d(dir.x, 0.0f, dir.z));
  const float R = 0.01f * dot(L - pos, dir);
  const float y = 0.01f * (L.y - pos.y);
  const float vh = dot(v, D);
  const float vy = -v.y;
  aim.t = vh != 0.0f ? R / vh : 0.0f;
  if (R <= 0.0f || aim.t <= 0.0f) {
    aim.ends = true;
    return aim;
  }
  // The extra gravity that brings the bike to the apex, then down on the landing.
  if (!overHalf) {
    const qmVector3d M = (L + K) * 0.5f;
    const float dA = 0.01f * 0.125f * dot(M - pos, D);
    const float yA = 0.01f * (L.y - 15.0f * range - pos.y);
    const float tA = vh != 0.0f ? dA / vh : 0.0f;
    if (yA > 0.0f && dA > 0.0f) {
      overHalf = 1;
      angleCounter = 0;
    } else if (tA != 0.0f) {
      aim.g = 2.0f * (yA + vy * tA) / (tA * tA) - kGravity;
      if (aim.g > 0.0f) {
        aim.g = 0.0f;
        overHalf = 1;
        angleCounter /= 4;
      }
    }
  } else {
    aim.g = 2.0f * (y + vy * aim.t) / (aim.t * aim.t) - kGravity;
  }
  aim.g = std::fmax(-kGravity, std::fmin(aim.g, 2.0f * kGravity));
  return aim;
}

// Whether a free flight from `at` on the ground, at vh along `heading` and vy up (m/s), leaves it.
bool leavesGround(CWorldModel* world, const qmVector3d& at, const qmVector3d& heading, float vh, float vy) {
  for (int k = 1; k <= kLipLook; ++k) {
    const float t = static_cast<float>(k) * kStep;
    const qmVector3d p = at + heading * (100.0f * vh * t);
    const float free = at.y - 100.0f * (vy * t - 0.5f * kGravity * t * t);
    const float below = world->getHeightAt(p.x, p.z) - free;
    if (below < (k == 1 ? kLipClearance : 0.0f)) return false;
    if (k == kLipLook) return below >= kLipRise;
  }
  return false;
}

// The pitch (degrees, up positive) of velocity v against the horizontal heading f.
float pitchOf(const qmVector3d& v, const qmVector3d& f) {
  const qmVector3d n = unit(v);
  const float c = std::fmax(-1.0f, std::fmin(1.0f, dot(n, f)));
  const float p = std::acos(c) * kDegPerRad;
  return n.y > 0.0f ? -p : p;
}

}  // namespace

void PhysBike::inAirAdjust() {
  // 1-2. A pending jump starts the assist once the bike has left the ground.
  if (jumpConsistencyPendingCounter != 0 && --jumpConsistencyPendingCounter <= 0) jumpConsistencyPending = 0;
  if (jumpConsistencyPending && framesInAir != 0) {
    jumpConsistencyPending = 0;
    jumpConsistencyPendingCounter = 0;
    jumpConsistencyAssist = 1;
    jumpConsistencyExtraGravityFilter.reset(0.0f, 0.0f);
    jumpConsistencyOverHalf = 0;
  }
  if (jumpConsistencyAssist && rampPair != nullptr) {
    // 3-4.
    const AssistAim aim = aimAssist(*rampPair, jumpConsistencyDir, jumpRange, bikePos, linearVelocity,
                                    jumpConsistencyOverHalf, jumpConsistencyAngleCounter);
    timeToLand = aim.t;
    if (wheelDown(0) || wheelDown(1) || aim.ends) {
      jumpConsistencyAssist = 0;
      jumpConsistencyExtraGravity = 0.0f;
      return;
    }
    jumpConsistencyExtraGravity = jumpConsistencyExtraGravityFilter.step(aim.g);
    return;
  }
  if (jumpConsistencyAssist) {  // the pair went away: nothing to carry the bike to
    jumpConsistencyAssist = 0;
    jumpConsistencyExtraGravity = 0.0f;
  }
  // 5. A free fall from the height above the ground below, rising at first at the upward speed: the root of
  // h + vy t - g t^2 / 2 = 0.
  if (inAir) {
    const float vy = dot(linearVelocity, fUpDir), h = 0.01f * std::fmax(0.0f, distToGround[0]);
    timeToLand = (vy + std::sqrt(vy * vy + 2.0f * kGravity * h)) / kGravity;
  }
}

void PhysBike::landSpeed() {
  if (nitroState != NO_NITRO) return;
  if (inAir && (wheelDown(0) || wheelDown(1)) && landingSpeedCounter >= 6) {
    landingSpeedCounter = 0;
    landingSpeedScale =
        framesInAir >= 21 ? attributes.landingSpeedRecoveryJumps : attributes.landingSpeedRecoveryWhoops;
    landingSpeedMag = chassis->m_linearVelocity.length();
  }
  if (landingSpeedCounter < 5) {
    const float length = chassis->m_linearVelocity.length();
    if (length > 0.0f) chassis->m_linearVelocity *= landingSpeedMag * landingSpeedScale / length;
  }
  ++landingSpeedCounter;
}

namespace {

// What the take-off help will do for the bike at the lip (jumpSpeed): whether it is given at all, the speed above
// which it sets the take-off speed, and the pre-load's report that decides whether the assist takes the flight.
struct TakeOffHelp {
  bool given = false;
  float threshold = 0.0f;  // m/s
  uint32_t preLoadReport = 0;
};

// A bike's flight as its updates run it, one half-step at a time: the physics step (the position moves at the
// velocity the step starts with, then gravity, the extra gravity and drag change the velocity), then the
// update's speed cap, take-off angle steering, the assist's pull (or the pre-load's push and lift) and the end
// of the help over ground off the track. From the ground the wheels fly level on the heading (the run-up to
// the lip is the estimate's own, and the velocity moves the position after the step's change, as it was
// measured against); from the air they start where they are and turn with the chassis about its centre of
// mass: its pitch rate, damped by the update, grows with the rider's lean (the stick held now, a computer
// rider's only for its picture, and the throttle's).
struct FlightModel {
  CWorldModel* world = nullptr;
  qmVector3d wheel[2];         // where each wheel's suspension ray ends: the wheel is down once the ground reaches it
  qmVector3d posOffset;        // from the pivot to the bike's position, which the assist aims
  qmVector3d v;                // m/s, world (y down)
  qmVector3d heading;          // horizontal unit
  qmVector3d pivot{0.0f, 0.0f, 0.0f};  // the chassis's centre of mass
  // The turn in the air about the chassis's right axis.
  bool aloft = false;
  Phys::Vector3 right;
  float pitchRate = 0.0f;   // rad/s about `right`
  float torque = 0.0f;      // N m about `right`, acting in the next step
  float inertiaInv = 0.0f;  // about `right`
  int32_t framesInAir = 0;
  bool inStunt = false, throttle = false;
  float leanForward = 0.0f, leanBack = 0.0f;  // the stick's lean held, 0-1
  int32_t leanUpdates = -1;                   // updates that keep the stick's lean (-1: the whole flight)
  // A computer rider's pitch rule (its last decision's): from the next update on it leans by it, deciding each
  // picture from the pitch the bike has then, in place of the stick held now.
  bool aimed = false;
  float aimY = 0.0f, aimTolerance = 0.0f;
  qmVector3d forward{0.0f, 0.0f, 1.0f};  // the chassis's forward direction, turned with the wheels
  float decidedFromY = 0.0f;             // its y where the coming picture's decision reads it
  bool decidedAloft = false;             // whether that decision finds the bike high enough to lean at all
  float heightOffset = 0.0f;             // from the rear wheel's clearance here to the height the controls read
  int32_t updates = 0;
  // The speed cap (limitMaximumSpeed): the filtered maximum, in display units, and what it is filtered from.
  bool capped = false, airFlag = false, nitro = false;
  CFilter capFilter;
  float downSpeedAdd = 0.0f, capInAir = 0.0f, capOnGround = 0.0f, capNitro = 0.0f, penalty = 0.0f;
  float dragPerSpeed2 = 0.0f;  // m/s^2 of drag per (m/s)^2
  // The brake ramp running on in the air: its step each update, the pedal it has reached and its count of
  // updates.
  float brakeStep = 0.0f, brakingScale = 0.0f, brakePedal = 0.0f;
  int32_t brakeUpdates = 0;
  float extra = 0.0f;          // the extra gravity acting in the next half-step
  // The pre-load's lock-out: its push (m/s at full strength) along `pushDir` while the force counter runs, and
  // its lift while the lock-out lasts and the assist pulls nothing.
  uint32_t preLoadWait = 0;
  int32_t preLoadForce = 0;
  qmVector3d pushDir;
  float push = 0.0f;
  // The take-off angle steering.
  int32_t angleCounter = 0;
  float angleTarget = 0.0f, angleDelta = 0.0f;
  // The assist.
  const RampPair* pair = nullptr;
  qmVector3d assistDir;
  float range = 0.0f;
  bool pending = false, assisting = false;
  int32_t pendingCounter = 0;
  uint8_t overHalf = 0;
  CFilter pull;

  float clearance(int i) const { return world->getHeightAt(wheel[i].x, wheel[i].z) - wheel[i].y; }

  // The time until a wheel meets the ground, in whole half-steps (the touchdown shows at the end of the
  // half-step in which the wheel reaches the ground); 0 when none does within kLongestFlight.
  float fly() {
    for (int k = 1; k <= kLongestFlight; ++k) {
      step();
      if (std::fmin(clearance(0), clearance(1)) <= 0.0f) {
        landedAt = pivot + posOffset;
        return static_cast<float>(k) * kStep;
      }
    }
    return 0.0f;
  }
  qmVector3d landedAt{0.0f, 0.0f, 0.0f};  // the bike's position at touchdown

  // The front wheel and the pivot turned nose up by `angle` (rad) about the rear wheel, in the heading's upright
  // plane.
  void pitchAboutRearWheel(float angle) {
    const float c = std::cos(angle), sn = std::sin(angle);
    const auto pitched = [&](const qmVector3d& p) {
      const qmVector3d d = p - wheel[1];
      const float along = dot(d, heading), up = -d.y;
      const qmVector3d side = d - heading * along - qmVector3d(0.0f, d.y, 0.0f);
      const float along2 = along * c - up * sn, up2 = along * sn + up * c;
      return wheel[1] + side + heading * along2 + qmVector3d(0.0f, -up2, 0.0f);
    };
    wheel[0] = pitched(wheel[0]);
    pivot = pitched(pivot);
  }

  // The wheels turned by `angle` about `right` through the pivot.
  void turn(float angle) {
    if (angle == 0.0f) return;
    const float c = std::cos(angle), sn = std::sin(angle);
    const auto turned = [&](const qmVector3d& d) {
      const Phys::Vector3 r = toPhys(d);
      return toQm(r * c + right.cross(r) * sn + right * (right.dot(r) * (1.0f - c)));
    };
    for (qmVector3d& w : wheel) w = pivot + turned(w - pivot);
    forward = turned(forward);
  }

  void move() {
    for (qmVector3d& w : wheel) w = w + v * (100.0f * kStep);
    pivot = pivot + v * (100.0f * kStep);
  }

  void step() {
    // The physics step.
    if (aloft) {
      move();
      turn(pitchRate * kStep);
      pitchRate += torque * inertiaInv * kStep;
    }
    const float speed = std::sqrt(dot(v, v));
    if (speed > 0.0f) v = v - v * (dragPerSpeed2 * speed * kStep);
    v.y += (kGravity + extra) * kStep;
    if (!aloft) move();
    // The bike's update after it. Ground off the track under the bike ends the help.
    const qmVector3d at = pivot + posOffset;
    if (std::fmin(clearance(0), clearance(1)) > kAirborne) ++framesInAir;
    if (framesInAir >= kAirFlagFrames) airFlag = true;
    if (brakePedal >= 1.0f && brakeUpdates >= kHeldBrakeUpdates) v = v * (kHeldBrakeKept * kHeldBrakeKept);
    limit();
    if (isOffTrackCode(static_cast<uint32_t>(CTerrainType::getInstance()->getTypeAtPoint(at.x, at.z)))) {
      pending = assisting = false;
      pendingCounter = angleCounter = 0;
      preLoadWait = 0;
    }
    // The angle steering holds the flight's pitch at its target.
    if (angleCounter != 0) {
      if (!pending && !assisting) {
        angleCounter = 0;
      } else {
        --angleCounter;
        angleTarget = std::fmin(angleTarget + angleDelta, 20.0f);
        const float flat = std::sqrt(v.x * v.x + v.z * v.z);
        if (std::fabs(pitchOf(v, heading) - angleTarget) > 0.25f) v.y = -flat * std::tan(angleTarget / kDegPerRad);
        if (angleTarget == 20.0f) angleCounter = 0;
      }
    }
    limit();
    if (aloft) {
      pitchRate *= pitchRate < 0.0f && framesInAir < kEarlyFrames ? kEarlyDropKept : kSpinKept;
      lean();
      rampBrake();
    }
    float lift = 0.0f;
    if (preLoadWait != 0) {
      --preLoadWait;
      if (preLoadForce != 0) {
        v = v + pushDir * (push * jump_help::preLoadPushShare(preLoadForce));
        --preLoadForce;
      }
      lift = jump_help::kPreLoadLift;
    }
    if (pendingCounter != 0 && --pendingCounter <= 0) pending = false;
    if (pending) {
      pending = false;
      pendingCounter = 0;
      assisting = true;
      pull.reset(0.0f, 0.0f);
      overHalf = 0;
    }
    float assistPull = 0.0f;
    if (assisting && pair != nullptr) {
      const AssistAim aim = aimAssist(*pair, assistDir, range, at, v, overHalf, angleCounter);
      if (aim.ends) {
        assisting = false;
      } else {
        assistPull = pull.step(aim.g);
      }
    }
    extra = assistPull != 0.0f ? assistPull : lift;
  }

  // The speed cap, twice an update as limitMaximumSpeed keeps it: the maximum filtered towards the one for the
  // air once the bike's airborne flag is up, a climb adding a little to it.
  void limit() {
    if (!capped) return;
    downSpeedAdd = std::fmax(0.0f, downSpeedAdd + (v.y < 0.0f ? kDownSpeedStep : -kDownSpeedStep));
    float cap;
    if (nitro) {
      cap = capNitro - (airFlag ? 0.0f : penalty);
    } else {
      float m = airFlag ? capInAir : capOnGround - penalty;
      if (downSpeedAdd > 0.0f) m += downSpeedAdd;
      cap = capFilter.step(m);
    }
    cap /= kDisplayPerMps;
    const float l = std::sqrt(dot(v, v));
    if (l > cap && l > 0.0f) v = v * (cap / l);
  }

  // The update's brake ramp (rampBrake), whose pedal the next update's zeroVelocity reads.
  void rampBrake() {
    if (brakeStep == 0.0f) {
      brakeUpdates = 0;
      brakePedal = 0.0f;
      return;
    }
    brakingScale += brakeStep;
    brakePedal = std::fmin(brakingScale, 1.0f);
    ++brakeUpdates;
  }

  // The lean the update's riding control gives the next step (controlAir's pitch): none in a stunt.
  void lean() {
    ++updates;
    if (aimed) {
      // The first update of each picture takes the picture's decision: the nose down while it is above the aim
      // by more than the dead zone, up while it is below, the stick let go in between, and no lean at all once
      // the rear wheel is nearer the ground than the controls' airborne height; the second keeps it, and the
      // bike as it is after it is the one the next decision reads.
      if ((updates - 1) % kComputerLeanUpdates == 0) {
        const float e = decidedFromY - aimY;
        leanForward = decidedAloft && e < -aimTolerance ? 1.0f : 0.0f;
        leanBack = decidedAloft && e > aimTolerance ? 1.0f : 0.0f;
      }
      if (updates % kComputerLeanUpdates == 0) {
        decidedFromY = forward.y;
        decidedAloft = clearance(1) + heightOffset >= kAirborneDistance;
      }
    } else if (leanUpdates == 0) {
      leanForward = leanBack = 0.0f;
    } else if (leanUpdates > 0) {
      --leanUpdates;
    }
    torque = 0.0f;
    if (inStunt) return;
    if (leanForward > 0.0f) {
      torque = -kLeanTorque * leanForward;
    } else if (leanBack > 0.0f) {
      torque = kLeanTorque * leanBack;
    } else if (throttle) {
      torque = kLeanTorque * kThrottleLean;
    }
  }

  // Off the face of `p` with the rear wheel's ray end at `lip`, at vh forward and vy up (m/s), the face coded
  // `code`: the take-off help sets the speed of a fast enough rider and hands the flight to the assist and the
  // angle steering as jumpSpeed does.
  void leaveLip(const RampPair& p, const qmVector3d& lip, float vh, float vy, uint32_t code, const TakeOffHelp& help) {
    const qmVector3d shift = lip - wheel[1];
    for (qmVector3d& w : wheel) w = w + shift;
    pivot = pivot + shift;
    v = heading * vh + qmVector3d(0.0f, -vy, 0.0f);
    pending = assisting = false;
    angleCounter = 0;
    extra = 0.0f;
    preLoadWait = 0;
    preLoadForce = 0;
    const float speed = std::sqrt(vh * vh + vy * vy);
    if (!help.given || (speed <= help.threshold && speed <= jump_help::kTakeOffSpeed)) return;
    const float a = std::atan2(vy, vh) * kDegPerRad;
    if (a < 7.0f) {
      v = unit(v) * jump_help::kTakeOffSpeed;
      return;
    }
    if (a < 20.0f) {
      const float d = 20.0f - a;
      angleCounter = static_cast<int32_t>(d / 0.5f);
      angleDelta = angleCounter != 0 ? d / static_cast<float>(angleCounter) : 0.0f;
      angleTarget = a;
    }
    v = unit(v) * jump_help::helpedFlightSpeed();
    pair = &p;
    const qmVector3d across = p.landing - p.takeoff;
    assistDir = unit(qmVector3d(across.x, 0.0f, across.z));
    range = 0.01f * 0.5f * dot(p.landing - (pivot + posOffset), assistDir);
    pending = jump_help::preLoadCode(code) ? help.preLoadReport == 1 : help.preLoadReport != 1;
    pendingCounter = kAssistWait;
    if (!pending) angleCounter = 0;
  }
};

}  // namespace

float PhysBike::getTimeToLand(bool byPitchRule) {
  Touchdown t;
  FlightAsk ask;
  ask.byPitchRule = byPitchRule;
  return foreseeFlight(ask, t) ? t.time : 0.0f;
}

bool PhysBike::foreseeFlight(const FlightAsk& ask, Touchdown& out) {
  CWorldModel* world = currentWorldModel();
  if (world == nullptr || chassis == nullptr) return false;
  const bool aloft = inAir || (!wheelDown(0) && !wheelDown(1));
  // A run-up from elsewhere finds its jump there and heads along it, from the lip to the landing.
  const RampPair* pair = aloft ? nullptr : getRamps()->getJumpRampPair(ask.from != nullptr ? *ask.from : bikePos);
  FlightModel f;
  f.world = world;
  f.heading = unit(qmVector3d(fForwardDir.x, 0.0f, fForwardDir.z));
  if (ask.from != nullptr && pair != nullptr) {
    const qmVector3d across = pair->landing - pair->takeoff;
    f.heading = unit(qmVector3d(across.x, 0.0f, across.z));
  }
  const qmVector3d origin = toQm(chassis->m_transformation.getTranslation()) * 100.0f;
  const Phys::Transform& pose = chassis->m_transformation;
  for (int i = 0; i < 2; ++i) {
    const size_t w = static_cast<size_t>(i);
    const Phys::Vector3 reach =
        m_suspension->m_wheelsHardpointCS[w] +
        m_suspension->m_wheelsDirectionCS[w] * (m_suspension->m_wheelsLength[w] + m_wheels->m_wheelsRadius[w]);
    const float ahead = 100.0f * reach.dot(m_chassis->m_forwardDirCS), up = 100.0f * reach.dot(m_chassis->m_upDirCS);
    // Aloft, where the wheel is: a bike pitched as it left a face (or as its rider holds it) meets the
    // landing with one wheel well before a level one would.
    f.wheel[i] = aloft ? toQm(pose.getTransformedPos(reach)) * 100.0f
                       : origin + f.heading * ahead + qmVector3d(0.0f, -up, 0.0f);
  }
  f.pivot = origin;
  f.posOffset = bikePos - origin;
  f.aloft = aloft;
  f.right = pose.getRotatedDir(m_chassis->m_rightDirCS);
  f.pitchRate = chassis->m_angularVelocity.dot(f.right);
  f.torque = chassis->m_torqueAccum.dot(f.right);  // this update's lean, for the next step
  f.inertiaInv = (chassis->m_inertiaInv * f.right).dot(f.right);
  f.framesInAir = static_cast<int32_t>(framesInAir);
  f.inStunt = inStunt != 0;
  f.throttle = held(BIKEACTION_ACCEL);
  if (held(BIKEACTION_FORWARD)) {
    f.leanForward = std::fmin(static_cast<float>(pressed[BIKEACTION_FORWARD]) / kFullStick, 1.0f);
  } else if (held(BIKEACTION_BRAKE) && !held(BIKEACTION_BACK)) {
    f.leanForward = kThrottleLean;
  } else if (held(BIKEACTION_BACK)) {
    f.leanBack = std::fmin(static_cast<float>(pressed[BIKEACTION_BACK]) / kFullStick, 1.0f);
  }
  if (isCPU) f.leanUpdates = kComputerLeanUpdates;
  if (ask.byPitchRule && isCPU && aloft && pitchAimSet && !f.inStunt) {
    f.aimed = true;
    f.aimY = pitchAimY;
    f.aimTolerance = pitchAimTolerance;
    f.forward = forwardDir;
    f.decidedFromY = forwardDir.y;
    f.decidedAloft = !(getDistToGround() < kAirborneDistance);
    f.heightOffset = getDistToGround() - f.clearance(1);
  }
  f.capped = crashState == 0;
  f.airFlag = inAir != 0;
  f.nitro = nitroState != NO_NITRO || ask.nitro;
  f.capFilter = maxSpeedFilter;
  if (aloft && crashState == 0) {  // on the ground the riding states set the ramp anew each update
    f.brakeStep = brakeStep;
    f.brakingScale = brakingScale;
    f.brakePedal = m_input->m_brakePedalInput;
    f.brakeUpdates = brakeAppliedCounter;
  }
  f.downSpeedAdd = downSpeedAdd;
  f.capInAir = isCPU ? attributes.cpuMaximumSpeedInAir : attributes.maximumSpeed;
  f.capOnGround = isCPU ? attributes.cpuMaximumSpeed : attributes.maximumSpeed;
  f.capNitro = attributes.nitroMaximumSpeed;
  f.penalty = terrainMaxSpeedPenalty;
  f.v = toQm(chassis->m_linearVelocity);
  if (chassis->m_mass > 0.0f)
    f.dragPerSpeed2 = 0.5f * m_aerodynamics->m_airDensity * m_aerodynamics->m_dragCoefficient *
                      m_aerodynamics->m_frontalArea / chassis->m_mass;
  f.extra = m_aerodynamics->m_extraGravity.y;
  f.preLoadWait = preLoadWaitDelay;
  f.preLoadForce = preLoadForceCounter;
  f.pushDir = jump_help::preLoadPushDirection(preLoadSplineTangent);
  f.push = jump_help::kPreLoadPush * attributes.preLoadLiftScale * chassis->m_massInv;  // a career rider's Jumping skill too
  f.angleCounter = jumpConsistencyAngleCounter;
  f.angleTarget = jumpConsistencyTargetAngle;
  f.angleDelta = jumpConsistencyAngleDelta;
  f.pair = rampPair;
  f.assistDir = jumpConsistencyDir;
  f.range = jumpRange;
  f.pending = jumpConsistencyPending != 0;
  f.pendingCounter = jumpConsistencyPendingCounter;
  f.assisting = jumpConsistencyAssist != 0;
  f.overHalf = jumpConsistencyOverHalf;
  f.pull = jumpConsistencyExtraGravityFilter;

  const auto land = [&](float runUp, const RampPair* flown) {
    const float flight = f.fly();
    if (!(flight > 0.0f)) return false;
    out.time = runUp + flight;
    out.at = f.landedAt;
    out.pair = flown;
    return true;
  };
  if (aloft) return land(0.0f, rampPair);

  // On the ground: only before a jump's take-off.
  if (pair == nullptr) return false;
  const qmVector3d toTakeOff = pair->takeoff - (ask.from != nullptr ? *ask.from : bikePos);
  if (ask.from == nullptr && dot(toTakeOff, toTakeOff) >= kTakeOffReach * kTakeOffReach) return false;
  if (dot(toTakeOff, f.heading) <= 0.0f && ask.from != nullptr) return false;  // a jump behind
  const float speed = ask.speed > 0.0f ? ask.speed : std::sqrt(dot(f.v, f.v));
  if (dot(f.v, f.heading) <= 0.0f) return false;
  TakeOffHelp help;
  help.given = !ask.nitro && trackType() != TRACKTYPE_BAJA && nitroState == NO_NITRO && held(BIKEACTION_ACCEL) &&
               (jump_help::jumpCode(terrainType) ? jumpSpeedRightWay > 0.8f : attributes.jumpSpeedPercent > 0);
  help.threshold = (attributes.maximumSpeed - attributes.jumpSpeedTolerance) / kDisplayPerMps;
  help.preLoadReport = ask.preLoaded ? 1u : preLoadReportState;
  // The run up the face, the rear wheel on the ground at the speed it has (the throttle held), until the
  // ground falls away from a free flight: the lip.
  qmVector3d at = ask.from != nullptr ? *ask.from : f.wheel[1];
  at.y = world->getHeightAt(at.x, at.z);
  uint32_t faceCode = terrainType;
  for (int k = 0; k < kLongestRunUp; ++k) {
    // The grade of the ground the wheel has just come over (down positive).
    const float grade =
        (at.y - world->getHeightAt(at.x - f.heading.x * kGradeProbe, at.z - f.heading.z * kGradeProbe)) / kGradeProbe;
    const float c = 1.0f / std::sqrt(1.0f + grade * grade);
    const float vh = speed * c, vy = -speed * grade * c;
    const uint32_t code = static_cast<uint32_t>(CTerrainType::getInstance()->getTypeAtPoint(at.x, at.z));
    if (jump_help::jumpCode(code)) faceCode = code;
    if (leavesGround(world, at, f.heading, vh, vy)) {
      f.leaveLip(*pair, at, vh, vy, faceCode, help);
      // A run-up from elsewhere leaves the lip pitched as the lip is (the bike's own pitch belongs to where it
      // is now): a level bike's front wheel meets the table top just past the lip at once.
      if (ask.from != nullptr) f.pitchAboutRearWheel(std::atan2(vy, vh));
      if (ask.preLoaded) {
        // The pre-load's push and lift from the lip on, as a pre-load that succeeds there starts them. A rider's
        // pre-load succeeds a little before the lip, where the ground takes some of its push: the flight
        // foreseen is the longer (off a stadium's big jump some 15 m longer than the real one).
        f.preLoadWait = jump_help::kPreLoadLockOut;
        f.preLoadForce = jump_help::kPreLoadPushSteps;
        f.pushDir = jump_help::preLoadPushDirection(f.heading);
      }
      return land(static_cast<float>(k) * kStep, pair);
    }
    at = at + f.heading * (100.0f * vh * kStep);
    at.y = world->getHeightAt(at.x, at.z);
  }
  return false;
}
