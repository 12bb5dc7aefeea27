// The crash camera (mode 2): it watches bike and rider together while they
// stay close, then one of them chosen at random, rising, widening and
// drawing back as they separate; a world-edge crash cuts every update.
#include <cmath>

#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/render/camera.h"

// Separation counts only sideways, along rightVec, and is capped at 1200. Until it reaches that
// cap the midpoint is framed; after that, outside crash type 4, bikeFocus holds the chosen body
// until a mode change clears it, even if the two come close again.
float CCamera::SetupCrashParams(PhysBike* bike, CRiderModel* rider) {
  const qmVector3d apart = bike->bikeCenterOfMassPos - rider->riderCenterOfMassPos;
  const float s = std::fmin(std::fabs(apart * rightVec), 1200.0f);
  if ((s <= 1199.9f && bikeFocus == -1) || bike->crashType == 4) {
    hbPos = (bike->bikeCenterOfMassPos + rider->riderCenterOfMassPos) * 0.5f;
    return s;
  }
  if (bikeFocus == -1) {
    filterUL.stabilize(0.0f);
    filterRL.stabilize(0.0f);
    filterFL.stabilize(0.0f);
    // A draw of 37.4 truncates to 37, which is odd and picks the bike; an even number picks the
    // rider.
    bikeFocus = static_cast<int32_t>(static_cast<uint32_t>(GetRandomNumber(0.0f, 100.0f)) % 2);
  }
  hbPos = bikeFocus != 0 ? bike->bikeCenterOfMassPos : rider->riderCenterOfMassPos;
  return s;
}

void CCamera::UpdateModeCrash() {
  PhysBike* bike = targetBike();
  auto* rider =
      CModel::modelPtr != nullptr ? dynamic_cast<CRiderModel*>(CModel::modelPtr->getObject(riderTargetId)) : nullptr;
  if (bike == nullptr || rider == nullptr) return;
  const float s = SetupCrashParams(bike, rider);
  if (bike->crashType == 4) {
    qmVector3d dir = lastLookPos - position;
    qmMath::qmMathVectorNormalize(&dir);
    dir.y = std::fabs(dir.y);
    TargetPos = hbPos + dir * std::fmax(s, 1000.0f);
    // dir.y is never negative, so the target starts no higher than hbPos and floorY puts the eye
    // exactly 100 above the higher of ground and hbPos.
    TargetPos.y = floorY(TargetPos.x, TargetPos.z, hbPos.y, TargetPos.y, 100.0f);
    tryLookPos = hbPos;
    filterUM.stabilize(0.0f);
    filterRM.stabilize(0.0f);
    filterFM.stabilize(0.0f);
    snapEye();
    snapLook();
    return;
  }
  // Saved first because SetupBikeParams overwrites hbPos with the bike's own framing point.
  qmVector3d look = hbPos;
  look.y -= 100.0f;
  SetupBikeParams(bike);
  FigureTargetPos();
  qmVector3d t = TargetPos;
  // With s at 200 the eye target moves 140 up, about 241 right and 160 back.
  t.y -= std::fmin(100.0f + 0.2f * s, 500.0f);
  t = t + flatYRight * std::fmin(1.2071068f * s, 400.0f);
  t = t - flatYForward * std::fmin(0.8f * s, 200.0f);
  TargetPos = t;
  tryLookPos = look;
  MoveCam();
  lazyLook();
}
