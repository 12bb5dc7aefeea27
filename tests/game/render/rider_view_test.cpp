// The rider view's pose: construction (mirror pairs, the crash body's
// offsets, IK for human riders only), the rider's displacement with hands and
// feet held by IK, the head turning towards nearby racers, the crash motions,
// and five-picture blends.
#include "game/render/rider_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/base/quaternion.h"
#include "game/render/camera.h"
#include "game/render/rider_bike_bones.h"
#include "tests/game/render/rider_view_fixture.h"

namespace {

using rider_test::RiderRig;

class RiderViewTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    CFileManager::getFileManager();  // made once for the whole program, before any rig's heap guard
  }
};

qmVector3d toWorld(const _matrix4& m, const _vector3d& p) {
  return qmVector3d(p.x * m.M[0][0] + p.y * m.M[1][0] + p.z * m.M[2][0] + m.M[3][0],
                    p.x * m.M[0][1] + p.y * m.M[1][1] + p.z * m.M[2][1] + m.M[3][1],
                    p.x * m.M[0][2] + p.y * m.M[1][2] + p.z * m.M[2][2] + m.M[3][2]);
}

TEST_F(RiderViewTest, ConstructionPairsTheLimbsAndGivesTheCrashBodyItsPoints) {
  {
    RiderRig cpu(true);
    EXPECT_EQ(cpu.riderView->pIk, nullptr) << "computer riders get no IK";
  }
  RiderRig r;
  const CRiderView& v = *r.riderView;
  ASSERT_EQ(v.skel.boneCount, rider_bones::kCount);
  // 5-9 with 10-14 and 17-21 with 22-26, both ways.
  for (uint32_t i = 5; i <= 9; ++i) {
    EXPECT_EQ(v.skel.boneArray[i].mirrorID, i + 5);
    EXPECT_EQ(v.skel.boneArray[i + 5].mirrorID, i);
    EXPECT_EQ(v.skel.boneArray[i + 12].mirrorID, i + 17);
    EXPECT_EQ(v.skel.boneArray[i + 17].mirrorID, i + 12);
  }
  const _bone* b = v.skel.boneArray;
  EXPECT_FLOAT_EQ(r.rider->waistOffset.x, b[1].globalPos.x);
  EXPECT_FLOAT_EQ(r.rider->waistOffset.y, b[1].globalPos.y);
  EXPECT_FLOAT_EQ(r.rider->waistOffset.z, b[1].globalPos.z);
  EXPECT_FLOAT_EQ(r.rider->waistOffset.pad, 1.0f);
  EXPECT_FLOAT_EQ(r.rider->headOffset.y, b[1].globalPos.y - b[15].globalPos.y);
  EXPECT_FLOAT_EQ(r.rider->headOffset.z, b[1].globalPos.z - b[15].globalPos.z);
  EXPECT_FLOAT_EQ(r.rider->LFootOffset.x, b[1].globalPos.x - b[20].globalPos.x);
  EXPECT_FLOAT_EQ(r.rider->LFootOffset.y, b[1].globalPos.y - b[20].globalPos.y);
  EXPECT_NE(r.rider->headOffset.y, 0.0f) << "the head is not at the waist";
  // Starting values.
  EXPECT_EQ(v.reverse, 1u);
  EXPECT_EQ(v.currentMotion, 0u);
  EXPECT_EQ(v.headTimer, 60);
  EXPECT_EQ(v.closestBike, -1);
  EXPECT_EQ(v.riderState, 0);
  EXPECT_EQ(v.blendMotion, 1u);
  // A human rider's four limbs, each with its bone and flag 4; the IK seam names this view's pose.
  ASSERT_NE(v.pIk, nullptr);
  const std::pair<_ikProcess*, uint32_t> limbs[] = {
      {v.pIk->ikpRightHand, 13}, {v.pIk->ikpLeftHand, 8}, {v.pIk->ikpRightFoot, 25}, {v.pIk->ikpLeftFoot, 20}};
  for (const auto& [p, bone] : limbs) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bone, bone);
    EXPECT_EQ(p->limb, bone);
    EXPECT_NE(p->flags & 4u, 0u);
  }
  EXPECT_EQ(r.riderView->ikPose()->angleArray, v.angleArray);
  EXPECT_EQ(r.riderView->ikPose()->bonePalette, v.bonePalette);
  EXPECT_EQ(r.riderView->ikPose()->skeleton, &v.skel);
}

