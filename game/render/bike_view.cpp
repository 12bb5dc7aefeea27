#include "game/render/bike_view.h"

#include <cmath>

#include "engine/anim/anim_pose.h"
#include "engine/base/quaternion.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/render/rider_bike_bones.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"

namespace {

constexpr float kBlendPictures = 5.0f;
// Suspension bones follow the physics only this near the ground.
constexpr float kSuspensionHeight = 20.0f;
// The fork and swing arm's value while the suspension is locked.
constexpr float kLockedSuspension = 8.0f;
// Wheel speeds (rpm) below this magnitude leave the wheel as sampled; above the cap they turn at the cap.
constexpr float kSlowestRpm = 2.31481481f;
constexpr float kFastestRpm = 231.481476f;
constexpr float kPi = 3.14159274f;
constexpr int kPerformanceWorst = 4;

bool racePaused() { return raceHooks.pauseSwitch != 0; }

int32_t raceOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

const _vector3d kXAxis = {1.0f, 0.0f, 0.0f};

// One picture's turn of a wheel spinning at `spin` rad/s; false when it stands.
bool turnWheel(float spin, float& angle) {
  float rpm = 60.0f * spin * 0.159154937f;
  if (std::fabs(rpm) < kSlowestRpm) return false;
  if (std::fabs(rpm) > kFastestRpm) rpm = kFastestRpm;  // a fast reverse spin turns forwards at the cap
  angle += 2.0f * kPi * rpm / 3600.0f;
  angle = std::fmod(angle, kPi);
  return true;
}

}  // namespace

CPhysicsDebugView::CPhysicsDebugView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int mirror,
                                     void* worldFile)
    : CMotionView(objectId, descriptionId, playerNumber, motion, mirror, worldFile) {}

void CPhysicsDebugView::update(C3DView* view, float) {
  if (!racePaused()) UpdateFrame(view, 0);
}

void CPhysicsDebugView::UpdateFrame(C3DView*, unsigned int) {
  if (doTransition == 0) {
    transCount = 0.0f;
    // The rider view sets the frame; one at the end is held on the last.
    if (!(currentFrame + kMotionFrameTime < motionFrames)) currentFrame = motionFrames - kMotionFrameTime;
    sampleCurrent();
    return;
  }
  sampleCurrent();
  sampleBlend();
  if (valid() && angleArray != nullptr && blendAngleArray != nullptr && blendAnim != nullptr) {
    ovAnimBlendMotion(angleArray, angleArray, blendAngleArray, &skel, transCount / kBlendPictures);
  }
  transCount += 1.0f;
  buildPalette();
  if (transCount >= kBlendPictures) {
    transCount = 0.0f;
    doTransition = 0;
    const float frame = blendCurrentFrame;
    LoadMotion(static_cast<int>(blendMotion), blendReverse, false, false);
    currentFrame = frame;
    doMirror = static_cast<uint32_t>(blendMirror);
  }
}

void CPhysicsDebugView::doStunt(int motion, int mirror, int blend) {
  LoadMotion(motion, 0, blend != 0, false);
  inStunt = 1;
  if (doTransition != 0) {
    blendMirror = mirror;
  } else {
    doMirror = static_cast<uint32_t>(mirror);
  }
}

void CPhysicsDebugView::driveBones(PhysBike& bike, bool wheels, bool suspension) {
  if (angleArray == nullptr || skel.boneCount < bike_bones::kCount) return;
  if (suspension && bike.m_suspension != nullptr && bike.m_suspension->suspensionRestLength.size() >= 2 &&
      bike.m_suspension->suspensionCurrentLength.size() >= 2) {
    const Phys::CBikeSuspension& s = *bike.m_suspension;
    const float rest = 100.0f * s.suspensionRestLength[0];
    const float front = 100.0f * s.suspensionCurrentLength[0];
    const float rear = 100.0f * s.suspensionCurrentLength[1];
    const bool locked = bike.lockSuspension != 0;
    if (rest != 0.0f) {
      // The swing arm turns about x with the rear's compression.
      const float arm = locked ? kLockedSuspension : -20.0f + 1.75f * (rest - rear);
      Q_SetupFromAxisAngle(&angleArray->angles[bike_bones::kSwingArm], &kXAxis, (25.0f * arm / rest) / 100.0f);
      // The fork slides along its fixed line with the front's.
      const float fork = locked ? kLockedSuspension : -20.0f + 1.2f * (rest - front);
      const float d = 25.0f * fork / rest - 25.0f;
      _bone& b = skel.boneArray[bike_bones::kFork];
      b.parentToBone.y = d * std::sin(bike_bones::kForkLineAngle);
      b.parentToBone.z = d * std::cos(bike_bones::kForkLineAngle);
    }
  }
  if (wheels && bike.m_wheels != nullptr && bike.m_wheels->m_wheelsInfo.size() >= 2) {
    if (turnWheel(bike.m_wheels->m_wheelsInfo[0].m_spinVelocity, frontWheelAngle)) {
      Q_SetupFromAxisAngle(&angleArray->angles[bike_bones::kFrontWheel], &kXAxis, frontWheelAngle);
    }
    if (turnWheel(bike.m_wheels->m_wheelsInfo[1].m_spinVelocity, backWheelAngle)) {
      Q_SetupFromAxisAngle(&angleArray->angles[bike_bones::kRearWheel], &kXAxis, backWheelAngle);
    }
  }
}

void CPhysicsDebugView::render(C3DView* view) {
  if (view == nullptr || CModel::modelPtr == nullptr || !valid()) return;
  auto* bike = dynamic_cast<PhysBike*>(CModel::modelPtr->getObject(modelObjectId));
  if (bike == nullptr || (raceOptionBits() & kDrawBikesOption) == 0) return;
  _matrix4 m;
  modelMatrix(*bike, bike->position, &m);
  // Alpha above 100 passes (failing pixels keep both buffers), depth greater or equal.
  ovSetDefaultTestEnv1(1, 6, 100, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(1, 6, 100, 0, 0, 0, 1, 2);
  ovEngineSetFrustumXY(640.0f, 2047.0f);
  ovEngineSetLocalToWorld(&m);
  ovDisplayActivateView(&view->_view3d);
  ovEngineBuildView(&view->_view3d);
  calculateLodDepthClip(view, bike);
  if (LOD == -1) return;
  if (CQmGame::performance == kPerformanceWorst && depth > objectLod2DepthSquared) return;
  setupLights(bike->invulnerabilityCounter > 0 ? 1 : 0);
  const bool paused = racePaused();
  driveBones(*bike, !paused, !paused && bike->getDistToGround() < kSuspensionHeight);
  buildPalette();
  drawSkinned(view, false);
}
