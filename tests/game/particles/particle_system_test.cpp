// The particle system: copies per view into pooled blocks and the pool's
// limit, ageing (duration, colour wrap), the depth culls and the farthest-
// first sort against each view's camera, the camera-facing matrix, chained
// quads (fault: a chained copy must hold its slot and wake), and a particle
// that dies with its chain still dormant.
#include "game/particles/particle_system.h"

#include <gtest/gtest.h>

#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"
#include "rigs/heap_guard.h"

namespace {

// A model with one camera at the origin looking along +z (right -x, up +y), particles on, one view;
// the system (in no model) is the test's.
class ParticleTest : public testing::Test {
 protected:
  void SetUp() override {
    savedOptions_ = CQmGame::gameOptions;
    savedPerformance_ = CQmGame::performance;
    options_.gameOptions = 0x10000;
    CQmGame::gameOptions = &options_;
    CQmGame::performance = PERFORMANCE_VERY_FAST;
    model_ = CModel::getModelPtr();
    camera_ = new CCamera();
    system_ = CParticleSystem::getInstance();
    system_->cameraId[0] = system_->cameraId[1] = model_->addObject(camera_);
  }
  void TearDown() override {
    delete CParticleSystem::instance;  // the test's, in no model
    EXPECT_EQ(CParticleSystem::instance, nullptr);
    delete model_;
    delete CTimer::timerPtr;
    CQmGame::gameOptions = savedOptions_;
    CQmGame::performance = savedPerformance_;
  }
  static CQuadParticle quadAt(qmVector3d at, uint32_t flags = 0x10, uint32_t duration = 100) {
    CQuadParticle q;
    q.pos = at;
    q.flags = flags;
    q.duration = duration;
    q.size = qmVector3d(10, 0, 10);
    q.color = CColorRGBA(1, 2, 3, 4);
    return q;
  }
  void checkPool() {
    const char* fault = system_->validate();
    EXPECT_EQ(fault, nullptr) << fault;
  }