TEST_F(RiderViewTest, AComputerRiderSitsOnTheBikesPositionAndAThrownOneIsLeftToThePhysics) {
  RiderRig r(true);
  r.bike->linearVelocityMag = 5.0f;
  r.bike->riderDelta = qmVector3d(2, 1, 3);  // not read for a computer rider
  r.pictures(3);
  EXPECT_FLOAT_EQ(r.rider->position.x, r.bike->position.x);
  EXPECT_FLOAT_EQ(r.rider->position.y, r.bike->position.y);
  EXPECT_FLOAT_EQ(r.rider->position.z, r.bike->position.z);
  r.rider->riderState = 3;
  r.rider->position = qmVector3d(4000, -100, 4000);
  r.pictures(2);
  EXPECT_FLOAT_EQ(r.rider->position.x, 4000.0f);
  EXPECT_FLOAT_EQ(r.rider->position.z, 4000.0f);
}

TEST_F(RiderViewTest, AHumanRidersBodyMovesByItsDisplacementWhileHandsAndFeetStayOnTheBike) {
  // The limb ends' world positions with the body still, then displaced by (2, 1, 3).
  // (A fixed array: a vector made inside the rig would count as a block left on its heap.)
  auto limbEnds = [](const qmVector3d& displacement, qmVector3d* body) {
    RiderRig r;
    r.bike->linearVelocityMag = 5.0f;
    r.bike->riderDelta = displacement;
    r.picture();
    *body = r.rider->position;
    _matrix4 m;
    CMotionView::modelMatrix(*r.rider, r.rider->position, &m);
    std::array<qmVector3d, 4> out;
    size_t n = 0;
    for (uint32_t bone :
         {rider_bones::kLeftHand, rider_bones::kRightHand, rider_bones::kLeftFoot, rider_bones::kRightFoot}) {
      _vector3d p;
      ovAnimGetBonePositionFast(&p, r.riderView->bonePalette, &r.riderView->skel, static_cast<int>(bone));
      out[n++] = toWorld(m, p);
    }
    const qmVector3d o =
        r.bike->rightDir * displacement.x + r.bike->upDir * displacement.y + r.bike->forwardDir * displacement.z;
    *body = *body - (r.bike->position + o);
    return out;
  };
  qmVector3d still, moved;
  const std::array<qmVector3d, 4> a = limbEnds(qmVector3d(0, 0, 0), &still);
  const std::array<qmVector3d, 4> b = limbEnds(qmVector3d(2, 1, 3), &moved);
  EXPECT_NEAR(still.x, 0.0f, 1e-3f);
  EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
  // The body moved by |o| = 3.7; hands and feet stay within a unit (the
  // fixture's arms are nearly straight, where the limb passes close in slowly).
  for (size_t k = 0; k < a.size(); ++k) {
    SCOPED_TRACE(k);
    const qmVector3d d = b[k] - a[k];
    EXPECT_LT(std::sqrt(d * d), 1.0f);
  }
}

// A second racer `offset` from the first (in world units), at checkpoint `checkpoint`, way time + `wayGap`.
struct Rival {
  qmVector3d offset;
  uint32_t checkpoint;
  float wayGap;
};

