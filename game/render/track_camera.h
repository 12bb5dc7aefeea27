// CTrackCamera: the trackside cameras of a race, one race camera that cuts
// between the fixed positions the world file lists (CAM_INFO records, read in
// place in the loaded world data) as the bike it watches rides on, and now
// and then, or when the bike is far from every position, orbits the bike
// instead. Passive until the race enables it at the end of a player's race.
//
// Shots: a fixed camera (type 1) looks along its direction (mode 4), a
// panning one (type 2) turns to follow the bike (mode 3); the orbit is mode 7.
// A record of any other type switches the trackside cameras off.
#pragma once

#include <cstdint>

#include "game/render/camera.h"
#include "game/world/world_file.h"

class CTrackCamera : public CCamera {
 public:
  CTrackCamera();  // mode 8, viewPlaneDist 1400
  ~CTrackCamera() override = default;

  void update(float time) override;
  void doAction(const CPacket&, float) override {}  // the trackside camera takes no packets

  // Takes the camera list at `at`, which must end by `end` (the end of the
  // data holding it): counts the records before the terminator and returns
  // the position just after it. Without a terminator before `end`: no
  // cameras, a line, and `end`.
  const void* loadAndAdvance(const void* at, const void* end);
  // The camera nearest to the bike becomes current (the earlier of equals); no cameras: unchanged.
  void findBikeOnTrack(PhysBike* bike);
  // The bike at a model object index (anything else is ignored).
  void findBikeOnTrack(int bikeObjectId);
  // The current camera, or the next one when its position is strictly nearer to the bike's point on the track.
  int32_t selectTrackCamBySpline(PhysBike* bike);
  void selectTrackCam();

  // Record i, copied out of the world data.
  CAM_INFO cameraAt(uint32_t i) const;

  uint32_t _numCameras = 0;
  const CAM_INFO* _cameraInfo = nullptr;  // in the world data, not owned
  int32_t _currentIndex = -1;
  int32_t _prevIndex = -1;
  int32_t _enabled = 0;
  uint32_t _switchCount = 0;  // updates of trackside shots since the last orbit request
  uint32_t _prevMode = 0;
  int32_t _inFollow = 0;
  int32_t _switchToFollow = 0;
  int32_t _firstTime = 1;
  uint32_t _leftRightChoice = 2;
  uint32_t _upDownChoice = 0;
};
