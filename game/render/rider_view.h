// CRiderView: one racer's rider, an animated model view over the rider's
// crash body (CRiderModel). It also drives the racer's bike view: every
// motion change of the rider names the bike motion that goes with it, and
// every picture the bike view's frame is set to the rider's.
//
// Each picture (UpdateFrame, rider_states.cpp) the view samples its current
// motion, chooses the next motion from the bike's state (riding, leaning,
// sliding, wheelies, standstill with a foot down, accelerating, whips, the
// stunt tree's stunts and crash poses), blends a new motion in over five
// pictures, and then poses the body (IKMotion, rider_view.cpp): the bone
// palette, the rider's displacement on the bike with hands and feet held on
// the grips and pegs by IK (human riders only), and the head turning towards
// a nearby racer. Stunts are recorded into the bike's statistics for the
// jump, at most kStuntsPerJump of them.
//
// Units: frames in seconds (one animation frame 1/60 s), angles in radians,
// positions in world units; the palette is in model space (worldTransform is
// the identity) and the drawing places it with the pre-rotation (pi/2, 0, pi)
// and the crash body's orientation and position.
//
// Skeleton bones used: 1 waist, 8 left hand, 13 right hand, 15 head, 20 left
// foot, 25 right foot; 5-9 mirror 10-14 and 17-21 mirror 22-26.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/base/vector_matrix.h"
#include "game/bike/rider_ik.h"
#include "game/model/game_math.h"
#include "game/render/motion_view.h"
#include "game/render/rider_bike_bones.h"

class CPhysicsDebugView;
class CRiderModel;
class PhysBike;
class CModelObject;
class CStats;

// The four limb processes of a human rider, owned by the rider view.
struct _humanIk {
  _ikProcess* ikpRightHand = nullptr;
  _ikProcess* ikpLeftHand = nullptr;
  _ikProcess* ikpRightFoot = nullptr;
  _ikProcess* ikpLeftFoot = nullptr;
};

class CRiderView : public CMotionView {
 public:
  // The crash body at `objectId`; `motion` the first motion of `worldFile`,
  // `mirror` the first mirror flag. Renumbers the skeleton's mirror pairs and
  // gives the crash body its waist, head and left-foot offsets.
  CRiderView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int mirror, void* worldFile);
  ~CRiderView() override;
  CRiderView(const CRiderView&) = delete;
  CRiderView& operator=(const CRiderView&) = delete;

  // Links the racer's bike view; a human rider's bike also gets the four IK processes.
  void SetBikeView(CPhysicsDebugView* bikeView);
  // UpdateFrame(view, 0), also while paused (UpdateFrame then does nothing).
  void update(C3DView* view, float dt) override;
  void UpdateFrame(C3DView* view, unsigned int flags) override;
  void render(C3DView* view) override;

  // --- the pose (rider_view.cpp) ---
  void IKMotion(CModelObject* rider, PhysBike* bike);
  void TrackHead(PhysBike* bike);
  // Chooses the racer the head looks at (called each UpdateFrame once the race started).
  void selectHeadTarget(PhysBike* bike);
  // One picture of a running blend: blend frame, blend pose, weight transCount / 5, and the swap at 5.
  void checkTransition(PhysBike* bike);
  void getCrashMotion(CRiderModel* rider);

  // --- the states (rider_states.cpp) ---
  void getRiderMotion(PhysBike* bike);
  void doAccelerate(PhysBike* bike);
  bool checkWheelies(PhysBike* bike);
  bool checkPreloads(PhysBike* bike);
  bool checkPowerslides(PhysBike* bike, float roll);
  bool checkStops(PhysBike* bike);
  int checkTurns(PhysBike* bike);
  bool checkStuntLanding(PhysBike* bike);
  void doStunt(PhysBike* bike, int stunt, int mirror);
  void doInAirWhip(PhysBike* bike);

  // Loads rider motion m (reverse flag r, blended when the current motion has
  // left frame 0) and bike motion b (mirrored by bikeMirror) at once.
  void loadPair(int m, int b, unsigned int r, int bikeMirror);
  // After a load: at once (direction 1 unless keepDirection, the state, the
  // mirror) or, when a blend started, where the blend ends.
  void enterState(int32_t state, uint32_t mirror, bool keepDirection = false);

  // The IK seam record: this view's skeleton, palette and pose.
  IKRiderPose* ikPose() { return &ikPose_; }

  int32_t startDone = 0;
  int32_t riderState = 0;
  int32_t gotoState = 0;
  CPhysicsDebugView* bikeView = nullptr;  // not owned
  int32_t holdStunt = 0;
  float transCount = 0.0f;
  uint32_t holdFrames = 0;
  uint32_t oldAccel = 0;
  uint32_t accelCount = 0;
  uint32_t stuntFrames = 0;
  uint32_t holdCrash = 0;
  qmVector3d curHeadAxis{0, 0, 0};
  qmVector3d closestBikePos{0, 0, 0};
  uint32_t doTrack = 0;
  qmVector3d myPosition{0, 0, 0};
  float targetAngle = 0.0f;
  float currentAngle = 0.0f;
  int32_t headTimer = 60;
  int32_t closestBike = -1;
  float lastUpdateTime = 0.0f;
  _quaternion ragspaceQ[rider_bones::kCount];
  uint8_t crashing = 0;
  uint8_t usingRagPhysics = 0;
  std::vector<void*> ragdollParts;
  _humanIk* pIk = nullptr;  // owned; null for computer riders
  _vector3d target{0, 0, 0};
  // Whether the stunt now playing was recorded in the jump's entries: a stunt
  // past the jump's kStuntsPerJump plays but writes no entry, hold or landing.
  uint8_t stuntRecorded = 0;

 private:
  // UpdateFrame's steps, in the order it runs them (rider_states.cpp).
  struct RiderFrame;
  bool countAcceleratePress(const PhysBike& bike);
  void restartRidingAfterRecovery(const PhysBike& bike);
  void chooseMotion(CRiderModel* rider, PhysBike* bike, RiderFrame& f);
  void chooseAirMotion(PhysBike* bike, RiderFrame& f);
  void chooseGroundMotion(PhysBike* bike, RiderFrame& f);
  void landStunt(PhysBike* bike);
  void settleDirection(CRiderModel* rider, PhysBike* bike, RiderFrame& f);
  void followBike(const PhysBike& bike, const RiderFrame& f);
  void chainAndHoldStunts(PhysBike& bike, const RiderFrame& f);
  void endPlayedMotion(PhysBike* bike, const RiderFrame& f);
  // The bike and crash body this view presents, or null.
  CRiderModel* riderModel() const;
  PhysBike* bikeOf(const CRiderModel* rider) const;
  IKRiderPose ikPose_;
};