TEST_F(RiderViewTest, TheHeadLooksForANearbyRacerEverySoOftenAndTurnsADegreeAPicture) {
  struct Case {
    const char* name;
    qmVector3d offset;         // the rival from the rider's bike
    uint32_t laterCheckpoint;  // both racers' checkpoint once the first tracking ends
  };
  for (const Case& c : {Case{"abeam, checkpoints 0", qmVector3d(50, 0, 0), 0},
                        Case{"abeam, then both at checkpoint 3, way times 5 apart", qmVector3d(50, 0, 0), 3},
                        Case{"nobody near", qmVector3d(5000, 0, 5000), 0}}) {
    SCOPED_TRACE(c.name);
    RiderRig r;
    PhysBike* other = r.rig.addBike();
    r.bike->startRace = 1;
    r.bike->linearVelocityMag = 5.0f;
    r.bike->curWayTime = 100.0f;
    other->position = r.bike->position + c.offset;
    other->curWayTime = 105.0f;
    const bool near = c.offset.x < 100.0f;
    CRiderView& v = *r.riderView;
    r.pictures(59);
    EXPECT_EQ(v.doTrack, 0u) << "no search before 60 pictures";
    EXPECT_FLOAT_EQ(v.currentAngle, 0.0f);
    r.picture();
    ASSERT_EQ(v.doTrack, near ? 1u : 0u);
    EXPECT_EQ(v.headTimer, 30);
    if (!near) {
      // A search every 30 pictures finds nobody.
      for (int s = 0; s < 3; ++s) {
        r.pictures(29);
        EXPECT_EQ(v.headTimer, 1);
        r.picture();
        EXPECT_EQ(v.headTimer, 30);
        EXPECT_EQ(v.doTrack, 0u);
      }
      EXPECT_FLOAT_EQ(v.currentAngle, 0.0f);
      continue;
    }
    EXPECT_EQ(v.closestBike, 1);
    // One degree a picture towards 45 degrees (the racer lies 90 degrees off);
    // the head bone shows the turn only past 5 degrees.
    for (int k = 1; k <= 30; ++k) {
      EXPECT_NEAR(std::fabs(v.currentAngle), 0.0174532924f * static_cast<float>(k), 1e-4f) << k;
      EXPECT_NEAR(std::fabs(v.targetAngle), 0.785398185f, 1e-5f);
      const bool shown = std::fabs(v.angleArray->angles[rider_bones::kHead].S - 1.0f) > 1e-6f;
      if (k <= 4) {
        EXPECT_FALSE(shown) << k;
      }
      if (k >= 7) {
        EXPECT_TRUE(shown) << k;
      }
      r.picture();
    }
    // Tracking lasts 30 pictures, then the next search is 300 away; the
    // checkpoint rule may take a racer up again meanwhile.
    EXPECT_EQ(v.doTrack, 0u);
    EXPECT_EQ(v.headTimer, 300);
    r.bike->currentCheckPoint = other->currentCheckPoint = c.laterCheckpoint;
    r.picture();
    if (c.laterCheckpoint != 0) {
      EXPECT_EQ(v.doTrack, 1u);
      EXPECT_EQ(v.headTimer, 30);
    } else {
      EXPECT_EQ(v.doTrack, 0u);
      EXPECT_EQ(v.headTimer, 299);
    }
    // Never past 45 degrees.
    for (int k = 0; k < 60; ++k) {
      r.picture();
      EXPECT_LE(std::fabs(v.currentAngle), 0.785398185f + 0.0175f);
    }
  }
}

