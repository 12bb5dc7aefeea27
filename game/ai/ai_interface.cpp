#include "game/ai/ai_interface.h"

#include "game/ai/ai_avoid_dm.h"
#include "game/ai/ai_block_dm.h"
#include "game/ai/ai_precalc.h"
#include "game/ai/ai_preload_dm.h"
#include "game/ai/ai_spline_dm.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/bike/phys_bike.h"
#include "game/model/game_math.h"
#include "game/model/model.h"
#include "game/world/spline_manager.h"

namespace {

// Where a bike goes when the waypoint spline cannot place it, and which way it faces.
const qmVector3d kNoSplinePoint{4000.0f, -15000.0f, 4000.0f};
const qmVector3d kNoSplineDir{0.0f, 0.0f, 1.0f};

// Way time past the loop-connect point below which the wrong-way check takes
// the bike's own position as its reference (only the direction test counts
// near the start of the lap).
constexpr float kStartStretch = 5000.0f;
// The loop-connect time taken when the waypoint spline is not valid.
constexpr float kNoLoopConnectTime = 0.1f;

float loopConnectTime(const CSplineManager& splines) {
  const CQMSpline& way = splines.arraySpline[WayPoint];
  if (!way.m_bSplineValid) return kNoLoopConnectTime;
  return way.GetPointTime(way.m_LoopConnect);
}

}  // namespace

IAIDecisionObserver* aiDecisionObserver = nullptr;

void CAIInterface::setActiveObject(int bikeObjectId) {
  decisionMaker.reset();
  // The load order is the tie-break order.
  decisionMaker.loadModule(new CAISplineDM());
  decisionMaker.loadModule(new CAIAvoidDM());
  decisionMaker.loadModule(new CAIStuntDM());
  decisionMaker.loadModule(new CAIBlockDM());
  decisionMaker.loadModule(new CAIPreLoadDM());
  bikeControl.initWithBikeID(bikeObjectId);
  decisionMaker.bikeID = bikeObjectId;
}

void CAIInterface::setDifficulty(int level) {
  decisionMaker.difficulty = static_cast<int16_t>(level);
  decisionMaker.useDifficulty = static_cast<int16_t>(level);
}

void CAIInterface::setChaseTarget(int bikeObjectId) { decisionMaker.chaseID = bikeObjectId; }

void CAIInterface::startPos(float wayTime, float sideOffset) {
  PhysBike* bike = aiBikeAt(decisionMaker.bikeID);
  if (bike == nullptr) return;
  bike->curWayTime = wayTime;
  CSplineManager* splines = CSplineManager::getSplineManager();
  qmVector3d point, dir;
  if (!splines->getPoint(wayTime, WayPoint, point, dir)) {
    point = kNoSplinePoint;
    dir = kNoSplineDir;
  }
  bLapped = splines->bStartLapped;
  qmMath::qmMathVectorNormalize(&dir);
  // Across the spline; the y component is the direction's own, not levelled.
  const qmVector3d side{-dir.z, dir.y, dir.x};
  bike->setStartPos(point + side * sideOffset, dir);
}

void CAIInterface::processAI(std::vector<CPacket>& packets, int frames) {
  ++processCalls;
  lastFrames = frames;
  CAIControlPacket orders = freshControlPacket();
  decisionMaker.createOrders(orders, frames);
  const int sent = bikeControl.TranslateAndAppend(orders, packets, decisionMaker.bAltLine != 0, frames);
  if (aiDecisionObserver != nullptr)
    aiDecisionObserver->onDecision({decisionMaker.bikeID, decisionMaker.lastWinner, orders, sent});
}

void CAIInterface::advanceWayPos(PhysBike& bike) {
  CSplineManager* splines = CSplineManager::getSplineManager();
  const float tOld = bike.curWayTime;
  const float tNew =
      splines->advanceControlTime(tOld, bike.position, static_cast<uint8_t>(bike.currentCheckPoint & 0xffu));
  bike.curWayTime = tNew;

  qmVector3d point, dir;
  if (splines->getPoint(tNew, WayPoint, point, dir)) {
    qmMath::qmMathVectorNormalize(&dir);
    const qmVector3d reference = tOld < kStartStretch + loopConnectTime(*splines) ? bike.position : point;
    bike.maybeFlashWrongWay(dir, reference);
  }

  // A track without a valid waypoint spline has no lap point to pass: no lap
  // is counted there (its lap test would otherwise hold for any way time).
  if (bLapped == 0 && splines->arraySpline[WayPoint].m_bSplineValid && splines->isPastLap(tNew)) {
    bike.setCurLap(bike.curLap + 1);
    bLapped = 1;
  }
  if (tNew < tOld) bLapped = 0;
}
