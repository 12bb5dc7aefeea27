#include "game/render/camera.h"

#include <cmath>
#include <utility>

#include "engine/frame/view.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/render/hud_pointer.h"
#include "game/render/view_3d.h"

namespace {

constexpr float kSweepStep = 0.005f;
constexpr float kBehind = 600.0f;  // eye distance behind the bike, along its flattened heading
constexpr float kAbove = 250.0f;   // eye height over the bike (y grows downward)
constexpr float kRadiansToDegrees = 57.295776f;

PhysBike* bikeAt(int32_t id) {
  return CModel::modelPtr != nullptr ? dynamic_cast<PhysBike*>(CModel::modelPtr->getObject(id)) : nullptr;
}

qmVector3d cross(const qmVector3d& a, const qmVector3d& b) {
  return qmVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

qmVector3d normalised(qmVector3d v) {
  qmMath::qmMathVectorNormalize(&v);
  return v;
}

}  // namespace

CCamera::CCamera() {
  const bool indoor = CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_INDOOR;
  subMode = indoor ? 0 : 1;
}

void CCamera::update(float) {
  if (Mode == 5) {
    // The pre-race sweep's clock: the follow view takes over once it passes 1.0.
    if (timeStep <= 1.0f) {
      timeStep += kSweepStep;
    } else {
      timeStep = 0.0f;
      SetMode(1);
    }
  }
  frameTarget();
}

void CCamera::frameTarget() {
  PhysBike* bike = bikeAt(cameraTargetId);
  if (bike == nullptr) return;
  qmVector3d heading(bike->forwardDir.x, 0.0f, bike->forwardDir.z);
  qmMath::qmMathVectorNormalize(&heading);
  if (heading.x == 0.0f && heading.z == 0.0f) heading = qmVector3d(0.0f, 0.0f, 1.0f);
  position = bike->position - heading * kBehind;
  position.y -= kAbove;
  lookPos = bike->position;
  if (hudPointer != nullptr) hudPointer->setHudArrowPos(bike->position);
}

void CCamera::doAction(const CPacket& packet, float) { note("doAction " + std::to_string(packet._action)); }

void CCamera::SetMode(int mode) {
  Mode = mode;
  bikeFocus = -1;
  freeCamButtons = 0;
}

void CCamera::teleportIfFollowing() { note("teleportIfFollowing"); }

void CCamera::NextCameraSubMode() {
  if (++subMode >= 3) subMode = 0;
}

void CCamera::panCam(int direction, int amount) {
  note("panCam " + std::to_string(direction) + " " + std::to_string(amount));
}

void CCamera::note(std::string line) {
  if (log.size() >= kLogLines) log.erase(log.begin());
  log.push_back(std::move(line));
}

void CCamera::setupCamera(C3DView* view) {
  if (view == nullptr) return;
  // The basis: forward from the eye to the look point, built round the y axis
  // unless it looks almost straight along it.
  upVec = qmVector3d(0.0f, 1.0f, 0.0f);
  forwardVec = normalised(lookPos - position);
  if (std::fabs(forwardVec * upVec) > 0.9f) upVec = qmVector3d(0.0f, 0.0f, 1.0f);
  rightVec = normalised(cross(upVec, forwardVec));
  upVec = normalised(cross(forwardVec, rightVec));
  float length = 0.0f;
  qmMath::qmMathVectorLength(&length, &forwardVec);
  if (length < 0.9f) {  // the look point sits on the eye
    forwardVec = qmVector3d(0.0f, 0.0f, 1.0f);
    rightVec = qmVector3d(-1.0f, 0.0f, 0.0f);
    upVec = qmVector3d(0.0f, 1.0f, 0.0f);
  }

  // World to view (row vectors): the basis as columns, the eye moved to the origin.
  _matrix4 m;
  M4_Identity(&m);
  M4_SetRows(&m, &rightVec, &upVec, &forwardVec);
  const _vector3d t = {-(position * rightVec), -(position * upVec), -(position * forwardVec)};
  M4_SetTranslation(&m, &t);

  _ov_view& v = view->_view3d;
  v.ovViewPlaneDist = viewPlaneDist;
  v.cameraPosition = {position.x, position.y, position.z, 1.0f};
  const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, forwardVec.y))) * kRadiansToDegrees;
  const float yaw = std::atan2(forwardVec.x, forwardVec.z) * kRadiansToDegrees;
  v.cameraOrientation = {pitch, yaw, 0.0f, 1.0f};
  ovDisplaySetCameraMatrix(&v, &m);
  Q_SetupFromMatrix(&qOrientation, &m);
}

CTrackCamera::CTrackCamera() { Mode = 1; }

void CTrackCamera::update(float) {
  // A trackside camera has no pre-race sweep: it only frames its bike.
  frameTarget();
}

void CTrackCamera::findBikeOnTrack(int bikeObjectId) {
  cameraTargetId = bikeObjectId;
  note("findBikeOnTrack " + std::to_string(bikeObjectId));
}
