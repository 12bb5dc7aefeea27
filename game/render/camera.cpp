/*
 * Keeps the race camera's eye and look point current and turns them into the view's matrix. Each
 * update refreshes the movement limits and runs the current mode, which works on position and
 * lookPos; setupCamera then derives the right, up and forward axes, and MoveCam steps along these
 * in later updates. Free mode works the other way round: doAction only stores buttons and step
 * sizes, UpdateModeFree applies them to qOrientation and position, and setupCamera takes the
 * resulting axes as they are.
 */
#include "game/render/camera.h"

#include <cfloat>
#include <cmath>

#include "engine/base/quaternion.h"
#include "engine/frame/view.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/render/hud_pointer.h"
#include "game/render/view_3d.h"
#include "game/world/world_model.h"

namespace {

constexpr float kPi = 3.1415927f;

qmVector3d cross(const qmVector3d& a, const qmVector3d& b) {
  return qmVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

qmVector3d normalised(qmVector3d v) {
  qmMath::qmMathVectorNormalize(&v);
  return v;
}

float lengthOf(qmVector3d v) {
  float l = 0.0f;
  qmMath::qmMathVectorLength(&l, &v);
  return l;
}

// A free-camera step from a stick byte: pi x (0.005 x (byte / 255)), in that order.
float rotationStep(uint8_t byte) { return kPi * (0.005f * (static_cast<float>(byte) / 255.0f)); }

}  // namespace

CCamera::CCamera() {
  const bool indoor = CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_INDOOR;
  subMode = indoor ? 0 : 1;
  Q_Identity(&qOrientation);
  linearVelocity = linearAcceleration = angularVelocity = angularAcceleration = qmVector3d(0, 0, 0);
  filterUM.setUp(12);
  filterRM.setUp(10);
  filterFM.setUp(10);
  filterUL.setUp(10);
  filterRL.setUp(5);
  filterFL.setUp(10);
  bikeFocus = -1;
}

PhysBike* CCamera::targetBike() const {
  return CModel::modelPtr != nullptr ? dynamic_cast<PhysBike*>(CModel::modelPtr->getObject(cameraTargetId)) : nullptr;
}

// FLT_MAX makes floorY fall back to limitY and keeps FigureLookGroundPos from clamping.
float CCamera::groundHeight(float x, float z) {
  CModel* model = CModel::modelPtr;
  auto* world = model != nullptr ? dynamic_cast<CWorldModel*>(model->getObject(model->worldId)) : nullptr;
  return world != nullptr ? world->getHeightAt(x, z) : FLT_MAX;
}

// With y growing downwards, the smaller of ground and limitY is the higher one. With ground 500,
// limitY 450 and margin 100, a y of 400 becomes 350, while 300 is already high enough and stays.
float CCamera::floorY(float x, float z, float limitY, float y, float margin) {
  const float ground = groundHeight(x, z);
  const float f = ground < limitY ? ground : limitY;
  return f - margin < y ? f - margin : y;
}

void CCamera::snapEye() {
  filterUM.stabilize(0.0f);
  filterRM.stabilize(0.0f);
  filterFM.stabilize(0.0f);
  linearAcceleration = linearVelocity = qmVector3d(0, 0, 0);
  position = TargetPos;
}

// Setting lastLookPos as well makes the next lazyLook start from the new point instead of the old
// one.
void CCamera::snapLook() {
  filterUL.stabilize(0.0f);
  filterRL.stabilize(0.0f);
  filterFL.stabilize(0.0f);
  angularAcceleration = angularVelocity = qmVector3d(0, 0, 0);
  lookPos = tryLookPos;
  lastLookPos = lookPos;
}

// SetupBikeParams comes first because both targets are built from the framing point and flat axes
// it stores. FigureTargetPos's answer is ignored, as the cut happens anyway, but the call also
// records the sub-mode, so the next follow update does not cut again for it.
void CCamera::snapOnto(PhysBike* bike) {
  SetupBikeParams(bike);
  FigureTargetPos();
  snapEye();
  FigureLookPos();
  snapLook();
}

void CCamera::enterMode(uint32_t mode) {
  Mode = mode;
  bikeFocus = -1;
  freeCamButtons = 0;
}

// Rewriting the defaults on each update lets the special values of crash mode and sub-mode 2 lapse
// once that mode is left.
void CCamera::setLimits() {
  camRLLimit = 750.0f;
  camFBLimit = 1500.0f;
  camUDLimit = 200.0f;
  lookRLLimit = 400.0f;
  lookFBLimit = 4500.0f;
  lookUDLimit = 350.0f;
  if (Mode == 1 && subMode == 2) {
    camFBLimit = 3000.0f;
  } else if (Mode == 2) {
    camRLLimit = 1800.0f;
    camFBLimit = 8000.0f;
    camUDLimit = 700.0f;
    lookFBLimit = 1500.0f;
  }
}

void CCamera::update(float) {
  setLimits();
  switch (Mode) {
    case 0:
      viewPlaneDist = 512.0f;
      UpdateModeFree();
      break;
    case 1:
      viewPlaneDist = 512.0f;
      if (PhysBike* bike = targetBike()) FollowPhysBike(bike);
      break;
    case 2:
      viewPlaneDist = 512.0f;
      UpdateModeCrash();
      break;
    case 3:
      UpdateModeTrackCamPan();
      break;
    case 4:
      snapLook();
      break;
    case 5:
      viewPlaneDist = 512.0f;
      UpdateModePregame();
      break;
    case 7:
      viewPlaneDist = 512.0f;
      UpdateModePan();
      break;
    default:
      break;
  }
}

void CCamera::doAction(const CPacket& packet, float) {
  oldButtons = freeCamButtons;
  const uint32_t a = packet._action;
  if (a & 0x1) {
    freeCamButtons = 0;
    return;
  }
  uint16_t b = freeCamButtons;
  if (a & 0x2) {
    rotationMultXY = rotationStep(packet._parms[1]);
    b = static_cast<uint16_t>((b | 0x2) & ~0x1);
  } else if (a & 0x4) {
    rotationMultXY = rotationStep(packet._parms[0]);
    b = static_cast<uint16_t>((b | 0x1) & ~0x2);
  } else {
    rotationMultXY = 0.0f;
    b = static_cast<uint16_t>(b & ~0x3);
  }
  if (a & 0x8) {
    rotationMultXZ = rotationStep(packet._parms[2]);
    b = static_cast<uint16_t>((b | 0x4) & ~0x8);
  } else if (a & 0x10) {
    rotationMultXZ = rotationStep(packet._parms[3]);
    b = static_cast<uint16_t>((b | 0x8) & ~0x4);
  } else {
    rotationMultXZ = 0.0f;
    b = static_cast<uint16_t>(b & ~0xC);
  }
  // Moves: action bit -> button bit.
  static constexpr uint32_t kMoves[6][2] = {{0x400, 0x10}, {0x100, 0x20}, {0x80, 0x40},
                                             {0x200, 0x80}, {0x40, 0x200}, {0x20, 0x100}};
  // A move missing from the packet clears its button, so a held move lasts until a later packet
  // omits it. Opposite moves can both be set and then cancel out in UpdateModeFree.
  for (const auto& m : kMoves) b = static_cast<uint16_t>((a & m[0]) ? (b | m[1]) : (b & ~m[1]));
  freeCamButtons = b;
  if (a & 0x800) translationMult = std::fmin(translationMult * 2.0f, 150.0f);
  if (a & 0x1000) translationMult = std::fmax(translationMult * 0.32768f, 0.1f);
}

void CCamera::SetMode(int mode) {
  if (Mode == 2 && mode == 1) {
    Mode = 1;
    if (PhysBike* bike = targetBike()) snapOnto(bike);
  } else {
    Mode = static_cast<uint32_t>(mode);
  }
  bikeFocus = -1;
  freeCamButtons = 0;
}

void CCamera::teleportIfFollowing() {
  if (Mode != 1) return;
  if (PhysBike* bike = targetBike()) snapOnto(bike);
}

// lastSubMode keeps the old value, so the next FigureTargetPos reports the change and follow mode
// cuts to the new framing.
void CCamera::NextCameraSubMode() {
  subMode += 1;
  if (subMode >= 3) subMode = 0;
}

void CCamera::UpdateModeFree() {
  _quaternion q = qOrientation;
  if (freeCamButtons & 0xF) {
    _matrix4 m;
    Q_SetupMatrix(&q, &m);
    const _vector3d right = {m.M[0][0], m.M[1][0], m.M[2][0]};
    const _vector3d y = {0.0f, 1.0f, 0.0f};
    const struct {
      uint16_t bit;
      const _vector3d* axis;
      float angle;
    } turns[4] = {{0x1, &right, rotationMultXY},
                  {0x2, &right, -rotationMultXY},
                  {0x4, &y, rotationMultXZ},
                  {0x8, &y, -rotationMultXZ}};
    for (const auto& t : turns) {
      if (!(freeCamButtons & t.bit)) continue;
      _quaternion r;
      Q_SetupFromAxisAngle(&r, t.axis, t.angle);
      Q_PostMultOn(&q, &r);
    }
    // Repeated products drift from unit length, which would distort the axes read from the matrix.
    Q_Normalize(&q);
    static_cast<_quaternion&>(qOrientation) = q;
  }
  _matrix4 m;
  Q_SetupMatrix(&q, &m);
  const qmVector3d right(m.M[0][0], m.M[1][0], m.M[2][0]);
  const qmVector3d up(m.M[0][1], m.M[1][1], m.M[2][1]);
  const qmVector3d forward(m.M[0][2], m.M[1][2], m.M[2][2]);
  qmVector3d d(0, 0, 0);
  if (freeCamButtons & 0x10) d = d - forward * translationMult;
  if (freeCamButtons & 0x80) d = d + forward * translationMult;
  if (freeCamButtons & 0x40) d = d - right * translationMult;
  if (freeCamButtons & 0x20) d = d + right * translationMult;
  if (freeCamButtons & 0x200) d = d + up * translationMult;
  if (freeCamButtons & 0x100) d = d - up * translationMult;
  position = position + d;
  forwardVec = forward;
  upVec = up;
  rightVec = right;
  lookPos = position + forward * 10.0f;
  placeHudArrow();
}

void CCamera::placeHudArrow() {
  // For a level camera upVec points along +y, which is down in this world, so subtracting it
  // raises the arrow.
  if (hudPointer != nullptr) hudPointer->setHudArrowPos(position + forwardVec * 400.0f - upVec * 125.0f);
}

void CCamera::setupCamera(C3DView* view) {
  if (view == nullptr) return;
  if (Mode != 0) {
    upVec = qmVector3d(0.0f, 1.0f, 0.0f);
    forwardVec = normalised(lookPos - position);
    // Within about 26 degrees of vertical, the cross product with the y axis becomes too short to
    // rely on, so the reverse of flatYForward serves as the reference. lastLookPos is not advanced
    // then, and lazyLook keeps working from the last less steep look point.
    if (std::fabs(forwardVec * upVec) > 0.9f) {
      upVec = flatYForward * -1.0f;
    } else {
      lastLookPos = lookPos;
    }
    rightVec = normalised(cross(upVec, forwardVec));
    upVec = normalised(cross(forwardVec, rightVec));
    // A forward vector that did not come out near unit length gives no usable direction, so a
    // fixed basis replaces all three axes.
    if (lengthOf(forwardVec) < 0.9f) {
      forwardVec = qmVector3d(0.0f, 0.0f, 1.0f);
      rightVec = qmVector3d(-1.0f, 0.0f, 0.0f);
      upVec = qmVector3d(0.0f, 1.0f, 0.0f);
    }
  }
  // World to view in the engine's row-vector convention: the basis as columns, the eye to the origin.
  _matrix4 m;
  M4_Identity(&m);
  M4_SetRows(&m, &rightVec, &upVec, &forwardVec);
  const _vector3d t = {-(position * rightVec), -(position * upVec), -(position * forwardVec)};
  M4_SetTranslation(&m, &t);

  _ov_view& v = view->_view3d;
  v.ovViewPlaneDist = viewPlaneDist;
  v.cameraPosition = {position.x, position.y, position.z, 1.0f};
  ovDisplaySetCameraMatrix(&v, &m);
  // Storing the drawn orientation lets free mode start from the view last shown.
  Q_SetupFromMatrix(&qOrientation, &m);
  placeHudArrow();
}
