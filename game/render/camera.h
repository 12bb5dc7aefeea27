// The race camera of one player (a model object the race appends per human
// player) and the trackside camera. Until the race renderer lands this is a
// stand-in: it keeps its mode, its targets and its heads-up display, runs
// the pre-race sweep's clock (mode 5: `timeStep` from 0 by 0.005 an update
// while at most 1.0, then mode 1), places its view at its target bike and
// logs the calls it does not act on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/bike/bike_camera.h"
#include "game/model/game_math.h"
#include "game/model/model_object.h"

class C3DView;
class CHudPointer;

class CCamera : public CDynamicObject, public CBikeCamera {
 public:
  CCamera();
  ~CCamera() override = default;

  void update(float time) override;
  void doAction(const CPacket& packet, float dt) override;
  // 0 free, 1 follow, 2 crash, 5 pre-race; clears the focus bike and the free-camera buttons.
  void SetMode(int mode) override;
  void teleportIfFollowing() override;
  void NextCameraSubMode();
  void panCam(int direction, int amount);
  // Places the view's 3D view at the camera.
  void setupCamera(C3DView* view);

  int32_t Mode = 5;
  int32_t subMode = 0;
  int32_t cameraTargetId = -1;  // the bike it frames
  int32_t riderTargetId = -1;
  CHudPointer* hudPointer = nullptr;  // not owned
  float timeStep = 0.0f;              // the pre-race sweep's progress 0..1
  int32_t bikeFocus = -1;
  uint32_t freeCamButtons = 0;

  // Where the eye looks and the basis the last setupCamera built (forward, right, up).
  qmVector3d lookPos{0, 0, 1};
  qmVector3d forwardVec{0, 0, 1}, rightVec{-1, 0, 0}, upVec{0, 1, 0};
  float viewPlaneDist = 512.0f;

  // The calls the stand-in takes without acting on them, in order ("panCam 3 40", ...);
  // the newest kLogLines only.
  std::vector<std::string> log;
  static constexpr std::size_t kLogLines = 256;

 protected:
  // Frames the target bike: the eye behind and above it along its heading,
  // looking at it; tells the heads-up display where the bike is.
  void frameTarget();
  void note(std::string line);
};

class CTrackCamera : public CCamera {
 public:
  CTrackCamera();  // never in the pre-race mode
  void update(float time) override;
  void findBikeOnTrack(int bikeObjectId);

  int32_t _enabled = 0;
  int32_t _currentIndex = -1;
  int32_t _inFollow = 0;
  int32_t _switchToFollow = 0;
  int32_t _firstTime = 0;
};
