// Where a crashed bike is put back: on indoor and outdoor tracks a level
// point of the way-point line at or behind the bike's way time (or past a
// crash-ramp stretch the bike fell on), moved sideways clear of the other
// racers; on Baja and freestyle tracks the crash spot or one of the safe
// points recorded while riding.
#include <cmath>

#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/world_model.h"

namespace {

constexpr uint32_t kCrashBegin = 110, kCrashEnd = 109;
constexpr float kSideOffsets[8] = {200, -200, 400, -400, 600, -600, 800, -800};

TrackType trackType() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR; }

bool onSplineTrack() {
  const TrackType t = trackType();
  return t == TRACKTYPE_INDOOR || t == TRACKTYPE_OUTDOOR;
}

}  // namespace

void PhysBike::crashResetPoints() {
  if (!onSplineTrack()) return;
  CRamps* ramps = getRamps();
  if (crashTerrainType == kCrashBegin) {
    crashRampPair = ramps->getCrashRampPair(bikePos);
    if (crashRampPair != nullptr && std::fabs(crashRampPair->wayTime - curWayTime) > 4000.0f) crashRampPair = nullptr;
  } else if (crashTerrainType == kCrashEnd && crashRampPair != nullptr) {
    float d2 = 0.0f;
    qmMath::qmMathVectorDistanceSquared(&d2, &bikePos, &crashRampPair->landing);
    if (d2 < 1000000.0f) crashRampPair = nullptr;
  }
}

void PhysBike::findSplineCrashResetPos() {
  if (!onSplineTrack()) return;
  qmVector3d base(0, 0, 0), dir(0, 0, 1);
  if (crashRampPair != nullptr) {
    base = crashRampPair->landing;
    dir = crashRampPair->dir;
    crashRampPair = nullptr;
  } else {
    CSplineManager* splines = CSplineManager::getSplineManager();
    CWorldModel* world = currentWorldModel();
    for (float t = curWayTime;; t -= 1000.0f) {
      qmVector3d at(0, 0, 0), tangent(0, 0, 1);
      if (!splines->getPoint(t, WayPoint, at, tangent)) {
        // No way-point line: where the crash began.
        base = crashPos;
        dir = crashDir;
        break;
      }
      base = at;
      dir = tangent;
      qmMath::qmMathVectorNormalize(&dir);
      float h = 0.0f;
      qmVector3d n(0.0f, -1.0f, 0.0f);
      if (world != nullptr) world->getHeightAndNormalAt(at.x, at.z, h, n);
      if (-n.y > 0.95f) break;
      if (t - 1000.0f < curWayTime - 50000.0f) break;
    }
  }
  // Clear of the other racers: the base, then sideways along s.
  const qmVector3d s(-dir.z, 0.0f, dir.x);
  qmVector3d candidate = base;
  for (int k = -1; k < 8; ++k) {
    candidate = k < 0 ? base : base + s * kSideOffsets[k];
    bool blocked = false;
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers && i < 8; ++i) {
      const PhysBike* other = CQmGame::bike[i];
      if (other == nullptr || other == this) continue;
      float d2 = 0.0f;
      qmMath::qmMathVectorDistanceSquared(&d2, &candidate, &other->position);
      if (d2 < 40000.0f) blocked = true;
    }
    if (!blocked) break;
  }
  crashResetPos = candidate;
  crashResetDir = dir;
}

void PhysBike::findNonSplineCrashResetPos() {
  switch (crashType) {
    case 0:
    case 1:
      if (levelGround) {
        crashResetPos = bikePos;
        crashResetDir = safeDir[0];
      } else {
        crashResetPos = safePos[1];
        crashResetDir = safeDir[1];
      }
      break;
    case 2: {
      int slot = 29;
      for (int i = 0; i < 30; ++i) {
        float d2 = 0.0f;
        qmMath::qmMathVectorDistanceSquared(&d2, &safePos[i], &crashPos);
        if (d2 > 4000000.0f) {
          slot = i;
          break;
        }
      }
      crashResetPos = safePos[slot];
      crashResetDir = safeDir[slot];
      break;
    }
    default:
      break;  // after a world-edge throw: where the bike landed
  }
}
