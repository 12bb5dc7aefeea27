/*
 * Animates and draws the rider of a bike: it blends one motion into the next, keeps hands and feet
 * on the bike, turns the head towards other racers and picks the crash motion. The view holds
 * object ids; the rider is looked up by id and its bikeId leads to the bike. checkTransition mixes
 * the angles in angleArray and hands them to IKMotion, which builds the bone palette, moves the
 * limbs, has TrackHead turn the head and builds the palette again. selectHeadTarget leaves the
 * positions that TrackHead reads. SetBikeView must have supplied a view before checkTransition or
 * getCrashMotion runs, since both drive the bike's motion through bikeView.
 */
#include "game/render/rider_view.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_pose.h"
#include "engine/frame/view.h"
#include "engine/geometry/view_matrices.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/render/bike_view.h"
#include "game/render/rider_states.h"

namespace {

constexpr float kHeadStep = 0.0174532924f;       // one degree a picture
constexpr float kHeadMaxTurn = 0.785398185f;     // 45 degrees
constexpr float kHeadShownTurn = 0.0872664675f;  // 5 degrees
constexpr float kHeadNearSquared = 10000.0f;     // within 100 units
// A look lasts 30 pictures and is followed by a rest of 300, which a racer close by in way time
// can cut short.
constexpr int32_t kHeadTrackPictures = 30;
constexpr int32_t kHeadRestPictures = 300;

CModelObject* objectAt(int32_t id) { return CModel::modelPtr != nullptr ? CModel::modelPtr->getObject(id) : nullptr; }

qmVector3d toQm(const _vector3d& v) { return qmVector3d(v.x, v.y, v.z); }

// Unit length, or zero for a zero vector.
qmVector3d unit(qmVector3d v) {
  qmMath::qmMathVectorNormalize(&v);
  return v;
}

// The racers' bikes the head may look at (the race's table), or null.
PhysBike* racerBike(uint32_t i) { return i < 8 ? CQmGame::bike[i] : nullptr; }

// The crash state's motion: rolling, standing, falling forwards, lying down or on the back.
int32_t crashMotionOf(uint32_t state) {
  // Each test closes a range that begins after the previous one, so the result depends on the
  // numeric order of the crash states. Reordering them, or inserting one, can change the motion of
  // its neighbours. The falling motion serves two separate ranges.
  if (state <= INAIR_ROLLING_CARTWHEEL) return MOTION_R_CRASH_ROLL;
  if (state <= ONGROUND_STANDING) return MOTION_R_CRASH_STAND;
  if (state <= INAIR_STANDING) return MOTION_R_CRASH_AIR;
  if (state <= ONGROUND_ONBACK_HEADUP) return MOTION_R_CRASH_DOWN;
  if (state <= ONGROUND_ONFRONT_HEADDOWN) return MOTION_R_CRASH_BACK;
  if (state <= INAIR_ONFRONT_HEADDOWN) return MOTION_R_CRASH_AIR;
  return MOTION_R_CRASH_DOWN;
}

// Crash poses at rest on the ground: the crash motion holds its last frame.
bool crashPoseHeld(uint32_t state) {
  switch (state) {
    case ONGROUND_ONFRONT_HEADDOWN:
    case ONGROUND_UPSIDEDOWN:
    case ONGROUND_ONSIDE_HEADUP:
    case ONGROUND_ONFRONT_HEADUP:
    case ONGROUND_ONBACK_HEADUP:
    case ONGROUND_ONBACK_HEADDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

CRiderView::CRiderView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int mirror,
                       void* worldFile)
    : CMotionView(objectId, descriptionId, playerNumber, motion, mirror, worldFile) {
  // Quaternions start as identity, meaning no rotation.
  for (_quaternion& q : ragspaceQ) Q_Identity(&q);
  // Left and right limbs swap under mirroring: 5-9 with 10-14, 17-21 with 22-26.
  for (uint32_t i = 0; i < skel.boneCount && i < rider_bones::kCount; ++i) {
    // Only bones with a partner on the other side are changed; a bone that is its own mirror keeps
    // the mirrorID it already has.
    if (rider_bones::mirrorOf(i) != i) skel.boneArray[i].mirrorID = rider_bones::mirrorOf(i);
  }
  // The crash body's points, from the skeleton's bind positions.
  if (auto* body = dynamic_cast<CRiderModel*>(objectAt(objectId)); body != nullptr && skel.boneCount > 20) {
    const _vector3d& waist = skel.boneArray[rider_bones::kWaist].globalPos;
    body->waistOffset = toQm(waist);
    body->waistOffset.pad = 1.0f;
    // The offsets run from the head or foot to the waist, that is, waist minus bone.
    body->headOffset = toQm(waist) - skel.boneArray[rider_bones::kHead].globalPos;
    body->LFootOffset = toQm(waist) - skel.boneArray[rider_bones::kLeftFoot].globalPos;
  }
  reverse = 1;
  direction = 0;
  doMirror = mirror;
  blendMirror = 0;
  currentMotion = 0;
  currentFrame = 0.0f;
  doTransition = 0;
  // ikPose_ only points at this view's skeleton, palette and angles, so limb solving works on the
  // same pose that the blend and the head turn use.
  ikPose_.skeleton = &skel;
  ikPose_.bonePalette = bonePalette;
  ikPose_.angleArray = angleArray;
}

CRiderView::~CRiderView() {
  // SetBikeView creates the four limb processes together with pIk, so one test covers all five.
  // The limbs go first because they are reached through pIk.
  if (pIk != nullptr) {
    delete pIk->ikpLeftFoot;
    delete pIk->ikpRightFoot;
    delete pIk->ikpLeftHand;
    delete pIk->ikpRightHand;
    delete pIk;
  }
}

CRiderModel* CRiderView::riderModel() const { return dynamic_cast<CRiderModel*>(objectAt(modelObjectId)); }

PhysBike* CRiderView::bikeOf(const CRiderModel* rider) const {
  // Null when there is no rider, when its bikeId finds no object, or when that object is not a
  // bike.
  return rider != nullptr ? dynamic_cast<PhysBike*>(objectAt(rider->bikeId)) : nullptr;
}

void CRiderView::SetBikeView(CPhysicsDebugView* view) {
  bikeView = view;
  auto* bike = view != nullptr ? dynamic_cast<PhysBike*>(objectAt(view->modelObjectId)) : nullptr;
  // A skeleton short of the limb bones (damaged data) gets no IK rather than a complaint every picture.
  if (bike == nullptr || bike->isCPU != 0 || pIk != nullptr || skel.boneCount < rider_bones::kCount) return;
  pIk = new _humanIk;
  pIk->ikpRightHand = new _ikProcess;
  pIk->ikpLeftHand = new _ikProcess;
  pIk->ikpRightFoot = new _ikProcess;
  pIk->ikpLeftFoot = new _ikProcess;
  auto setUp = [](_ikProcess* p, int (*setup)(_ikProcess*, unsigned), uint32_t bone) {
    setup(p, 0);
    IK_SetFlag(p, 4);
    p->bone = bone;
  };
  setUp(pIk->ikpRightFoot, IK_SetupRightFoot, rider_bones::kRightFoot);
  setUp(pIk->ikpLeftFoot, IK_SetupLeftFoot, rider_bones::kLeftFoot);
  setUp(pIk->ikpLeftHand, IK_SetupLeftHand, rider_bones::kLeftHand);
  setUp(pIk->ikpRightHand, IK_SetupRightHand, rider_bones::kRightHand);
}

void CRiderView::update(C3DView* view, float) { UpdateFrame(view, 0); }

void CRiderView::checkTransition(PhysBike* bike) {
  // Each pose is mirrored by its own flag before mixing, so a plain motion can blend into a
  // mirrored one.
  if (doMirror != 0) ovAnimMirrorAnglesFast(angleArray, &skel);
  // The new pose's frame follows the bike's roll or whip while it blends in.
  const float L = blendMotionFrames;
  switch (gotoState) {
    case RIDER_LEAN_LEFT:
    case RIDER_LEAN_RIGHT:
      // With a one-second motion, a roll of 20 out of 40 gives frame 0.5; a roll past 40 stays one
      // frame short of the end.
      blendCurrentFrame = riderFollowingFrame(L, bike->bikeRoll, 40.0f, 1.0f);
      bikeView->setBlendFrame(blendCurrentFrame);
      break;
    case RIDER_SLIDE_LEFT:
    case RIDER_SLIDE_RIGHT:
      blendCurrentFrame = riderFollowingFrame(L, bike->bikeRoll, 50.0f, 1.36f);
      bikeView->setBlendFrame(blendCurrentFrame);
      break;
    case RIDER_WHIP:
      // A whip of full strength reaches the middle of the motion: with L = 1 and a percentage of
      // -0.5 the frame is 0.25. The sign does not matter here.
      blendCurrentFrame = (L / 2.0f) * std::fabs(bike->inAirWhipPercent);
      bikeView->setBlendFrame(blendCurrentFrame);
      break;
    default:
      break;
  }
  if (blendAnim != nullptr) {
    ovAnimGetAngle(blendAngleArray, blendAnim, &skel, 0, blendCurrentFrame);
    if (blendMirror != 0) ovAnimMirrorAnglesFast(blendAngleArray, &skel);
    // Counting from 0, the five pictures use weights 0, 0.2, 0.4, 0.6 and 0.8; the new motion
    // takes over after the fifth.
    ovAnimBlendMotion(angleArray, angleArray, blendAngleArray, &skel, transCount / 5.0f);
  }
  transCount += 1.0f;
  // Runs before the switch below, because TrackHead reads doMirror and must see the flag of the
  // outgoing motion.
  IKMotion(riderModel(), bike);
  if (transCount >= 5.0f) {
    transCount = 0.0f;
    doTransition = 0;
    currentFrame = 0.0f;
    riderState = gotoState;
    gotoState = -1;
    doMirror = static_cast<uint32_t>(blendMirror);
    LoadMotion(static_cast<int>(blendMotion), blendReverse, false, true);
    // Carries on from the frame the blend had reached, so the new motion does not jump back to its
    // start.
    currentFrame = blendCurrentFrame;
    direction = 1;
  } else {
    riderState = RIDER_BLENDING;
  }
  // This advance matters for states that play with time; lean, slide and whip work their frame out
  // afresh on the next call. The cap keeps the frame inside the motion.
  blendCurrentFrame = std::min(blendCurrentFrame + kRiderFrame, blendMotionFrames - kRiderFrame);
  bikeView->setBlendFrame(blendCurrentFrame);
}

void CRiderView::IKMotion(CModelObject* rider, PhysBike* bike) {
  // The limb targets below are read from this palette, so it has to match the freshly blended
  // angles.
  buildPalette();
  auto* body = dynamic_cast<CRiderModel*>(rider);
  // This is the rider model's own riderState, not the view's animation state of the same name.
  if (body != nullptr && body->riderState == 0) {
    if (pIk != nullptr) {
      // Hands and feet stay where the undisplaced animation puts them on the
      // bike while the body moves by the rider's displacement.
      _ikProcess* limbs[4] = {pIk->ikpRightHand, pIk->ikpLeftHand, pIk->ikpRightFoot, pIk->ikpLeftFoot};
      for (_ikProcess* p : limbs) {
        _vector3d at;
        ovAnimGetBonePositionFast(&at, bonePalette, &skel, static_cast<int>(p->bone));
        p->target = toQm(at);
      }
      const qmVector3d d = bike->getRiderDisplacement();
      // The displacement is given along the bike's right, up and forward axes; this turns it into
      // a world offset for the body.
      const qmVector3d o = bike->rightDir * d.x + (bike->upDir * d.y + bike->forwardDir * d.z);
      rider->position = bike->position + o;
      const qmVector3d shift(-d.x, d.y, d.z);
      // The body moves by d, so the targets move the opposite way within the pose, whose x axis
      // runs against the bike's right. With d = (2, 3, 0) a target changes by (+2, -3, 0).
      for (_ikProcess* p : limbs) p->target = p->target - shift;
      IK_ServiceProcess(&ikPose_, pIk->ikpLeftFoot);
      IK_ServiceProcess(&ikPose_, pIk->ikpRightHand);
      IK_ServiceProcess(&ikPose_, pIk->ikpRightFoot);
      IK_ServiceProcess(&ikPose_, pIk->ikpLeftHand);
    } else {
      rider->position = bike->position;
    }
  }
  if (skel.boneCount > rider_bones::kHead) {
    _vector3d axis;
    Q_GetAxis(&angleArray->angles[rider_bones::kHead], &axis);
    curHeadAxis = toQm(axis);
  }
  TrackHead(bike);
  // The palette is built again because the angles have changed since the first build.
  buildPalette();
}

// Counts down once per call. While a look lasts, only the positions are refreshed; when it runs
// out the head rests, and when the rest runs out the nearest racer within range is sought. If none
// is found, the search repeats after 30 pictures.
void CRiderView::selectHeadTarget(PhysBike* bike) {
  --headTimer;
  auto take = [&](uint32_t i, PhysBike* other) {
    doTrack = 1;
    closestBike = static_cast<int32_t>(i);
    myPosition = bike->position;
    closestBikePos = other->position;
  };
  const uint32_t racers = std::min<uint32_t>(CQmGame::numOfTotalRacers, 8);
  if (headTimer > 0 && doTrack != 0) {
    myPosition = bike->position;
    if (PhysBike* other = racerBike(static_cast<uint32_t>(closestBike))) closestBikePos = other->position;
    return;
  }
  if (headTimer <= 0) {
    if (doTrack != 0) {
      headTimer = kHeadRestPictures;
      doTrack = 0;
      return;
    }
    headTimer = kHeadTrackPictures;
    float nearest = kHeadNearSquared;
    for (uint32_t i = 0; i < racers; ++i) {
      PhysBike* other = racerBike(i);
      if (other == nullptr || other == bike) continue;
      float d2 = 0.0f;
      qmMath::qmMathVectorDistanceSquared(&d2, &other->position, &bike->position);
      if (d2 < nearest) {
        nearest = d2;
        // Called again for each nearer racer, so the last call leaves the nearest one selected.
        take(i, other);
      }
    }
    return;
  }
  if (doTrack != 0 || bike->currentCheckPoint == 0) return;
  // A racer at the same checkpoint within ten way-time units, ahead or behind.
  for (uint32_t i = 0; i < racers; ++i) {
    PhysBike* other = racerBike(i);
    if (other == nullptr || other == bike || other->currentCheckPoint != bike->currentCheckPoint) continue;
    const float gap = other->curWayTime - bike->curWayTime;
    if (gap != 0.0f && std::fabs(gap) < 10.0f) {
      headTimer = kHeadTrackPictures;
      // The loop does not stop at a match, so with several matching racers the last in the table
      // is taken.
      take(i, other);
    }
  }
}

void CRiderView::TrackHead(PhysBike* bike) {
  const qmVector3d v = unit(closestBikePos - myPosition);
  const float a = v * unit(bike->forwardDir);
  const float s = v * bike->rightDir;
  // The dot product of two unit vectors is the cosine of the angle; clamping keeps rounding just
  // past 1 from making acos return NaN. Without a target the head goes back to zero a degree at a
  // time.
  targetAngle = doTrack != 0 ? std::min(std::acos(std::clamp(a, -1.0f, 1.0f)), kHeadMaxTurn) : 0.0f;
  if (s > 0.0f) targetAngle = -targetAngle;
  if (currentAngle > targetAngle) currentAngle -= kHeadStep;
  // Not an else: when the step above passes the target, this one takes it back, so the angle
  // settles within a degree instead of swinging. At 0.5 degrees with target 0 it goes to -0.5 and
  // returns to 0.5.
  if (currentAngle < targetAngle) currentAngle += kHeadStep;
  if (doMirror != 0) {
    curHeadAxis.x = -curHeadAxis.x;
    curHeadAxis.z = -curHeadAxis.z;
  }
  // Up to 5 degrees the animated head is left alone, though currentAngle keeps moving.
  if (std::fabs(currentAngle) > kHeadShownTurn && skel.boneCount > rider_bones::kHead) {
    Q_SetupFromAngles(&angleArray->angles[rider_bones::kHead], curHeadAxis.x, currentAngle, curHeadAxis.z);
  }
}

void CRiderView::getCrashMotion(CRiderModel* rider) {
  const int32_t m = crashMotionOf(rider->riderCrashState);
  // Loads only on a change, so a crash motion already playing is not restarted by each call.
  if (currentMotion != static_cast<uint32_t>(m)) LoadMotion(m, 1, true, true);
  holdCrash = crashPoseHeld(rider->riderCrashState) || currentMotion == MOTION_R_CRASH_DOWN ? 1 : 0;
  gotoState = RIDER_CRASH;
  // The bike goes back to its riding motion while the rider plays the crash.
  bikeView->setCurrentFrame(0.0f);
  bikeView->LoadMotion(MOTION_B_RIDING, 0, false, true);
}

void CRiderView::render(C3DView* view) {
  CRiderModel* rider = riderModel();
  PhysBike* bike = bikeOf(rider);
  if (view == nullptr || rider == nullptr || bike == nullptr || !valid()) return;
  if (CQmGame::gameOptions == nullptr || (CQmGame::gameOptions->gameOptions & kDrawRidersOption) == 0) return;
  _matrix4 m;
  modelMatrix(*rider, rider->position, &m);
  // The frustum test reads the local-to-clip built from the rider's own placement, not the one the
  // view drawn before it (its bike) left: a thrown rider is often far from the bike.
  ovEngineSetLocalToWorld(&m);
  ovDisplayActivateView(&view->_view3d);
  ovEngineBuildView(&view->_view3d);
  calculateLodDepthClip(view, rider);
  // LOD and depth are read only after calculateLodDepthClip has run for this view; a LOD of -1
  // means nothing is drawn.
  if (LOD == -1) return;
  // At the slowest performance setting, riders beyond the second detail distance are dropped; the
  // limit is a squared distance.
  if (CQmGame::performance == PERFORMANCE_VERY_SLOW && depth > objectLod2DepthSquared) return;
  setupLights(bike->invulnerabilityCounter > 0 ? 1 : 0);
  drawSkinned(view, true);
}