TEST_F(RiderViewTest, CrashPosesRollInALoopOrHoldTheirLastFrame) {
  struct Case {
    RiderCrashState state;
    uint32_t motion;
    bool held;
  };
  const Case cases[] = {
      {ONGROUND_ROLLING_LOG, 15, false},       {ONGROUND_ROLLING_SOMMERSAULT, 15, false},
      {ONGROUND_ROLLING_CARTWHEEL, 15, false}, {INAIR_ROLLING_LOG, 15, false},
      {INAIR_ROLLING_SOMMERSAULT, 15, false},  {INAIR_ROLLING_CARTWHEEL, 15, false},
      {ONGROUND_UPSIDEDOWN, 13, true},         {ONGROUND_ONBACK_HEADDOWN, 13, true},
      {ONGROUND_ONBACK_HEADUP, 13, true},      {ONGROUND_ONFRONT_HEADUP, 14, true},
      {ONGROUND_ONFRONT_HEADDOWN, 14, true},   {ONGROUND_ONSIDE_HEADUP, 13, true},
      {ONGROUND_STANDING, 17, false},          {INAIR_STANDING, 12, false},
      {INAIR_ONBACK_HEADUP, 14, false},        {INAIR_ONFRONT_HEADDOWN, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    RiderRig r;
    r.bike->linearVelocityMag = 5.0f;
    r.pictures(2);
    r.rider->riderState = 3;
    r.rider->riderCrashState = c.state;
    r.rider->crashMoving = 1;
    r.picture();
    EXPECT_EQ(r.riderView->doTransition, 1u);
    EXPECT_EQ(r.riderView->blendMotion, c.motion);
    EXPECT_EQ(r.riderView->isCrashing, 1);
    EXPECT_EQ(r.bikeView->isCrashing, 1);
    EXPECT_EQ(r.bikeView->currentMotion, 18u);
    r.pictures(5);
    ASSERT_EQ(r.riderView->riderState, RIDER_CRASH);
    ASSERT_EQ(r.riderView->currentMotion, c.motion);
    r.picture();
    EXPECT_EQ(r.poseMotion(), static_cast<int>(c.motion));
    const float last = r.riderView->motionFrames - kRiderFrame;
    // Play it through twice: a loop comes back to its start, a held pose stays on its last frame.
    bool wrapped = false, stayedAtEnd = true;
    float before = r.riderView->currentFrame;
    for (int k = 0; k < 70; ++k) {
      r.picture();
      const float now = r.riderView->currentFrame;
      if (now < before) wrapped = true;
      if (k > 40 && std::fabs(now - last) > 1e-6f) stayedAtEnd = false;
      before = now;
    }
    if (c.held) {
      EXPECT_FALSE(wrapped);
      EXPECT_TRUE(stayedAtEnd);
      EXPECT_EQ(r.riderView->holdCrash, 1u);
    } else {
      EXPECT_TRUE(wrapped);
      EXPECT_EQ(r.riderView->holdCrash, 0u);
    }
  }
}

TEST_F(RiderViewTest, ABlendLastsFivePicturesWithTheBikesBlendFrameFollowingTheRiders) {
  RiderRig r;
  r.bike->linearVelocityMag = 5.0f;
  r.setFlag(BIKE_THROTTLE_UP, true);  // the accelerate motion starts and runs
  r.pictures(3);
  ASSERT_EQ(r.riderView->currentMotion, 10u);
  r.setFlag(BIKE_WHEELIE, true);
  r.picture();
  CRiderView& v = *r.riderView;
  ASSERT_EQ(v.doTransition, 1u);
  EXPECT_EQ(v.gotoState, RIDER_WHEELIE);
  EXPECT_EQ(r.bikeView->currentMotion, 70u) << "the bike's motion changes at once";
  const int from = r.poseMotion();
  for (int k = 0; k < 5; ++k) {
    const float bikeBefore = r.bikeView->currentFrame;
    r.picture();
    EXPECT_FLOAT_EQ(r.bikeView->blendCurrentFrame, v.blendCurrentFrame);
    if (k < 4) {
      EXPECT_FLOAT_EQ(r.bikeView->currentFrame, bikeBefore) << "the bike's current frame is not set during a blend";
    }
    // The pose lies between the two motions by the blend weight k / 5 (before this picture's swap).
    const float x = v.angleArray->rootPosition.x;
    const float w = (x - racer_fixtures::rootX(static_cast<uint32_t>(from))) /
                    (racer_fixtures::rootX(69) - racer_fixtures::rootX(static_cast<uint32_t>(from)));
    EXPECT_NEAR(w, 0.2f * static_cast<float>(k), 1e-3f) << k;
    if (k < 4) {
      EXPECT_EQ(v.riderState, RIDER_BLENDING);
    }
  }
  EXPECT_EQ(v.doTransition, 0u);
  EXPECT_EQ(v.riderState, RIDER_WHEELIE);
  EXPECT_EQ(v.currentMotion, 69u);
  EXPECT_EQ(v.gotoState, -1);
}

TEST_F(RiderViewTest, ARiderIsDrawnWithItsOptionAndNotPastTheCoarsestDepthAtTheWorstPerformance) {
  // Blinking while invulnerable: the light level moves from 255 only when the rider is drawn.
  struct Case {
    const char* name;
    bool option;
    int32_t performance;
    float distance;
    bool drawn;
  };
  const uint32_t saved[3] = {C3DViewObject::objectLod1DepthSquared, C3DViewObject::objectLod2DepthSquared,
                             C3DViewObject::objectFarClipDepthSquared};
  C3DViewObject::objectLod1DepthSquared = 100;      // 1,000 units
  C3DViewObject::objectLod2DepthSquared = 400;      // 2,000 units
  C3DViewObject::objectFarClipDepthSquared = 2500;  // 5,000 units
  const int32_t savedPerformance = CQmGame::performance;
  for (const Case& c :
       {Case{"near, drawing off", false, 0, 500, false}, Case{"near", true, 0, 500, true},
        Case{"past level 2, performance 3", true, 3, 3000, true},
        Case{"past level 2, performance 4", true, 4, 3000, false}, Case{"past the far clip", true, 0, 6000, false}}) {
    SCOPED_TRACE(c.name);
    RiderRig r;
    render_test::RaceViews views(1);
    auto* camera = new CModelObject();
    camera->position = r.rider->position + qmVector3d(0, 0, -c.distance);
    views[0]->_cameraID = r.rig.world.model->addObject(camera);
    CQmGame::splitScreen = 0;
    CQmGame::performance = c.performance;
    CQmGame::gameOptions->gameOptions = c.option ? kDrawRidersOption : 0;
    r.bike->invulnerabilityCounter = 10;
    r.riderView->render(views[0]);
    EXPECT_EQ(r.riderView->curLightLevel != 255.0f, c.drawn);
    if (c.drawn) {
      EXPECT_EQ(r.riderView->LOD, 0) << "the player's own rider in a one-player race";
      EXPECT_FLOAT_EQ(r.riderView->curLightLevel, 128.0f);
    }
  }
  C3DViewObject::objectLod1DepthSquared = saved[0];
  C3DViewObject::objectLod2DepthSquared = saved[1];
  C3DViewObject::objectFarClipDepthSquared = saved[2];
  CQmGame::performance = savedPerformance;
}

// The frustum test of a view object reads the engine's local-to-clip, so each view must build it from
// its own placement: a thrown rider far from its bike is tested where it is, not where the bike is.
TEST_F(RiderViewTest, TheFrustumTestPlacesTheRiderWhereItIsNotWhereItsBikeIs) {
  struct Case {
    const char* name;
    float eye;    // the eye's distance ahead of the bike, looking ahead (world units along +z)
    float rider;  // the rider's distance ahead of the eye
    bool drawn;
  };
  const uint32_t saved[3] = {C3DViewObject::objectLod1DepthSquared, C3DViewObject::objectLod2DepthSquared,
                             C3DViewObject::objectFarClipDepthSquared};
  C3DViewObject::objectLod1DepthSquared = 100;      // 1,000 units
  C3DViewObject::objectLod2DepthSquared = 400;      // 2,000 units
  C3DViewObject::objectFarClipDepthSquared = 2500;  // 5,000 units
  for (const Case& c : {Case{"the bike behind the eye, the rider ahead", 400, 800, true},
                        Case{"the bike ahead, the rider behind the eye", -800, -400, false},
                        Case{"both ahead", -800, 800, true}}) {
    SCOPED_TRACE(c.name);
    RiderRig r;
    // Engine boxes on both models, in their own frames, so that each reaches the frustum test.
    r.bike->bBox.setBoundingBox(-60.0f, -60.0f, -60.0f, 60.0f, 60.0f, 60.0f);
    r.rider->bBox.setBoundingBox(-60.0f, -60.0f, -60.0f, 60.0f, 60.0f, 60.0f);
    render_test::RaceViews views(1);
    auto* camera = new CCamera();
    camera->position = r.bike->position + qmVector3d(0, 0, c.eye);
    camera->lookPos = camera->position + qmVector3d(0, 0, 1000);
    views[0]->_cameraID = r.rig.world.model->addObject(camera);
    camera->setupCamera(views[0]);
    r.rider->position = camera->position + qmVector3d(0, 0, c.rider);
    CQmGame::splitScreen = 0;
    CQmGame::gameOptions->gameOptions = kDrawRidersOption | kDrawBikesOption;
    r.bike->invulnerabilityCounter = 10;
    // The race draws each racer's bike, then its rider; the plain model view is tested after the bike too.
    r.bikeView->render(views[0]);
    r.riderView->render(views[0]);
    EXPECT_EQ(r.riderView->LOD != -1, c.drawn) << "LOD " << r.riderView->LOD;
    EXPECT_EQ(r.riderView->curLightLevel != 255.0f, c.drawn);
    CMotionView plain(r.riderId(), r.riderDescription, 0, 1, 0, r.master.data());
    r.bikeView->render(views[0]);
    plain.render(views[0]);
    EXPECT_EQ(plain.LOD != -1, c.drawn) << "the plain model view: LOD " << plain.LOD;
    render_test::discardQueuedTasks();
  }
  C3DViewObject::objectLod1DepthSquared = saved[0];
  C3DViewObject::objectLod2DepthSquared = saved[1];
  C3DViewObject::objectFarClipDepthSquared = saved[2];
}

TEST_F(RiderViewTest, ADamagedRiderMotionDrawsNothingWhileTheCrashBodyStillRidesOnTheBike) {
  racer_fixtures::MasterOptions damaged;
  damaged.replaced[1] = {1, 2, 3};  // the rider's first motion, too short for its header
  RiderRig r(false, damaged);
  EXPECT_FALSE(r.riderView->valid());
  r.bike->linearVelocityMag = 5.0f;
  r.bike->riderDelta = qmVector3d(2, 1, 3);
  r.bike->position = r.bike->position + qmVector3d(300, 0, 0);
  r.pictures(3);
  EXPECT_FLOAT_EQ(r.rider->position.x, r.bike->position.x);
  EXPECT_FLOAT_EQ(r.rider->position.z, r.bike->position.z);
  render_test::RaceViews views(1);
  auto* camera = new CModelObject();
  camera->position = r.rider->position + qmVector3d(0, 0, -500);
  views[0]->_cameraID = r.rig.world.model->addObject(camera);
  CQmGame::gameOptions->gameOptions = kDrawRidersOption;
  r.bike->invulnerabilityCounter = 10;
  r.riderView->render(views[0]);
  EXPECT_FLOAT_EQ(r.riderView->curLightLevel, 255.0f) << "not drawn";
}

}  // namespace
