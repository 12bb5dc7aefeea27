/*
 * Cuts between trackside cameras as the watched bike moves, with orbit shots in between.
 * loadAndAdvance supplies the list and findBikeOnTrack the starting index; after that each update
 * calls selectTrackCam, which may step the index and set the mode, then steers any orbit and
 * finally runs the base camera. The previous index and mode are kept to tell a new shot from a
 * continuing one.
 */
#include "game/render/track_camera.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/world/spline_manager.h"

namespace {

qmVector3d vec(const float v[4]) { return qmVector3d(v[0], v[1], v[2]); }

float distanceSquared(qmVector3d a, qmVector3d b) {
  float d = 0.0f;
  qmMath::qmMathVectorDistanceSquared(&d, &a, &b);
  return d;
}

// Orbit requests come after this many updates of trackside shots (10 s).
constexpr uint32_t kUpdatesBeforeOrbit = 600;
// A bike farther than this from the chosen camera is orbited instead.
constexpr float kFarFromCamera = 12000.0f;

}  // namespace

CTrackCamera::CTrackCamera() { viewPlaneDist = 1400.0f; }

CAM_INFO CTrackCamera::cameraAt(uint32_t i) const {
  CAM_INFO c{};
  // Copying by bytes asks no alignment of the world data. An index out of range yields a zeroed
  // record, whose type 0 is also the list's terminator.
  if (_cameraInfo != nullptr && i < _numCameras) std::memcpy(&c, reinterpret_cast<const uint8_t*>(_cameraInfo) + i * sizeof c, sizeof c);
  return c;
}

const void* CTrackCamera::loadAndAdvance(const void* at, const void* end) {
  _cameraInfo = nullptr;
  _numCameras = 0;
  const auto* p = static_cast<const uint8_t*>(at);
  const auto* e = static_cast<const uint8_t*>(end);
  if (p == nullptr || e == nullptr || e < p) {
    x_printf("CTrackCamera: no camera list\n");
    return end;
  }
  uint32_t n = 0;
  // Comparing the bytes left with a whole record keeps the scan inside the data. Two cameras and a
  // terminator leave n at 2 and return the position three records on.
  for (const uint8_t* r = p; static_cast<size_t>(e - r) >= sizeof(CAM_INFO); r += sizeof(CAM_INFO), ++n) {
    int32_t type = 0;
    std::memcpy(&type, r + offsetof(CAM_INFO, camType), sizeof type);
    if (type == 0) {
      _cameraInfo = reinterpret_cast<const CAM_INFO*>(p);
      _numCameras = n;
      return r + sizeof(CAM_INFO);
    }
  }
  x_printf("CTrackCamera: the camera list has no end record; no trackside cameras\n");
  return end;
}

void CTrackCamera::findBikeOnTrack(PhysBike* bike) {
  if (bike == nullptr) return;
  float best = 0.0f;
  for (uint32_t i = 0; i < _numCameras; ++i) {
    const float d = distanceSquared(vec(cameraAt(i).camPos), bike->position);
    if (i == 0 || d < best) {
      best = d;
      _currentIndex = static_cast<int32_t>(i);
    }
  }
}

void CTrackCamera::findBikeOnTrack(int bikeObjectId) {
  // The id is stored even if it leads to no bike; the index then stays as it was.
  cameraTargetId = bikeObjectId;
  findBikeOnTrack(targetBike());
}

int32_t CTrackCamera::selectTrackCamBySpline(PhysBike* bike) {
  if (bike == nullptr || _numCameras == 0) return _currentIndex;
  // The bike's own position is the fallback point when there is no spline manager.
  qmVector3d p = bike->position, dir(0, 0, 0);
  if (CSplineManager::splineManager != nullptr)
    CSplineManager::splineManager->getPoint(bike->curWayTime, WayPoint, p, dir);
  const uint32_t current = _currentIndex < 0 ? 0 : static_cast<uint32_t>(_currentIndex) % _numCameras;
  // Only the following camera is a candidate, so the choice moves forward one step at a time and
  // wraps: with 5 cameras, index 4 is compared with 0. From -1 the result is 0.
  const uint32_t next = (static_cast<uint32_t>(_currentIndex + 1)) % _numCameras;
  if (_currentIndex < 0) return static_cast<int32_t>(next);
  return distanceSquared(vec(cameraAt(next).camPos), p) < distanceSquared(vec(cameraAt(current).camPos), p)
             ? static_cast<int32_t>(next)
             : _currentIndex;
}

