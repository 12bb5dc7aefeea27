// The orbit camera (mode 7): the eye on a sphere about a pivot 80 ahead of
// and 200 above the bike's centre of mass, steered by the right stick
// (panCam) or placed by the trackside camera. Each panCam adds 0.02 to the
// orbit's weight, each update takes 0.005 away unless the orbit is frozen;
// at weight 0 the follow camera takes over.
//
// Angles are kept in degrees: phi from straight up, theta about the vertical.
// sin and cos are the double-precision library's, acos the engine's table one.
#include <cmath>

#include "engine/base/scalar_math.h"
#include "game/bike/phys_bike.h"
#include "game/render/camera.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

float clampUnit(float x) { return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x); }

qmVector3d pivotOf(const qmVector3d& centre, const qmVector3d& flatForward) {
  qmVector3d p = centre + flatForward * 80.0f;
  p.y -= 200.0f;
  return p;
}

}  // namespace

void CCamera::anglesFromPanVec() {
  float length = 0.0f;
  qmMath::qmMathVectorLength(&length, &panVec);
  if (length == 0.0f) return;  // the eye on the pivot: the angles stay
  const float newPhi = x_acos(clampUnit(-panVec.y / length)) * kRadToDeg;
  const double sinPhi = std::sin(static_cast<double>(newPhi * kDegToRad));
  rho = length;
  if (sinPhi == 0.0) return;  // straight above or below: the azimuth stays
  phi = newPhi;
  const double q = static_cast<double>(panVec.x) / (static_cast<double>(rho) * sinPhi);
  theta = x_acos(clampUnit(static_cast<float>(q))) * kRadToDeg;
  if (panVec.z < 0.0f) theta = 360.0f - theta;
}

void CCamera::panCam(unsigned int direction, unsigned int amount) {
  PhysBike* bike = targetBike();
  if (bike == nullptr) return;  // only a bike is orbited
  if (Mode != 7) {
    enterMode(7);
    prevPanCam = 0.0f;
    toPanCam = 0.0f;
    const qmVector3d c = bike->bikeCenterOfMassPos;
    SetupBikeParams(bike);
    panVec = position - pivotOf(c, flatYForward);
    anglesFromPanVec();
  }
  toPanCam = std::fmin(toPanCam + 0.02f, 1.0f);
  const float a = static_cast<float>(amount) / 255.0f;
  switch (direction) {
    case 0:
      phi -= 1.5f * a;
      break;
    case 1:
      phi += 1.5f * a;
      break;
    case 2:
      theta -= 2.0f * a;
      break;
    case 3:
      theta += 2.0f * a;
      break;
    default:
      break;
  }
  positionPanCam(rho, phi, theta);
  rho = std::fmin(rho + 5.0f, 900.0f);
}

void CCamera::positionPanCam(float distance, float polar, float azimuth) {
  if (Mode != 7) {
    enterMode(7);
    prevPanCam = 1.0f;
    toPanCam = 1.0f;
  }
  float p = std::fmin(std::fmax(polar, 45.0f), 130.0f);
  float t = azimuth;
  if (t < 0.0f) {
    t = std::fmod(360.0f + t, 360.0f);
  } else if (t > 359.0f) {
    t = std::fmod(t, 360.0f);
  }
  const double pr = static_cast<double>(p * kDegToRad), tr = static_cast<double>(t * kDegToRad);
  const auto r = static_cast<float>(distance * std::sin(pr));
  panVec = qmVector3d(static_cast<float>(r * std::cos(tr)), static_cast<float>(-distance * std::cos(pr)),
                      static_cast<float>(r * std::sin(tr)));
}

void CCamera::UpdateModePan() {
  PhysBike* bike = targetBike();
  if (bike == nullptr) return;
  const qmVector3d c = bike->bikeCenterOfMassPos;
  SetupBikeParams(bike);
  FigureLookPos();
  const qmVector3d pivot = pivotOf(c, flatYForward);
  tryLookPos = tryLookPos + (pivot - tryLookPos) * toPanCam;
  snapLook();
  qmVector3d e = pivot + panVec;
  if (panFreeze == 0) {
    toPanCam = std::fmax(toPanCam - 0.005f, 0.0f);
    if (toPanCam < prevPanCam) {
      if (toPanCam == 0.0f) {
        prevPanCam = 0.0f;
        toPanCam = 0.0f;
        enterMode(1);
        return;
      }
      FigureTargetPos();
      MoveCam();
      e = position + (e - position) * toPanCam;
      panVec = e - pivot;
      anglesFromPanVec();
    }
  }
  prevPanCam = toPanCam;
  e.y = floorY(e.x, e.z, c.y, e.y, 100.0f);
  position = e;
}