  CGameOptions options_;
  CGameOptions* savedOptions_ = nullptr;
  int32_t savedPerformance_ = 0;
  CModel* model_ = nullptr;
  CCamera* camera_ = nullptr;
  CParticleSystem* system_ = nullptr;
};

TEST_F(ParticleTest, SplitScreenMakesOneCopyPerViewEachCulledAgainstItsOwnCamera) {
  auto* other = new CCamera();
  other->forwardVec = qmVector3d(0, 0, -1);  // looks the other way
  other->rightVec = qmVector3d(1, 0, 0);
  system_->cameraId[1] = model_->addObject(other);
  system_->views = 2;
  const CQuadParticle q = quadAt(qmVector3d(0, 0, 500));
  system_->emitParticle(&q);
  ASSERT_EQ(system_->usedParticles().size(), 2u);
  system_->update(0.0f);
  ASSERT_EQ(system_->sortPList[0].size(), 1u);
  EXPECT_EQ(system_->sortPList[0][0]->viewIndex, 0u);
  EXPECT_TRUE(system_->sortPList[1].empty());  // behind view 1's camera: killed there
  EXPECT_EQ(system_->usedParticles().size(), 1u);
  checkPool();
}

TEST_F(ParticleTest, DepthCullsKeepDrawOrKillByPlaceInFrontOfTheCamera) {
  struct Case {
    qmVector3d at;
    bool drawn, alive;
  };
  const Case cases[] = {
      {qmVector3d(0, 0, 7000), false, false},  // beyond 6000
      {qmVector3d(0, 0, 5999), true, true},
      {qmVector3d(105, 0, 100), false, true},   // beside the cone: kept, not drawn
      {qmVector3d(120, 0, 100), false, false},  // well outside
      {qmVector3d(50, 0, 100), true, true},
      {qmVector3d(0, 0, -10), false, false},  // behind
      {qmVector3d(30, 0, 0), false, true},    // on the eye's plane
  };
  for (const Case& c : cases) {
    delete system_;
    system_ = CParticleSystem::getInstance();
    system_->cameraId[0] = 0;
    const CQuadParticle q = quadAt(c.at);
    system_->emitParticle(&q);
    system_->update(0.0f);
    EXPECT_EQ(system_->sortPList[0].size(), c.drawn ? 1u : 0u) << c.at.x << " " << c.at.z;
    EXPECT_EQ(system_->usedParticles().size(), c.alive ? 1u : 0u) << c.at.x << " " << c.at.z;
    checkPool();
  }
}

TEST_F(ParticleTest, DrawListsAreSortedFarthestFirstUnlessTheGameRunsSlow) {
  for (int32_t level : {0, 2, 3}) {
    delete system_;
    system_ = CParticleSystem::getInstance();
    system_->cameraId[0] = 0;
    CQmGame::performance = level;
    for (float z : {300.0f, 900.0f, 100.0f, 600.0f}) {
      const CQuadParticle q = quadAt(qmVector3d(0, 0, z));
      system_->emitParticle(&q);
    }
    const CQuadParticle unsorted = quadAt(qmVector3d(0, 0, 50), 0);
    system_->emitParticle(&unsorted);
    system_->update(0.0f);
    std::vector<float> order;
    for (CParticle* p : system_->sortPList[0]) order.push_back(p->pos.z);
    const std::vector<float> want = level < 3 ? std::vector<float>{900, 600, 300, 100, 50}
                                              : std::vector<float>{300, 900, 100, 600, 50};
    EXPECT_EQ(order, want) << level;
  }
}

TEST_F(ParticleTest, ADurationOfOneLivesOneAdvanceAndColoursWrap) {
  CQuadParticle q = quadAt(qmVector3d(0, 0, 100), 0, 1);
  q.color = CColorRGBA(250, 0, 5, 128);
  q.colorRate.r = 10;
  q.colorRate.b = -10;
  system_->emitParticle(&q);
  CParticle* p = system_->usedParticles()[0];
  system_->update(0.0f);  // advanced once in the first pass, freed in the second
  EXPECT_EQ(p->state, DEAD_PARTICLE);
  EXPECT_EQ(p->color.r, 4);
  EXPECT_EQ(p->color.b, 251);
  EXPECT_TRUE(system_->usedParticles().empty());
  checkPool();
}

TEST_F(ParticleTest, ThePoolGrowsByBlocksUntilItsLimitAndDrawListsStopAtTwoThousand) {
  const CQuadParticle q = quadAt(qmVector3d(0, 0, 1000), 0);
  for (int i = 0; i < 2950; ++i) system_->emitParticle(&q);
  EXPECT_EQ(system_->block.size(), 29u);  // a 30th quad block: 2900 + 100 is not below 3000
  EXPECT_EQ(system_->usedParticles().size(), 2900u);
  EXPECT_EQ(system_->getParticleBlock(QUAD_PARTICLE), nullptr);
  // A line block still fits: 2900 + 100 (the last block) ... is not below 3000 either.
  EXPECT_EQ(system_->getParticleBlock(LINE_PARTICLE), nullptr);
  system_->update(0.0f);
  EXPECT_EQ(system_->sortPList[0].size(), 2900u);  // the list is whole; the view draws 2000 of it
  checkPool();
}

TEST_F(ParticleTest, ACameraIdNamingNoCameraLeavesThatViewsListEmpty) {
  system_->cameraId[0] = model_->addObject(new CModelObject());
  const CQuadParticle q = quadAt(qmVector3d(0, 0, 100));
  system_->emitParticle(&q);
  const CQuadParticle plain = quadAt(qmVector3d(0, 0, 100), 0);
  system_->emitParticle(&plain);
  system_->update(0.0f);
  EXPECT_TRUE(system_->sortPList[0].empty());
  EXPECT_EQ(system_->usedParticles().size(), 2u);
}

TEST_F(ParticleTest, TheFacingMatrixIsRebuiltOnlyAfterTheCameraTurnsFar) {
  camera_->forwardVec = qmVector3d(0, 0, 1);
  system_->update(0.0f);
  EXPECT_EQ(system_->useNewFaceCameraMat[0], 1);  // (0, 1, 0) at start
  system_->update(0.0f);
  EXPECT_EQ(system_->useNewFaceCameraMat[0], 0);
  camera_->forwardVec = qmVector3d(0.5f, 0, 0.866f);  // 30 degrees
  system_->update(0.0f);
  EXPECT_EQ(system_->useNewFaceCameraMat[0], 0);
  camera_->forwardVec = qmVector3d(0.6f, 0, 0.8f);  // 36.9 degrees
  camera_->rightVec = qmVector3d(-0.8f, 0, 0.6f);
  system_->update(0.0f);
  EXPECT_EQ(system_->useNewFaceCameraMat[0], 1);
  // A facing quad of the xz plane lies across the camera's right and up.
  CQuadParticle q = quadAt(qmVector3d(0, 0, 100), 0x08);
  q.size = qmVector3d(20, 0, 40);
  system_->emitParticle(&q);
  system_->update(0.0f);
  auto* p = static_cast<CQuadParticle*>(system_->usedParticles()[0]);
  const qmVector3d corner = p->worldVerts[2] - p->pos;  // (h.x, 0, h.z): right x 10 + up x 20
  EXPECT_NEAR(corner * camera_->rightVec, 10.0f, 1e-4f);
  EXPECT_NEAR(corner * camera_->upVec, 20.0f, 1e-4f);
  EXPECT_NEAR(corner * camera_->forwardVec, 0.0f, 1e-4f);
}

TEST_F(ParticleTest, AChainedQuadHoldsItsSlotWakesWithItsParentsSizePlaceAndColourAndIsDrawn) {
  CQuadParticle child = quadAt(qmVector3d(999, 999, 999), 0x10, 50);
  child.color = CColorRGBA(9, 9, 9, 9);
  CQuadParticle parent = quadAt(qmVector3d(0, 0, 1000), 0x10 | 0x20 | 0x08 | 0x04, 3);
  parent.expand = 0.5f;
  parent.particle = &child;
  system_->emitParticle(&parent);
  ASSERT_EQ(system_->usedParticles().size(), 2u);
  CParticle* chain = system_->usedParticles()[1];
  EXPECT_EQ(chain->state, DORMANT_PARTICLE);
  checkPool();

  // 99 more emissions fill the block; none of them lands on the chained copy.
  const CQuadParticle filler = quadAt(qmVector3d(0, 0, 500), 0x10, 1000);
  for (int i = 0; i < 99; ++i) system_->emitParticle(&filler);
  EXPECT_EQ(chain->state, DORMANT_PARTICLE);
  EXPECT_EQ(chain->pos.x, 999.0f);
  checkPool();

  bool drawn = false;
  for (int u = 0; u < 4 && !drawn; ++u) {
    system_->update(0.0f);
    checkPool();
    for (CParticle* p : system_->sortPList[0]) drawn = drawn || p == chain;
  }
  EXPECT_TRUE(drawn);
  EXPECT_EQ(chain->state, ALIVE_PARTICLE);
  EXPECT_EQ(chain->pos.z, 1000.0f);
  EXPECT_EQ(chain->color.r, 1);
  // Twice corner 2 when the parent's third advance expanded it by 1 + 0.5 x 2: (10, 0, 10).
  EXPECT_NEAR(static_cast<CQuadParticle*>(chain)->size.x, 20.0f, 1e-4f);
  EXPECT_NEAR(static_cast<CQuadParticle*>(chain)->size.z, 20.0f, 1e-4f);
}

TEST_F(ParticleTest, AParticleDyingWithItsChainDormantFreesTheChain) {
  struct Case {
    const char* name;
    ParticleType type;
    qmVector3d at;
    uint32_t flags;
    int32_t performance;
  };
  const Case cases[] = {
      {"culled", QUAD_PARTICLE, qmVector3d(0, 0, -100), 0x10 | 0x20, 0},
      {"frozen", QUAD_PARTICLE, qmVector3d(0, 0, 100), 0x40, 0},
      {"very slow", QUAD_PARTICLE, qmVector3d(0, 0, 100), 0, 4},
      {"line", LINE_PARTICLE, qmVector3d(0, 0, 100), 0, 0},
      {"triangle", TRI_PARTICLE, qmVector3d(0, 0, 100), 0, 0},
  };
  for (const Case& c : cases) {
    CQmGame::performance = c.performance;
    CQuadParticle child = quadAt(qmVector3d(0, 0, 100), 0, 10);
    CQuadParticle quad = quadAt(c.at, c.flags, 2);
    CLineParticle line;
    CTriParticle tri;
    CParticle* parent = c.type == QUAD_PARTICLE ? static_cast<CParticle*>(&quad)
                        : c.type == LINE_PARTICLE ? static_cast<CParticle*>(&line)
                                                  : static_cast<CParticle*>(&tri);
    parent->pos = c.at;
    parent->flags = c.flags;
    parent->duration = 2;
    parent->particle = &child;
    system_->emitParticle(parent);
    for (int u = 0; u < 3; ++u) system_->update(0.0f);
    EXPECT_TRUE(system_->usedParticles().empty()) << c.name;
    checkPool();
  }
}

}  // namespace