void CTrackCamera::selectTrackCam() {
  PhysBike* bike = targetBike();
  if (bike == nullptr) return;
  _prevMode = Mode;
  // On the first call _prevIndex keeps its initial -1, so the camera findBikeOnTrack chose still
  // counts as new and gets its shot set up.
  if (_firstTime == 0) _prevIndex = _currentIndex;
  _firstTime = 0;
  if (_numCameras == 0) return;
  if (selectTrackCamBySpline(bike) != _currentIndex) {
    _currentIndex = static_cast<int32_t>((static_cast<uint32_t>(_currentIndex + 1)) % _numCameras);
    // Reaching a new camera ends a requested orbit; until then the return below holds it.
    _inFollow = 0;
  }
  if (_inFollow != 0) return;
  const CAM_INFO cam = cameraAt(static_cast<uint32_t>(_currentIndex));
  if (distanceSquared(bike->position, vec(cam.camPos)) > kFarFromCamera * kFarFromCamera) {
    subMode = 0;
    SetMode(7);
    return;
  }
  // The same camera keeps its shot, so the mode is set only on a change, and an orbit begun for
  // distance also holds until then.
  if (_prevIndex == _currentIndex) return;
  // A pending orbit request is honoured only here, at a change of camera, and takes the place of
  // that camera's shot.
  if (_switchToFollow != 0) {
    SetMode(7);
    _switchToFollow = 0;
    _inFollow = 1;
    return;
  }
  if (cam.camType == 2) {
    SetMode(3);
    position = vec(cam.camPos);
  } else if (cam.camType == 1) {
    SetMode(4);
    position = vec(cam.camPos);
    tryLookPos = vec(cam.camPos) + vec(cam.camDir) * 10.0f;
  } else {
    _enabled = 0;
    cameraTargetId = -1;
    SetMode(8);
  }
  teleport = 1;
  filterUL.stabilize(0.0f);
  filterRL.stabilize(0.0f);
  filterFL.stabilize(0.0f);
}

void CTrackCamera::update(float time) {
  if (_enabled == 0) return;
  viewPlaneDist = 1400.0f;
  if (_numCameras == 0) {
    panCam(2, 30);
    CCamera::update(time);
    return;
  }
  // The 600th update brings the count to 600; the next one raises the request and starts again
  // from 0. Updates during a requested orbit are not counted.
  if (_switchCount == kUpdatesBeforeOrbit) {
    _switchToFollow = 1;
    _switchCount = 0;
  }
  if (_inFollow == 0) _switchCount += 1;
  selectTrackCam();
  if (Mode == 7) {
    // True only on the first update of an orbit, so the random start is drawn once and the pans
    // below carry on from it.
    if (_prevMode != 7) {
      const auto distance = static_cast<uint32_t>(GetRandomNumber(500.0f, 800.0f));
      const auto azimuth = static_cast<uint32_t>(GetRandomNumber(0.0f, 360.0f));
      const auto polar = static_cast<uint32_t>(GetRandomNumber(30.0f, 100.0f));
      positionPanCam(static_cast<float>(distance), static_cast<float>(polar), static_cast<float>(azimuth));
      // The pan directions follow from the start angles: polar 40 and azimuth 200 give choices 1
      // and 3.
      _upDownChoice = polar < 65 ? 1 : 0;
      _leftRightChoice = azimuth < 180 ? 2 : 3;
      panFreeze = 1;
      toPanCam = prevPanCam = 1.0f;
      _prevMode = 7;
    }
    panCam(_upDownChoice, 25);
    panCam(_leftRightChoice, 40);
  }
  CCamera::update(time);
}
