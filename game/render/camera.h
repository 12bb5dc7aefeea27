// CCamera: the race camera of one human player, a model object named by index
// from the player's C3DView. The model updates it twice per picture; the race
// controller sends it free-camera packets (doAction), changes its mode and
// steers its orbit (panCam); the view calls setupCamera once per picture,
// which turns the eye (`position`) and the look point (`lookPos`) into the
// engine view's camera matrix.
//
// Modes: 0 free, 1 follow (sub-modes 0-2), 2 crash, 3 trackside pan, 4 fixed
// look, 5 pre-race sweep, 7 orbit, 8 idle (initial); 6 and 9+ do nothing.
// The bike-framing modes (camera_follow.cpp, camera_crash.cpp,
// camera_orbit.cpp, camera_pregame.cpp) compute an eye target and a look
// target from the bike and move towards them through the tension step
// (ApplyTens, over one CLowFilter per direction) or snap onto them.
//
// World frame: y grows downwards ("raised" means a smaller y); distances in
// world units (100 per metre); rates are per update (60 per second of race time).
// The camera also serves the particle system (CParticleCamera: its basis and
// eye) and the bike (CBikeCamera: mode changes and the start-position snap).
#pragma once

#include <cstdint>

#include "game/bike/bike_camera.h"
#include "game/model/game_math.h"
#include "game/model/model_object.h"
#include "game/particles/particle_camera.h"
#include "game/render/low_filter.h"

class C3DView;
class CHudPointer;
class CRiderModel;
class PhysBike;

class CCamera : public CDynamicObject, public CBikeCamera, public CParticleCamera {
 public:
  CCamera();
  ~CCamera() override = default;

  void update(float time) override;
  // Free-camera controls from the packet's action bits and first four parameter bytes.
  void doAction(const CPacket& packet, float dt) override;
  // From crash (2) to follow (1) the camera snaps onto the bike; every call clears the focus and the buttons.
  void SetMode(int mode) override;
  void teleportIfFollowing() override;
  void NextCameraSubMode();
  // The basis and the view matrix handed to the view's 3D view; places the HUD arrow.
  void setupCamera(C3DView* view);

  // CParticleCamera
  qmVector3d particleCameraPosition() const override { return position; }
  qmVector3d particleCameraForward() const override { return forwardVec; }
  qmVector3d particleCameraRight() const override { return rightVec; }
  qmVector3d particleCameraUp() const override { return upVec; }

  // The tension step: the move along unit `dir` for a target `offset` away along it (camera_util.cpp).
  static qmVector3d ApplyTens(qmVector3d dir, float limit, CLowFilter& filter, float offset);

  // Bike framing (camera_follow.cpp).
  void SetupBikeParams(PhysBike* bike);
  bool FigureTargetPos();
  void FigureLookPos();
  void FigureLookGroundPos(qmVector3d& out, float speedFactor, float blend);
  void MoveCam();
  void lazyLook();
  void FollowPhysBike(PhysBike* bike);
  // Crash (camera_crash.cpp).
  float SetupCrashParams(PhysBike* bike, CRiderModel* rider);
  void UpdateModeCrash();
  // Orbit (camera_orbit.cpp): direction 0 up, 1 down, 2 and 3 round; amount a stick byte.
  virtual void panCam(unsigned int direction, unsigned int amount);
  void positionPanCam(float distance, float polar, float azimuth);
  void UpdateModePan();
  // Pre-race sweep and trackside pan (camera_pregame.cpp).
  void SetupPregameParams(PhysBike* bike);
  void UpdateModePregame();
  void UpdateModeTrackCamPan();
  void UpdateModeFree();

  uint32_t Mode = 8;
  uint32_t subMode = 0;
  uint32_t lastSubMode = 3;  // outside 0..2: the first follow update snaps
  int32_t cameraTargetId = -1;
  int32_t riderTargetId = -1;
  CHudPointer* hudPointer = nullptr;  // not owned
  int32_t teleport = 0;
  float viewPlaneDist = 512.0f;
  uint16_t freeCamButtons = 0;
  uint16_t oldButtons = 0;
  float rotationMultXY = 0.0f;  // radians per update
  float rotationMultXZ = 0.0f;
  float translationMult = 75.0f;  // world units per update
  float toAirCam = 0.0f;
  float toPowerCam = 0.0f;
  float leftRightPower = 0.0f;
  float targetSpeed = 0.0f;  // 100 x the bike's speed (m/s), kept while in the air
  float targetAir = 0.0f;    // the bike's height above the ground
  CLowFilter filterUM, filterRM, filterFM;
  qmVector3d TargetPos{0, 0, 0};
  float camRLLimit = 750.0f, camFBLimit = 1500.0f, camUDLimit = 200.0f;
  CLowFilter filterUL, filterRL, filterFL;
  qmVector3d tryLookPos{0, 0, 0};
  qmVector3d lookPos{0, 0, 1};
  qmVector3d lastLookPos{0, 0, 1};
  float lookRLLimit = 400.0f, lookFBLimit = 4500.0f, lookUDLimit = 350.0f;
  qmVector3d flatYForward{0, 0, 1};
  qmVector3d flatYRight{1, 0, 0};
  qmVector3d hbPos{0, 0, 0};
  qmVector3d hbLookV{0, 0, 1};
  qmVector3d forwardVec{0, 0, 1}, rightVec{-1, 0, 0}, upVec{0, 1, 0};
  int32_t bikeFocus = -1;
  float offsetTheta = 0.0f, totalTheta = 0.0f, startMag = 0.0f, endMag = 0.0f, timeStep = 0.0f;
  qmVector3d startVec{0, 0, 0}, endVec{0, 0, 0};
  int32_t panFreeze = 0;
  qmVector3d panVec{0, 0, 0};
  float phi = 0.0f, theta = 0.0f, rho = 0.0f;  // degrees, degrees, world units
  float toPanCam = 0.0f, prevPanCam = 0.0f;

 protected:
  PhysBike* targetBike() const;
  // The follow eye for the framing point: 150 above and 350 behind it (350 along -x when the bike faces up or down).
  qmVector3d followEye() const;
  // Ground height under (x, z); with no world the answer lies below everything.
  static float groundHeight(float x, float z);
  // f = the ground at (x, z) when above `limitY`, else limitY; y is kept at least `margin` above f.
  static float floorY(float x, float z, float limitY, float y, float margin);
  void snapEye();
  void snapLook();
  void snapOnto(PhysBike* bike);
  void setLimits();
  void placeHudArrow();
  void enterMode(uint32_t mode);
  // The orbit's angles from panVec (rho and sin phi not 0; otherwise the angles are kept).
  void anglesFromPanVec();
};



// The trackside camera, a race camera of its own kind.
#include "game/render/track_camera.h"
