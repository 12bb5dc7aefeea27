// The pre-race sweep (mode 5), about 200 updates turning about the bike from
// a point 1500 ahead, 800 right and 700 up onto the follow position, and the
// trackside pan (mode 3), whose look point follows the bike along the track.
// The sweep uses the engine's table sine and cosine and its acos.
#include <cmath>

#include "engine/base/scalar_math.h"
#include "game/bike/phys_bike.h"
#include "game/render/camera.h"
#include "game/world/spline_manager.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float clampUnit(float x) { return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x); }

// The horizontal part of v: its length, and the unit vector (zero when it has none).
float flatten(const qmVector3d& v, qmVector3d& unit) {
  unit = qmVector3d(v.x, 0.0f, v.z);
  float l = 0.0f;
  qmMath::qmMathVectorLength(&l, &unit);
  qmMath::qmMathVectorNormalize(&unit);
  return l;
}

}  // namespace

void CCamera::SetupPregameParams(PhysBike* bike) {
  const qmVector3d c = bike->bikeCenterOfMassPos;
  qmVector3d start = c + bike->forwardDir * 1500.0f + bike->rightDir * 800.0f;
  start.y -= 700.0f;
  SetupBikeParams(bike);
  const qmVector3d end = followEye();
  startVec = start - c;
  endVec = end - c;
  qmVector3d s, e;
  startMag = flatten(startVec, s);
  endMag = flatten(endVec, e);
  offsetTheta = x_acos(clampUnit(s.x));
  if (s.z > 0.0f) offsetTheta = kTwoPi - offsetTheta;
  totalTheta = x_acos(clampUnit(s * e));
}

void CCamera::UpdateModePregame() {
  PhysBike* bike = targetBike();
  if (bike == nullptr) return;
  if (timeStep < 0.1f) SetupPregameParams(bike);
  const qmVector3d c = bike->bikeCenterOfMassPos;
  if (timeStep <= 1.0f) {
    const float m = startMag + timeStep * (endMag - startMag);
    const float a = timeStep * totalTheta + offsetTheta;
    const qmVector3d offset(m * x_cos(a), endVec.y + (1.0f - timeStep) * (startVec.y - endVec.y), -m * x_sin(a));
    TargetPos = c + offset;
    position = TargetPos;
    qmVector3d g;
    FigureLookGroundPos(g, 0.24193548f, 0.0f);
    lookPos = c + (g - c) * timeStep;
    timeStep += 0.005f;
  } else {
    timeStep = 0.0f;
    enterMode(1);
  }
}

void CCamera::UpdateModeTrackCamPan() {
  PhysBike* bike = targetBike();
  if (bike == nullptr) return;
  // Without a track line the bike itself stands in for its point on it.
  qmVector3d p = bike->bikeCenterOfMassPos, dir(0, 0, 0);
  if (CSplineManager::splineManager != nullptr)
    CSplineManager::splineManager->getPoint(bike->curWayTime, WayPoint, p, dir);
  SetupBikeParams(bike);
  tryLookPos = (p + bike->bikeCenterOfMassPos) * 0.5f;
  tryLookPos.y = bike->bikeCenterOfMassPos.y;
  if (teleport != 0) {
    snapLook();
    teleport = 0;
  } else {
    lazyLook();
  }
}
