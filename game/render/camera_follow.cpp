// The follow camera (mode 1) and the bike framing every bike mode shares:
// the eye 150 above and 350 behind the bike's framing point, the look point
// ahead of the bike by its speed, both reached through the tension step.
#include <cmath>

#include "game/bike/phys_bike.h"
#include "game/render/camera.h"

namespace {

qmVector3d cross(const qmVector3d& a, const qmVector3d& b) {
  return qmVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float distance(qmVector3d a, qmVector3d b) {
  float d = 0.0f;
  qmMath::qmMathVectorDistance(&d, &a, &b);
  return d;
}

// A jump cut when a target lies farther than this from where it was.
constexpr float kSnapDistance = 15000.0f;

}  // namespace

void CCamera::SetupBikeParams(PhysBike* bike) {
  hbPos = bike->cameraLookAtPos;
  targetAir = bike->getDistToGround();
  hbLookV = bike->getCameraForward();
  flatYForward = hbLookV;
  // A forward of (0, 0.6, 0.8) flattens to (0, 0, 1), with (1, 0, 0) as its right. A bike facing
  // nearly straight down gets the y axis as forward instead, which followEye and
  // FigureLookGroundPos recognise by the same 0.99 test.
  if (flatYForward.y < 0.99f) {
    flatYForward.y = 0.0f;
    qmMath::qmMathVectorNormalize(&flatYForward);
    flatYRight = cross(qmVector3d(0.0f, 1.0f, 0.0f), flatYForward);
  } else {
    flatYForward = qmVector3d(0.0f, 1.0f, 0.0f);
    flatYRight = qmVector3d(1.0f, 0.0f, 0.0f);
  }
  if (targetAir < 300.0f) targetSpeed = 100.0f * bike->linearVelocityMag;
  toAirCam = 0.0f;
}

qmVector3d CCamera::followEye() const {
  qmVector3d eye = hbPos;
  if (flatYForward.y < 0.99f) {
    eye.y -= 150.0f;
    return eye - flatYForward * 350.0f;
  }
  eye.x -= 350.0f;
  return eye;
}

// True asks the caller to cut rather than glide: the sub-mode changed or the target is over 15000
// away. Reporting a sub-mode change also uses it up, so the next call no longer sees it.
bool CCamera::FigureTargetPos() {
  if (subMode <= 2) TargetPos = followEye();
  toPowerCam = 0.0f;
  toAirCam = 0.0f;
  if (lastSubMode != subMode) {
    lastSubMode = subMode;
    return true;
  }
  return distance(position, TargetPos) > kSnapDistance;
}

void CCamera::FigureLookPos() {
  static constexpr float kSpeedFactor[3] = {0.24193548f, 0.48387095f, 0.9677419f};
  static constexpr float kBlend[3] = {0.5f, 0.5f, 0.25f};
  if (subMode <= 2) FigureLookGroundPos(tryLookPos, kSpeedFactor[subMode], kBlend[subMode]);
  // The snap also moves lastLookPos onto the target, so a lazyLook right after it starts with no
  // offset.
  if (distance(tryLookPos, lastLookPos) > kSnapDistance) snapLook();
}

void CCamera::FigureLookGroundPos(qmVector3d& out, float speedFactor, float blend) {
  out = hbPos;
  if (flatYForward.y < 0.99f) {
    out = out + flatYForward * (100.0f + speedFactor * targetSpeed);
    if (targetAir < 100.0f) out.y = hbPos.y - 80.0f;
  } else {
    out = out + flatYForward * 100.0f;
  }
  // The ground is sampled part of the way to the look point: with the bike at x 0, the look point
  // at x 1000 and blend 0.25, that is x 250.
  const float gx = hbPos.x * (1.0f - blend) + out.x * blend;
  const float gz = out.z * blend + hbPos.z * (1.0f - blend);
  const float h = groundHeight(gx, gz);
  if (out.y > h) out.y = h;
}

void CCamera::MoveCam() {
  // The offset is split along the camera's current axes, so each direction has its own limit and
  // filter. floorY comes last because the steps take no account of the ground.
  const qmVector3d d = TargetPos - position;
  const float dr = d * rightVec, df = d * forwardVec, du = d * upVec;
  qmVector3d p = position;
  p = p + ApplyTens(rightVec, camRLLimit, filterRM, dr);
  p = p + ApplyTens(forwardVec, camFBLimit, filterFM, df);
  p = p + ApplyTens(upVec, camUDLimit, filterUM, du);
  p.y = floorY(p.x, p.z, hbPos.y, p.y, 100.0f);
  position = p;
}

void CCamera::lazyLook() {
  const qmVector3d flatUp = cross(flatYForward, flatYRight);
  const qmVector3d d = tryLookPos - lastLookPos;
  const float dr = d * flatYRight, df = d * flatYForward, du = d * flatUp;
  // Only lookPos is written here; setupCamera advances lastLookPos, so glides between two pictures
  // start from the same point.
  qmVector3d l = lastLookPos;
  l = l + ApplyTens(flatYRight, lookRLLimit, filterRL, dr);
  l = l + ApplyTens(flatYForward, lookFBLimit, filterFL, df);
  l = l + ApplyTens(flatUp, lookUDLimit, filterUL, du);
  lookPos = l;
}

void CCamera::FollowPhysBike(PhysBike* bike) {
  SetupBikeParams(bike);
  // One decision serves both halves, so whenever the eye cuts the look point cuts with it.
  teleport = FigureTargetPos() ? 1 : 0;
  if (teleport == 0) {
    MoveCam();
  } else {
    snapEye();
  }
  FigureLookPos();
  if (teleport == 0) {
    lazyLook();
  } else {
    snapLook();
  }
}
