#include "game/ai/ai_precalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/device_table.h"
#include "game/ai/ai_bike_iter.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/default_wheels.h"

namespace {

constexpr int kFirstCheckpointType = 128;
constexpr int32_t kNitroGround = 121;    // nitroOK
constexpr int32_t kPreLoadGround = 122;  // aiPreLoad
constexpr float kCheckpointSpeed = 80.0f;
constexpr float kFallbackSpeed = 100.0f;
constexpr float kNearReach = 1000.0f;  // horizontal distance of the near look-ahead
constexpr float kFarScale = 2.5f;
constexpr float kBendRoom = 600.0f;  // units a rider has to cut a bend across
constexpr float kBendLeast = 2.0f;   // radians over the window: the least turn that sets a bound

float horizontalDistance(const qmVector3d& a, const qmVector3d& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

qmVector3d withLength(const qmVector3d& v, float length) {
  const float l = std::sqrt(v * v);
  return l > 0.0f ? v * (length / l) : v;
}

SplineType lineFor(int difficulty) {
  if (difficulty == 3) return AdvOne;
  if (difficulty == 2) return MedOne;
  return BegOne;
}

constexpr float kFaceStep = 250.0f;      // units between the looks ahead for a jump's face
constexpr float kFaceMargin = 0.5f;      // m/s under the take-off help's speed threshold
constexpr float kDisplayPerMps = 2.16f;  // the speed attributes' units per m/s

bool jumpFace(int type) {
  return type == aiPreLoad || type == preload2 || type == preload3 || type == preload4 || type == jump_skill2 ||
         type == jump_skill3 || type == jump_skill4 || type == jumpLand;
}

// Whether a jump's face lies within kFaceLookAhead along the bike's velocity while the bike is faster than
// the take-off help's threshold (less a margin): the help would take it up the face at its own speed, more
// than a tight foot takes without the front wheel going into the face.
// Where a look ahead first met a jump's face: the point and how far ahead (units) it lies.
struct FaceSeen {
  qmVector3d at{0.0f, 0.0f, 0.0f};
  float ahead = 0.0f;
};

// A jump's face within `reach` units ahead along the bike's flat velocity (where, in `seen`).
bool faceAhead(const PhysBike& bike, float reach, FaceSeen* seen = nullptr) {
  qmVector3d d(bike.linearVelocity.x, 0.0f, bike.linearVelocity.z);
  const float l = std::sqrt(d * d);
  if (l <= 0.0f) return false;
  d = d * (1.0f / l);
  CTerrainType* types = CTerrainType::getInstance();
  for (float a = kFaceStep; a <= reach; a += kFaceStep) {
    const qmVector3d p = bike.position + d * a;
    if (!jumpFace(types->getTypeAtPoint(p.x, p.z))) continue;
    if (seen != nullptr) *seen = FaceSeen{p, a};
    return true;
  }
  return false;
}

// The take-off help's speed threshold, m/s (game/bike/jumps.cpp).
float helpThreshold(const PhysBike& bike) {
  return (bike.attributes.maximumSpeed - bike.attributes.jumpSpeedTolerance) / kDisplayPerMps;
}

bool faceTooFast(const PhysBike& bike) {
  if (!(bike.linearVelocityMag > helpThreshold(bike) - kFaceMargin)) return false;
  // A bike near its top speed needs more way than the look-ahead to come down to the threshold off the throttle.
  return faceAhead(bike, std::max(CAIPreCalc::kFaceLookAhead,
                                  CAIPreCalc::kFaceLookAheadTime * 100.0f * bike.linearVelocityMag));
}

constexpr float kGravity = kWorldGravity;
constexpr float kLipProbe = 50.0f;    // units between the height samples that find the lip's grade
constexpr int kLipProbes = 6;         // samples back from the take-off: the last 3 m of the face

bool landingCode(int type) { return type == landing2 || type == landing3 || type == landing4 || type == landingStrip; }

// Whether the bike's throw off the next jump's lip ahead along its velocity comes down past two thirds of
// the jump's landing, onto a landing whose foot a longer throw overshoots falling harder than kHardFall.
// The jump is read from its ramp pair: the take-off is the first plain ground past the face (its lip), the
// landing the first past the landing's foot. On Baja, where no take-off help acts, at any speed; elsewhere
// only under the help's threshold (above it the help sets the speed, and its assist carries the flight onto
// the landing), onto a short landing (kShortLanding: one that falls from its table at the steepest
// grade and stops flat at its foot), not onto one grown to reach the throw nor into the parks' knolls,
// and off a jump no mark names: off the computer riders' marked jumps they ease off up the face on their
// own and leave the lip low (f01: 6 m/s up at 21 m/s there, 9-11 at 20-23 off the same jump unmarked),
// and the rule, reading the face's grade, only cost them their air.
// The speed at the lip is the bike's own: a rider on the throttle holds it up the face (b05, on a 5 m
// face: 23.7 m/s at the foot, 27.2 at the lip; f01, on a 30 degree one: 24.2 and 24.4), where taking the
// climb off it let riders fly onto the flat past the foot. A bike above the lip keeps what the way down
// gives it.
bool throwPastLanding(const PhysBike& bike) {
  if (CQmGame::gameOptions == nullptr) return false;
  const bool baja = CQmGame::gameOptions->trackType == TRACKTYPE_BAJA;
  if (!baja && bike.linearVelocityMag > helpThreshold(bike)) return false;
  CWorldModel* world = currentWorldModel();
  if (world == nullptr) return false;
  qmVector3d d(bike.linearVelocity.x, 0.0f, bike.linearVelocity.z);
  const float l = std::sqrt(d * d);
  if (l <= 0.0f) return false;
  d = d * (1.0f / l);
  CTerrainType* types = CTerrainType::getInstance();
  const float reach =
      std::max(CAIPreCalc::kFaceLookAhead, CAIPreCalc::kFaceLookAheadTime * 100.0f * bike.linearVelocityMag);
  const RampPair* pair = nullptr;
  for (float a = kFaceStep; a <= reach; a += kFaceStep) {
    const qmVector3d p = bike.position + d * a;
    const int type = types->getTypeAtPoint(p.x, p.z);
    if (!jumpFace(type)) continue;
    if (!baja && (type == aiPreLoad || type == jumpLand)) return false;  // a marked jump: see above
    pair = getRamps()->getJumpRampPair(p);
    break;
  }
  if (pair == nullptr) return false;
  const qmVector3d& lip = pair->takeoff;
  if ((lip - bike.position) * d <= 0.0f) return false;  // a jump behind the bike
  qmVector3d u(pair->landing.x - lip.x, 0.0f, pair->landing.z - lip.z);
  const float across = std::sqrt(u * u);
  if (across <= 0.0f) return false;
  u = u * (1.0f / across);
  // The face's grade at the lip: the steepest over its last few metres (y points down).
  const float lipY = world->getHeightAt(lip.x, lip.z);
  float grade = 0.0f, nearer = lipY;
  for (int k = 1; k <= kLipProbes; ++k) {
    const qmVector3d q = lip - u * (kLipProbe * static_cast<float>(k));
    const float y = world->getHeightAt(q.x, q.z);
    grade = std::max(grade, (y - nearer) / kLipProbe);
    nearer = y;
  }
  // The landing: its foot where the pair's landing lies, its top where its marks begin, back towards the lip.
  float landing = 0.0f;
  while (landing + kLipProbe < across) {
    const qmVector3d q = pair->landing - u * (landing + kLipProbe);
    if (!landingCode(types->getTypeAtPoint(q.x, q.z))) break;
    landing += kLipProbe;
  }
  if (!baja && landing > CAIPreCalc::kShortLanding) return false;
  const float climb = std::min(0.0f, (world->getHeightAt(bike.position.x, bike.position.z) - lipY) / 100.0f);
  const float v2 = bike.linearVelocityMag * bike.linearVelocityMag - 2.0f * kGravity * climb;
  if (v2 <= 0.0f) return false;
  const JumpThrow t =
      jumpThrow(std::sqrt(v2), grade, (world->getHeightAt(pair->landing.x, pair->landing.z) - lipY) / 100.0f);
  return t.reach > (across - landing / 3.0f) / 100.0f && t.fall > CAIPreCalc::kHardFall;
}

// Whether a touchdown at `at` off the jump `pair` comes down on its landing: past the landing's top and
// within kLandingReach of it towards its foot. The landing is read as throwPastLanding reads it: its foot
// where the pair's landing lies, its top where its marks begin, back towards the lip.
bool onLanding(const RampPair& pair, const qmVector3d& at) {
  const qmVector3d& lip = pair.takeoff;
  qmVector3d u(pair.landing.x - lip.x, 0.0f, pair.landing.z - lip.z);
  const float across = std::sqrt(u * u);
  if (across <= 0.0f) return false;
  u = u * (1.0f / across);
  CTerrainType* types = CTerrainType::getInstance();
  float landing = 0.0f;
  while (landing + kLipProbe < across) {
    const qmVector3d q = pair.landing - u * (landing + kLipProbe);
    if (!landingCode(types->getTypeAtPoint(q.x, q.z))) break;
    landing += kLipProbe;
  }
  if (landing <= 0.0f) return false;
  const qmVector3d d = at - lip;
  const float s = d.x * u.x + d.z * u.z;
  const float top = across - landing;
  return s >= top && s <= top + CAIPreCalc::kLandingReach * landing;
}

// `p` moved across onto the jump's middle line (from its lip towards its landing), as far before the lip as
// it was: the run-up a flight is foreseen from, square to the lip, not along one of its sides.
qmVector3d onJumpLine(const RampPair& pair, const qmVector3d& p) {
  qmVector3d u(pair.landing.x - pair.takeoff.x, 0.0f, pair.landing.z - pair.takeoff.z);
  const float l = std::sqrt(u * u);
  if (l <= 0.0f) return p;
  u = u * (1.0f / l);
  const float before = (pair.takeoff.x - p.x) * u.x + (pair.takeoff.z - p.z) * u.z;
  return qmVector3d(pair.takeoff.x - u.x * before, p.y, pair.takeoff.z - u.z * before);
}

// Whether the take-off help acts on this track's jumps: everywhere but on Baja, whose jumps the throw rule
// (kThrowPastLanding) keeps the riders' speed for, and whose riders neither pre-load nor fire a nitro into
// a face of their own choice.
bool helpedTrack() { return CQmGame::gameOptions == nullptr || CQmGame::gameOptions->trackType != TRACKTYPE_BAJA; }

// Whether a pre-load the bike makes now flies it onto the jump's landing (kPreLoadLands).
bool preLoadLands(PhysBike& bike) {
  if (!helpedTrack()) return false;
  const RampPair* pair = getRamps()->getJumpRampPair(bike.bikePos);
  if (pair == nullptr) return false;
  const qmVector3d from = onJumpLine(*pair, bike.bikePos);
  PhysBike::FlightAsk ask;
  ask.preLoaded = true;
  ask.from = &from;
  PhysBike::Touchdown t;
  return bike.foreseeFlight(ask, t) && t.pair != nullptr && onLanding(*t.pair, t.at);
}

// How far a nitro fired now carries the bike while it still pushes, or brakes down from the nitro's speed.
float nitroReach(const PhysBike& bike) {
  const float speed = std::max(bike.linearVelocityMag, bike.attributes.nitroMaximumSpeed / kDisplayPerMps);
  return CAIPreCalc::kNitroReachTime * 100.0f * speed;
}

// A jump's face on the rider's line within `reach` units ahead. A face past a bend lies off the straight look
// along the bike's velocity until the bike is almost on it, too late for a nitro already burning.
bool faceOnLine(float curWayTime, SplineType line, float reach, FaceSeen* seen = nullptr) {
  CSplineManager* splines = CSplineManager::getSplineManager();
  CTerrainType* types = CTerrainType::getInstance();
  for (float o = kFaceStep; o <= reach; o += kFaceStep) {
    qmVector3d pos, dir;
    if (!splines->getControlledPoint(curWayTime, o, line, pos, dir)) {
      if (line == WayPoint) return false;
      line = WayPoint;
      if (!splines->getControlledPoint(curWayTime, o, line, pos, dir)) return false;
    }
    if (!jumpFace(types->getTypeAtPoint(pos.x, pos.z))) continue;
    if (seen != nullptr) *seen = FaceSeen{pos, o};
    return true;
  }
  return false;
}

// A nitro fired now, run a half-step at a time as the bike's nitro runs (PhysBike::nitroBoost) to a jump's lip
// `lipAhead` units away, its face's foot `ahead`: its push while it ramps up (on up the face too), then nothing
// until it is spent, then its brake back to the bike's top speed, under the nitro's cap, with the drag and no
// engine (the face rule takes a rider as fast as a nitro makes it off the throttle) and no climb. The speed at
// the lip and whether the nitro still burns there (a bike whose nitro burns gets no take-off help, and flies
// off the lip at the speed it has); the speed at the foot in `footSpeed`.
struct NitroRun {
  float speed = 0.0f;  // m/s
  bool burning = false;
};
constexpr float kHalfStep = 1.0f / 60.0f;

NitroRun nitroRun(const PhysBike& bike, float ahead, float lipAhead, float& footSpeed) {
  NitroRun r;
  footSpeed = bike.linearVelocityMag;
  if (bike.chassis == nullptr) return r;
  const float massInv = bike.chassis->m_massInv;
  const float cap = bike.attributes.nitroMaximumSpeed / kDisplayPerMps;
  const float top = bike.attributes.maximumSpeed / kDisplayPerMps;
  float drag = 0.0f;
  if (bike.m_aerodynamics != nullptr && bike.chassis->m_mass > 0.0f)
    drag = 0.5f * bike.m_aerodynamics->m_airDensity * bike.m_aerodynamics->m_dragCoefficient *
           bike.m_aerodynamics->m_frontalArea / bike.chassis->m_mass;
  float v = bike.linearVelocityMag, x = 0.0f;
  r.burning = true;
  for (int32_t n = 0; x < lipAhead && n < 1200; ++n) {
    if (x < ahead) footSpeed = v;
    if (r.burning) {
      if (n < nitro_boost::kRampUp) {
        v += nitro_boost::kPush * std::min(static_cast<float>(n) / static_cast<float>(nitro_boost::kPushRise), 1.0f) *
             massInv;
      } else if (n >= nitro_boost::kSpent) {
        v -= nitro_boost::kBrake * massInv;
        if (v < top) r.burning = false;
      }
    }
    v = std::min(v, cap);
    v -= drag * v * v * kHalfStep;
    x += 100.0f * v * kHalfStep;
  }
  r.speed = v;
  return r;
}

// Whether a nitro fired now still lands the bike off the jump whose face it sees (kNitroLands): spent by the
// lip, the take-off help takes the jump as it takes any; burning there, the bike's own estimate of its flight
// off the lip at the speed the nitro leaves it after the climb comes down on the landing.
bool nitroLands(PhysBike& bike, const FaceSeen& face) {
  if (!helpedTrack()) return false;
  const RampPair* pair = getRamps()->getJumpRampPair(face.at);
  CWorldModel* world = currentWorldModel();
  if (pair == nullptr || world == nullptr) return false;
  // The nitro pushes on up the face: run to the lip.
  const qmVector3d toLip(pair->takeoff.x - face.at.x, 0.0f, pair->takeoff.z - face.at.z);
  float footSpeed = 0.0f;
  const NitroRun run = nitroRun(bike, face.ahead, face.ahead + std::sqrt(toLip * toLip), footSpeed);
  if (!run.burning) return footSpeed <= helpThreshold(bike) + CAIPreCalc::kNitroSpentMargin;
  if (footSpeed > CAIPreCalc::kNitroFaceSpeed) return false;
  const float climb = (world->getHeightAt(face.at.x, face.at.z) - pair->takeoff.y) / 100.0f;
  const float v2 = run.speed * run.speed - 2.0f * kGravity * std::max(climb, 0.0f);
  if (v2 <= 0.0f) return false;
  const qmVector3d from = onJumpLine(*pair, face.at);
  PhysBike::FlightAsk ask;
  ask.nitro = true;
  ask.from = &from;
  ask.speed = std::sqrt(v2);
  PhysBike::Touchdown t;
  return bike.foreseeFlight(ask, t) && t.pair != nullptr && onLanding(*t.pair, t.at);
}
// A bend's speed, in cm/s^2: the sideways acceleration a computer rider's bike holds through it and the
// braking it slows at before it (a braking bike loses some 8 m/s a second). Every level rides the bends
// alike; the levels differ in their lines and the catch-up.
constexpr float kBendGrip = 900.0f;
constexpr float kBendBraking = 800.0f;

float headingOf(const qmVector3d& d) { return std::atan2(d.x, d.z); }

}  // namespace

JumpThrow jumpThrow(float lipSpeed, float lipGrade, float drop) {
  const float c = 1.0f / std::sqrt(1.0f + lipGrade * lipGrade);
  const float vx = lipSpeed * c, vy = lipSpeed * lipGrade * c;  // up positive
  const float d = vy * vy + 2.0f * kGravity * drop;
  if (d < 0.0f) return {};
  const float t = (vy + std::sqrt(d)) / kGravity;
  if (!(t > 0.0f)) return {};
  return {vx * t, kGravity * t - vy};
}

PhysBike* aiBikeAt(int bikeID) {
  CModel* model = CModel::modelPtr;
  if (model == nullptr || bikeID < 0) return nullptr;
  return dynamic_cast<PhysBike*>(model->getObject(bikeID));
}

CAIPreCalc::basicBikeInfo aiBikeSnapshot(const PhysBike& bike) {
  CAIPreCalc::basicBikeInfo info;
  info.bikePos = bike.position;
  info.bikeVel = bike.linearVelocity * 100.0f;
  info.bikeFor = bike.forwardDir;
  info.lapNum = bike.curLap;
  return info;
}

float CAIPreCalc::airHeight() const {
  float r = 0.0f;
  if (pBike != nullptr && pBike->m_wheels != nullptr && pBike->m_wheels->m_wheelsRadius.size() > 1)
    r = pBike->m_wheels->m_wheelsRadius[1];
  return 5.0f + 100.0f * r;
}

void CAIPreCalc::setBike(int bikeID) {
  myBikeID = bikeID;
  pModel = CModel::modelPtr;
  pBike = aiBikeAt(bikeID);
  otherBikeCount = 0;
  curOtherBike = 0;
  if (pBike == nullptr) {
    bikeInfo = basicBikeInfo{};
    return;
  }
  bikeIter = CAIBikeIter::getInstance();
  curWayTime = pBike->curWayTime;
  bikeInfo = aiBikeSnapshot(*pBike);
  terrTypeStorage = CTerrainType::getInstance()->getTypeAtPoint(bikeInfo.bikePos.x, bikeInfo.bikePos.z);
  aboveGround = pBike->getDistToGround();
  if (!(aboveGround > airHeight())) ticksToLand = 0;
  if (pBike->preLoadReportState == PRELOAD_PRE_WINDOW) preFlags |= kPreLoadWindow;
  if (pBike->powerSlideBreakAway != 0) preFlags |= kSlideBreakAway;
  if (pBike->inStunt != 0) preFlags |= kStuntShown;
  if (!inAir() && faceTooFast(*pBike)) preFlags |= kFaceTooFast;
  if (pBike->linearVelocityMag > helpThreshold(*pBike)) preFlags |= kLiftGuided;
  if (!inAir() && (preFlags & kLiftGuided) == 0 && terrTypeStorage == kPreLoadGround && preLoadLands(*pBike))
    preFlags |= kPreLoadLands;
  if (!inAir() && throwPastLanding(*pBike)) preFlags |= kThrowPastLanding;
  if (!inAir() && terrTypeStorage == kNitroGround) {
    const float reach = nitroReach(*pBike);
    const SplineType line = (preFlags & kAltLine) != 0 ? WayPoint : lineFor(difficulty);
    FaceSeen straight, along;
    const bool seenStraight = faceAhead(*pBike, reach, &straight);
    const bool seenAlong = faceOnLine(curWayTime, line, reach * (kNitroBurnTime / kNitroReachTime), &along);
    if (seenStraight || seenAlong) {
      preFlags |= kFaceInNitroReach;
      // The nearer face is the one the nitro meets first.
      const FaceSeen& face = seenStraight && (!seenAlong || straight.ahead <= along.ahead) ? straight : along;
      if (nitroLands(*pBike, face)) preFlags |= kNitroLands;
    }
  }

  // The snapshot has room for seven rivals, as many as a race of eight has;
  // a longer list keeps the first seven.
  bool dropped = false;
  for (PhysBike* other = bikeIter->getFirstBike(); other != nullptr; other = bikeIter->getNextBike()) {
    if (other == pBike) continue;
    if (otherBikeCount == kMaxRivals) {
      dropped = true;
      continue;
    }
    otherBikes[otherBikeCount++] = aiBikeSnapshot(*other);
  }
  if (dropped) x_printf("AI: more than %d rivals for bike %d, the rest are not looked at\n", kMaxRivals, bikeID);
  fillSplineData();
}

bool CAIPreCalc::firstBike(basicBikeInfo& info) {
  curOtherBike = 0;
  if (otherBikeCount <= 0) return false;
  info = otherBikes[0];
  return true;
}

bool CAIPreCalc::nextBike(basicBikeInfo& info) {
  if (curOtherBike + 1 >= otherBikeCount) {
    curOtherBike = otherBikeCount;
    return false;
  }
  info = otherBikes[++curOtherBike];
  return true;
}

float CAIPreCalc::relBikePos(int otherBikeID) {
  PhysBike* other = aiBikeAt(otherBikeID);
  if (other == nullptr || pBike == nullptr) return 0.0f;
  CSplineManager* splines = CSplineManager::getSplineManager();
  const float theirs = static_cast<float>(other->curLap) + splines->wayTimeToPercent(other->curWayTime);
  const float mine = static_cast<float>(pBike->curLap) + splines->wayTimeToPercent(pBike->curWayTime);
  return theirs - mine;
}

void CAIPreCalc::setBikeStability(float rel) {
  if (pBike == nullptr) return;
  float scale;
  switch (difficulty) {
    case 1:
      scale = std::clamp(1.0f + 5.0f * rel, 0.5f, 2.0f);
      break;
    case 3:
      scale = std::clamp(rel > 0.0f ? 1.0f + 10.0f * rel : 1.0f + rel, 0.8f, 5.0f);
      break;
    default:
      scale = std::clamp(rel > 0.0f ? 1.0f + 5.0f * rel : 1.0f + 4.0f * rel, 0.6f, 2.2f);
      break;
  }
  pBike->cpuCrashScale = scale;
}

const CAIPreCalc::Landing& CAIPreCalc::landing() {
  if (landRead) return land;
  landRead = true;
  CWorldModel* world = currentWorldModel();
  const qmVector3d& v = bikeInfo.bikeVel;
  const float flat = std::sqrt(v.x * v.x + v.z * v.z);
  const uint32_t ticks = pBike != nullptr && inAir() ? getLandTime() : 0u;
  if (world == nullptr || ticks == 0 || !(flat > 1.0f)) return land;
  const float t = static_cast<float>(ticks) / 60.0f;
  const qmVector3d& p = bikeInfo.bikePos;
  float h = 0.0f;
  qmVector3d n{0.0f, -1.0f, 0.0f};
  if (world->getHeightAndNormalAt(p.x + v.x * t, p.z + v.z * t, h, n) == 0) return land;
  // The ground's direction along the heading: the heading with its part along the normal taken out.
  const qmVector3d heading{v.x / flat, 0.0f, v.z / flat};
  qmVector3d g = heading - n * (heading * n);
  const float l = std::sqrt(g * g);
  if (!(l > 0.01f)) return land;
  g = g * (1.0f / l);
  // y points down: a nose or a slope rising ahead has a negative y.
  const auto pitchOf = [](float y) {
    return std::asin(std::clamp(-y, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
  };
  land.foreseen = true;
  land.dir = g;
  land.steep = -pitchOf(g.y) > kSteepLanding;
  land.noseAbove = pitchOf(bikeInfo.bikeFor.y) - pitchOf(g.y);
  return land;
}

uint32_t CAIPreCalc::getLandTime(bool byPitchRule) {
  // Without a bike there is nothing to measure: the stored value stands.
  if (pBike == nullptr) return ticksToLand;
  const float t = 60.0f * pBike->getTimeToLand(byPitchRule);
  ticksToLand = t > 0.0f && std::isfinite(t) ? static_cast<uint32_t>(t) : 0u;
  return ticksToLand;
}

void CAIPreCalc::fillSplineData() {
  CSplineManager* splines = CSplineManager::getSplineManager();
  splineReturnInfo& out = splineData;
  const qmVector3d& bikePos = bikeInfo.bikePos;
  const auto fallback = [&] {
    out.forwardNearPos = out.forwardFarPos = bikePos;
    out.NearVel = withLength(bikeInfo.bikeVel, kFallbackSpeed);
    out.FarVel = out.NearVel;
    out.AtVel = out.NearVel;
  };

  qmVector3d p, d;
  const bool haveWay = splines->getPoint(curWayTime, WayPoint, p, d);
  if (haveWay && CTerrainType::getInstance()->getTypeAtPoint(p.x, p.z) >= kFirstCheckpointType) {
    // On a checkpoint: head straight for the way point so it is not missed.
    out.forwardNearPos = out.forwardFarPos = p;
    const qmVector3d toPoint = p - bikePos;
    out.NearVel = std::sqrt(toPoint * toPoint) > 0.01f ? withLength(toPoint, kCheckpointSpeed) : d;
    out.FarVel = out.AtVel = out.NearVel;
    readBends((preFlags & kAltLine) != 0 ? WayPoint : lineFor(difficulty));
    return;
  }

  SplineType line = (preFlags & kAltLine) != 0 ? WayPoint : lineFor(difficulty);
  // A point on the line at offset o; a line that fails hands over to the way-point line.
  const auto lineAt = [&](float o, qmVector3d& pos, qmVector3d& dir) {
    if (splines->getControlledPoint(curWayTime, o, line, pos, dir)) return true;
    if (line == WayPoint) return false;
    line = WayPoint;
    return splines->getControlledPoint(curWayTime, o, line, pos, dir);
  };

  qmVector3d a, atDir;
  if (!lineAt(0.0f, a, atDir)) {
    if (!haveWay) return fallback();
    a = p;
    atDir = d;
  }
  out.AtVel = atDir;

  float o = kNearReach;
  float best = 1000000.0f;
  qmVector3d q, dq;
  bool haveNear = false;
  for (;;) {
    qmVector3d tq, tdq;
    if (!lineAt(o, tq, tdq)) {
      if (!haveNear) return fallback();
      break;
    }
    q = tq;
    dq = tdq;
    haveNear = true;
    const float dist = horizontalDistance(a, q);
    const float err = std::fabs(dist - kNearReach);
    if (!(err < best)) break;
    best = err - 10.0f;
    o *= dist > 0.0f ? std::clamp(kNearReach / dist, 0.75f, 1.25f) : 1.25f;
    if (dist >= 800.0f && dist <= 1200.0f) break;
  }
  out.forwardNearPos = q;
  out.NearVel = dq;
  o *= kFarScale;
  readBends(line);
  if (!lineAt(o, out.forwardFarPos, out.FarVel)) {
    out.forwardFarPos = q;
    out.FarVel = dq;
  }
}

void CAIPreCalc::readBends(SplineType line) {
  CSplineManager* splines = CSplineManager::getSplineManager();
  const int half = static_cast<int>(kBendWindow / 2.0f / kBendStep);
  const int ahead = static_cast<int>((kBendLookAhead + kBendWindow / 2.0f) / kBendStep);
  constexpr int kMost = static_cast<int>((kBendLookAhead + kBendWindow) / kBendStep) + 2;
  // Samples from half a window behind the bike's way time to a window past the look-ahead: each one's
  // distance along the line (flat) and the line's heading there (unwrapped). A line past its end hands
  // back its loop point: the samples stop where they stop moving; behind its start there are none.
  float along[kMost], heading[kMost];
  int n = 0, here = -1;
  qmVector3d last;
  for (int k = -half; k <= ahead && n < kMost; ++k) {
    qmVector3d pos, dir;
    bool good = curWayTime + kBendStep * static_cast<float>(k) >= 0.0f &&
                splines->getControlledPoint(curWayTime, kBendStep * static_cast<float>(k), line, pos, dir) &&
                dir.x * dir.x + dir.z * dir.z > 0.0f;
    const float step = n > 0 && good ? horizontalDistance(last, pos) : 0.0f;
    if (n > 0 && step < 0.2f * kBendStep) good = false;
    if (!good) {
      if (k >= 0) break;
      n = 0;  // a gap behind the bike: start again from the next sample
      continue;
    }
    float h = headingOf(dir);
    if (n > 0) {
      along[n] = along[n - 1] + step;
      h = heading[n - 1] + std::remainder(h - heading[n - 1], 2.0f * std::numbers::pi_v<float>);
    } else {
      along[n] = 0.0f;
    }
    if (k == 0) here = n;
    heading[n++] = h;
    last = pos;
  }
  bendSpeed = kNoBend;
  if (here < 0) return;
  for (int j = half; j + half < n; ++j) {
    const float turn = std::fabs(heading[j + half] - heading[j - half]);
    // Only a hairpin's turn binds: gentler bends a rider takes as it always has, cutting across the track.
    if (turn < kBendLeast) continue;
    // The line's own radius over the window, widened by what a rider gains cutting the bend over the
    // track's width: a racing line through a turn of angle a on w of room bends at R + w / (1 - cos(a / 2)).
    const float radius = (along[j + half] - along[j - half]) / turn +
                         kBendRoom / std::max(1.0f - std::cos(std::min(turn, std::numbers::pi_v<float>) / 2.0f), 0.05f);
    const float d = std::max(0.0f, along[j] - along[here]);
    bendSpeed = std::min(bendSpeed, std::sqrt(kBendGrip * radius + 2.0f * kBendBraking * d));
  }
}
