// The animated model view on a race's bikes: its level of detail by distance
// and owner, its lights (blinking, and the world type's set), the last-frame
// rule, direct loads against blends, and damaged motions left undrawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/geometry/light.h"
#include "game/model/file_manager.h"
#include "tests/game/render/motion_view_fixture.h"

namespace racer_view_test {
namespace {

// Three of these tests build a CMotionView by hand on a bike of a running race, call its methods
// directly and read back its fields or the global light vectors. The last one inspects the views
// the race made for itself. Each calls race(1) before it reads CQmGame's bikes and views, and the
// damage test alters its motion ahead of that call.
class MotionViewTest : public RacerViewsRace {};

// Puts player p's camera `distance` behind bike b (along z) and asks the view its level.
int32_t levelAt(CMotionView& v, uint32_t b, float distance, uint32_t p = 0) {
  CModelObject* cam = CModel::modelPtr->getObject(CQmGame::view[p]->_cameraID);
  // Starting from the bike's own position leaves z as the only difference, so the depth depends on
  // distance alone.
  cam->position = CQmGame::bike[b]->position;
  cam->position.z += distance;
  v.calculateLodDepth(CQmGame::view[p], CQmGame::bike[b]);
  return v.LOD;
}

TEST_F(MotionViewTest, LevelOfDetailByDistanceAndWhoseModelItIs) {
  race(1);
  // Distances from the depths: depth = d^2 / 10000.
  const auto distanceFor = [](uint32_t depth) { return 100.0f * std::sqrt(static_cast<float>(depth)); };
  // Half the distance is a quarter of the depth: a level-1 depth of 6400 lies at 8000 units, and
  // 4000 units gives 1600.
  const float nearer = distanceFor(C3DViewObject::objectLod1DepthSquared) * 0.5f;
  // The midpoint is taken between the depths, before the square root, so it falls between the two
  // thresholds.
  const float between =
      distanceFor((C3DViewObject::objectLod1DepthSquared + C3DViewObject::objectLod2DepthSquared) / 2);
  const float farther =
      distanceFor((C3DViewObject::objectLod2DepthSquared + C3DViewObject::objectFarClipDepthSquared) / 2);
  const float beyond = distanceFor(C3DViewObject::objectFarClipDepthSquared) * 1.1f;
  struct Case {
    const char* what;
    uint32_t racer;  // whose model (racer 0 is player 0)
    int32_t split;
    float distance;
    int32_t level;
  } cases[] = {
      {"own, one player, near", 0, 0, nearer, 0},
      {"own, one player, short of the far clip", 0, 0, farther, 0},
      {"own, one player, past the far clip", 0, 0, beyond, -1},
      {"rival within the level-1 depth", 1, 0, nearer, 1},
      {"rival past the level-1 depth", 1, 0, between, 2},
      {"rival past the level-2 depth", 1, 0, farther, 2},
      {"own in split screen, near", 0, 1, nearer, 1},
      {"own in split screen, past level 1", 0, 1, between, 2},
  };
  // The switch is static and outlives the views. The loop uses EXPECT, which doesn't return, so a
  // failed case still reaches the restore.
  const int32_t savedSplit = CQmGame::splitScreen;
  for (const Case& c : cases) {
    CQmGame::splitScreen = c.split;
    // A new view for each case, built after the switch is set, carries no level over from the case
    // before.
    CMotionView v(CQmGame::bikeId[c.racer], CQmGame::bike[c.racer]->descriptionId, static_cast<int>(c.racer), 2, 0,
                  CQmGame::masterFileCommonObjects);
    EXPECT_EQ(levelAt(v, c.racer, c.distance), c.level) << c.what;
  }
  CQmGame::splitScreen = savedSplit;
}

TEST_F(MotionViewTest, ABlinkingModelsLightRunsDownAndUpAndPausedOrNotTheWorldTypeSetsTheLights) {
  race(1);
  CMotionView v(CQmGame::bikeId[0], CQmGame::bike[0]->descriptionId, 0, 2, 0, CQmGame::masterFileCommonObjects);
  // Each call moves the level by 75 and clamps it to 0..128: 128, 53, then -22 held at 0, then 75,
  // then 150 held at 128, and down again.
  const float levels[] = {128, 53, 0, 75, 128, 53};
  for (float level : levels) {
    v.setupLights(1);
    EXPECT_FLOAT_EQ(color0.x, level);
    EXPECT_FLOAT_EQ(color0.z, level);
    EXPECT_FLOAT_EQ(ambient.x, 36.0f);
  }
  EXPECT_FLOAT_EQ(light0.y, 0.878f);

  struct Set {
    float r, g, b, ar, ag, ab, light1;
  } sets[8] = {{128, 128, 128, 36, 36, 36, 0}, {64, 64, 64, 20, 20, 20, 0},     {80, 80, 128, 36, 36, 40, 0},
               {128, 80, 80, 40, 36, 36, 0},   {128, 128, 128, 38, 38, 38, 64}, {128, 128, 128, 28, 28, 28, 0},
               {128, 128, 128, 36, 36, 36, 0}, {128, 128, 128, 36, 36, 36, 0}};
  for (int32_t type = 0; type < 8; ++type) {
    CWorldModel::worldType = type;
    for (int paused = 0; paused < 2; ++paused) {
      raceHooks.pauseSwitch = paused;
      const float before = v.curLightLevel;
      // In the first pass the blink is not asked for; in the second it is, but the pause switch
      // holds it. Both must give the same set.
      v.setupLights(static_cast<unsigned int>(paused));  // a paused blink shows the world's set
      const Set& s = sets[type];
      EXPECT_FLOAT_EQ(color0.x, s.r) << "type " << type;
      EXPECT_FLOAT_EQ(color0.y, s.g) << "type " << type;
      EXPECT_FLOAT_EQ(color0.z, s.b) << "type " << type;
      EXPECT_FLOAT_EQ(ambient.x, s.ar) << "type " << type;
      EXPECT_FLOAT_EQ(ambient.y, s.ag) << "type " << type;
      EXPECT_FLOAT_EQ(ambient.z, s.ab) << "type " << type;
      EXPECT_FLOAT_EQ(color1.x, s.light1) << "type " << type;
      // Only type 4 has a second light, so its direction stays zero for the others.
      EXPECT_FLOAT_EQ(light1.z, s.light1 != 0 ? -0.477f : 0.0f) << "type " << type;
      EXPECT_FLOAT_EQ(v.curLightLevel, before) << "the blink holds while paused";
    }
  }
}

TEST_F(MotionViewTest, TheLastFrameIsOneFrameBeforeTheEndAndLoadsBlendOnlyOnceTheMotionHasLeftFrameZero) {
  race(1);
  CMotionView v(CQmGame::bikeId[0], CQmGame::bike[0]->descriptionId, 0, 2, 0, fixtureMaster());
  ASSERT_TRUE(v.valid());
  EXPECT_FLOAT_EQ(v.motionFrames, 1.0f);
  // A negative frame selects the last one: 1 - 1/60 = 0.98333.
  v.setCurrentFrame(-1.0f);
  EXPECT_NEAR(v.currentFrame, 0.98333333f, 1e-6f);

  v.setCurrentFrame(0.0f);
  v.LoadMotion(18, 0, false, true);  // at frame 0: direct
  EXPECT_EQ(v.currentMotion, 18u);
  EXPECT_EQ(v.doTransition, 0u);
  v.sampleCurrent();
  // The fixture's motions carry their number plus one as root x, which shows which motion was
  // sampled.
  EXPECT_FLOAT_EQ(rootX(v), 19.0f) << "motion 18 plays";

  v.setCurrentFrame(0.5f);
  v.LoadMotion(20, 1, false, true);  // running: a blend
  // The current motion stays 18 during the blend; 20 waits in the blend fields.
  EXPECT_EQ(v.currentMotion, 18u);
  EXPECT_EQ(v.doTransition, 1u);
  EXPECT_EQ(v.blendMotion, 20u);
  EXPECT_EQ(v.blendReverse, 1u);
  EXPECT_FLOAT_EQ(v.blendCurrentFrame, 0.0f);
  v.sampleBlend();
  EXPECT_FLOAT_EQ(v.blendAngleArray->rootPosition.x, 21.0f);

  // This also drops the blend to 20 still under way.
  v.LoadMotion(22, 0, false, false);  // both flags off: at once, even while playing
  EXPECT_EQ(v.currentMotion, 22u);
  EXPECT_EQ(v.doTransition, 0u);
  EXPECT_FLOAT_EQ(v.currentFrame, 0.0f);

  // The start is given in sixtieths: 30 / 60 = 0.5.
  v.SetBlendMotion(2, 30, 0);
  EXPECT_FLOAT_EQ(v.blendCurrentFrame, 0.5f);
  EXPECT_EQ(v.blendMotion, 2u);
  EXPECT_EQ(v.doTransition, 0u) << "setting the blend motion starts no blend";
}

TEST_F(MotionViewTest, ADamagedMotionLeavesItsModelUndrawnWithOneLineARace) {
  // The bike's first motion (common sub-file 2) damaged for one race: an unknown format.
  auto* motion = static_cast<_animation*>(CFileManager::getFileManager()->loadSubFile(commonMaster(), 2));
  ASSERT_NE(motion, nullptr);
  const uint16_t format = motion->versionID;
  // The change is made in the loaded file itself, so it must come before race(1) sets up its
  // views.
  motion->versionID = 77;
  race(1);
  run(8);
  // Restored ahead of the checks, since a failing ASSERT would leave the test early.
  motion->versionID = format;
  EXPECT_EQ(printedWith("damaged or missing motion 2"), 1) << "eight bikes, one line";
  auto* bikeView = viewOf<CPhysicsDebugView>(0);
  ASSERT_NE(bikeView, nullptr);
  EXPECT_FALSE(bikeView->valid());
  EXPECT_FALSE(draws(*bikeView));
  // EXPECT goes on after a failure, so the null check has to guard the call within the same
  // expression.
  EXPECT_TRUE(viewOf<CPhysicsDebugView>(7) != nullptr && !viewOf<CPhysicsDebugView>(7)->valid());
}

}  // namespace
}  // namespace racer_view_test
