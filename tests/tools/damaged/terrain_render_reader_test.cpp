// Damaged copies of the stadium world's detail bitmap (label 2, 0) and of a
// low-detail block (label 5, 0), in place in "WORLD\i04.bin": the world view
// either refuses the world with a reason or builds it and draws a picture of
// it within its bytes, and the heap is as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/records/race_state.h"
#include "game/render/view_3d.h"
#include "game/render/world_view.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "tests/game/render/render_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

// One race's world: model, world model, one view with a camera over the middle, the world view in it.
void buildAndDraw(const std::vector<uint8_t>& file, int& refused, int& drawn) {
  void* image = heapAlloc(x_HeapState(), 0, static_cast<int>(file.size()), 6);
  std::memcpy(image, file.data(), file.size());
  CModel* model = CModel::getModelPtr();
  auto* world = new CWorldModel();
  model->worldId = model->addObject(world);
  C3DView* view = new C3DView(0, 1);
  C3DView* views[1] = {view};
  C3DView** savedViews = CQmGame::view;
  const uint32_t savedHumans = CQmGame::numOfHumanRacers;
  CQmGame::view = views;
  CQmGame::numOfHumanRacers = 1;
  auto* worldView = new CWorldView(image, file.size(), model->worldId, -1);
  if (worldView->loaded.fault != nullptr) {
    ++refused;
    delete worldView;
  } else {
    ++drawn;
    view->insertObject(worldView);
    worldView->addObjectsToWorld();
    auto* camera = new CModelObject();
    camera->position = world->getWorldCenter();
    view->_cameraID = model->addObject(camera);
    view->update(0.0f);
    view->render();
    worldView->clearStvList();
  }
  CSplineManager::cleanUp();
  delete model;
  delete CIntersection::intersectionPtr;
  delete view;
  CQmGame::view = savedViews;
  CQmGame::numOfHumanRacers = savedHumans;
  delete CTerrainType::terrainTypeInstance;
  delete CTimer::timerPtr;
  x_free(image);
}

class DamagedTerrainParts : public testing::TestWithParam<unsigned int> {};

TEST_P(DamagedTerrainParts, AreRefusedWithAReasonOrDrawnWithinTheirBytes) {
  render_test::startEngineOnce();  // the picture needs the engine's frame tables
  const unsigned int label = GetParam();
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(tracks::trackWorldBytes(*tracks::trackKindOf("i04"), good, &error)) << error;
  WorldSubFile part;
  size_t at = 0, length = 0;
  {
    void* probe = heapAlloc(x_HeapState(), 0, static_cast<int>(good.size()), 6);
    std::memcpy(probe, good.data(), good.size());
    ASSERT_TRUE(worldSubFile(probe, label, 0, part));
    at = size_t(part.at - static_cast<uint8_t*>(probe));
    length = size_t(part.length);
    x_free(probe);
  }
  const std::vector<uint8_t> original(good.begin() + long(at), good.begin() + long(at + length));
  CGameOptions options;
  options.gameOptions = kGameOptionFeatureBits;
  CGameOptions* savedOptions = CQmGame::gameOptions;
  CQmGame::gameOptions = &options;
  int refused = 0, drawn = 0;
  buildAndDraw(good, refused, drawn);  // the engine's first picture makes its lasting tables
  ASSERT_EQ(drawn, 1);
  drawn = 0;
  {
    HeapGuard guard;
    damage::forEachDamagedCopy(original, 41 + label, 256, 60, [&](const damage::Copy& c) {
      if (c.bytes.size() != original.size()) return;  // cuts change the container: swept with the world file
      std::vector<uint8_t> file = good;
      std::memcpy(file.data() + at, c.bytes.data(), c.bytes.size());
      buildAndDraw(file, refused, drawn);
    });
  }
  CQmGame::gameOptions = savedOptions;
  EXPECT_GT(refused, 0);
  EXPECT_GT(drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(DetailBitmapAndLowDetailBlock, DamagedTerrainParts,
                         testing::Values(world_file::kLabelShared, world_file::kLabelLowDetail));

}  // namespace
