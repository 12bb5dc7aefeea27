// The world view on the generated indoor world ("WORLD\i04.bin" from the data
// folder): it loads the world for the world model it names, adds the track's
// objects with one view object each, shared by every player's view, and gives
// the object types' resources back when the views go after the model. A
// world it cannot load leaves the fault for the race and adds nothing.
#include "game/render/world_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/model/geometry.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/render/render_fixture.h"
#include "rigs/game/world_rig.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/data_folder.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error; SetUp turns that into a
// failure that names the folder searched.
std::vector<uint8_t> readDataFile(const char* discName) {
  std::ifstream in(DataFolder::hostPath(QM_TEST_DATA_DIR, discName), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes are read on the first call and then kept for the whole run. SetUp makes that first
// call, so the buffer exists before a test body opens its HeapGuard.
const std::vector<uint8_t>& indoorWorld() {
  static const std::vector<uint8_t> bytes = readDataFile("WORLD\\i04.bin");
  return bytes;
}

// A snapshot of how many slots the three resource stores hold. Comparing two snapshots compares
// lengths, not contents, so it shows whether entries were added and left behind.
struct StoreSizes {
  StoreSizes()
      : descriptions(CResourceStorage<CObjectDescription>::instance.data.size()),
        geometries(CResourceStorage<CGeometry>::instance.data.size()),
        collisions(CResourceStorage<CPhysCollide>::instance.data.size()) {}
  bool operator==(const StoreSizes&) const = default;
  std::size_t descriptions, geometries, collisions;
};

class WorldViewTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    ASSERT_FALSE(indoorWorld().empty()) << "no WORLD\\i04.bin in " << QM_TEST_DATA_DIR;
    savedOptions_ = CQmGame::gameOptions;
    options_.gameOptions = kGameOptionFeatureBits;
    CQmGame::gameOptions = &options_;
  }
  // options_ is a member of the fixture, so the global pointer would dangle after the test if it
  // were not put back here.
  void TearDown() override { CQmGame::gameOptions = savedOptions_; }

  CGameOptions options_;
  CGameOptions* savedOptions_ = nullptr;
};

// Deletes what a store holds and leaves it with size zero. Each slot is nulled right after its
// delete, so the store holds no freed pointer while later destructors run.
template <typename T>
void emptyStore(CResourceStorage<T>& store) {
  for (T*& entry : store.data) {
    delete entry;
    entry = nullptr;
  }
  store.data.clear();
  store.data.shrink_to_fit();
}

// A race's part of it: the model with its world model, the players' views.
struct RaceWorld {
  RaceWorld(const std::vector<uint8_t>& bytes, uint32_t players) : image(bytes), views(players) {
    model = CModel::getModelPtr();
    world = new CWorldModel();
    // The index returned here is what a test hands to CWorldView so that it can find its world
    // model.
    model->worldId = model->addObject(world);
  }
  // In the race's order: the model first, then the views (the world view with them).
  ~RaceWorld() {
    CSplineManager::cleanUp();
    // A test may have deleted the model already; it then sets the pointer to null, which makes
    // this delete do nothing.
    delete model;
    delete CIntersection::intersectionPtr;
    // Released by hand because members are otherwise destroyed only after this body, when the
    // terrain type and timer singletons are already gone.
    views.release();
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
  }
  // Declared before the views and so destroyed after them: the world view is built on a pointer
  // into this image.
  WorldImage image;
  render_test::RaceViews views;
  CModel* model = nullptr;
  CWorldModel* world = nullptr;
};

class WorldViewPlayers : public WorldViewTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(WorldViewPlayers, EveryCreatedObjectGetsOneViewObjectInEachPlayersView) {
  const uint32_t players = GetParam();
  // Taken before the race exists and compared after its scope has closed, so it covers loading and
  // teardown together.
  const StoreSizes before;
  {
    HeapGuard guard;
    {
      RaceWorld race(indoorWorld(), players);
      auto* worldView = new CWorldView(race.image.data(), race.image.size(), race.model->worldId, -1);
      ASSERT_EQ(worldView->loaded.fault, nullptr) << worldView->loaded.fault;
      EXPECT_EQ(worldView->modelObjectId, race.model->worldId);
      EXPECT_GT(race.world->numTiles, 0);
      for (uint32_t p = 0; p < players; ++p) race.views[p]->insertObject(worldView);

      // Both the count before the call and the index of the first object it adds; the loop below
      // uses first + k as the model id.
      const std::size_t first = race.model->objects.size();
      worldView->addObjectsToWorld();
      const std::size_t created = race.model->objects.size() - first;
      EXPECT_GT(created, 0u);
      EXPECT_EQ(created, static_cast<std::size_t>(worldView->loaded.objects.objectsCreated));
      // The extra one is the world view itself. With 10 created objects the bin holds 11 entries
      // for one player and still 11 for two, not 22.
      EXPECT_EQ(C3DView::_recycleBin->_objects.size(), 1 + created);  // each registered once
      for (uint32_t p = 0; p < players; ++p) {
        const std::vector<CViewObject<C3DView>*>& list = race.views[p]->_objects;
        // Fatal on a mismatch, because the loop below indexes the list up to this size.
        ASSERT_EQ(list.size(), 1 + created);
        EXPECT_EQ(list[0], worldView);
        for (std::size_t k = 0; k < created; ++k) {
          const int32_t id = static_cast<int32_t>(first + k);
          auto* o = dynamic_cast<C3DViewObject*>(list[1 + k]);
          ASSERT_NE(o, nullptr);
          EXPECT_EQ(o->modelObjectId, id);
          EXPECT_EQ(o->descriptionId, race.model->getObject(id)->descriptionId);
          EXPECT_EQ(o->clipType, CLIP_TYPE_OBJECTCULL);
          // For the first player this compares a pointer with itself; the two-player run is the
          // one that proves the sharing.
          EXPECT_EQ(o, race.views[0]->_objects[1 + k]);  // the same object in every view
        }
      }
      // A picture of the stand-ins: every view object walks, nothing is dropped.
      for (uint32_t p = 0; p < players; ++p) {
        race.views[p]->update(0.0f);
        race.views[p]->render();
        EXPECT_EQ(race.views[p]->_objects.size(), 1 + created);
      }
    }
  }
  EXPECT_TRUE(StoreSizes() == before) << "the object types' resources are given back";
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoPlayers, WorldViewPlayers, testing::Values(1u, 2u));

TEST_F(WorldViewTest, StoresTheRaceEmptiedFirstAreNotFreedAgainWhenTheViewsGo) {
  // The test empties the stores by force, so they must hold nothing from elsewhere when it starts.
  ASSERT_TRUE(CResourceStorage<CObjectDescription>::instance.data.empty());
  HeapGuard guard;
  {
    RaceWorld race(indoorWorld(), 2);
    auto* worldView = new CWorldView(race.image.data(), race.image.size(), race.model->worldId, -1);
    ASSERT_EQ(worldView->loaded.fault, nullptr);
    for (uint32_t p = 0; p < 2; ++p) race.views[p]->insertObject(worldView);
    worldView->addObjectsToWorld();
    // Without recorded description ids the world view would have nothing to give back, and the
    // test would pass without trying the case.
    EXPECT_FALSE(worldView->loaded.objects.descriptionIds.empty());
    // The model goes, then the race empties every store, and only then the views (the world view with them).
    CSplineManager::cleanUp();
    delete race.model;
    // Keeps RaceWorld's destructor, which runs at the end of this scope, from deleting the model a
    // second time.
    race.model = nullptr;
    emptyStore(CResourceStorage<CObjectDescription>::instance);
    emptyStore(CResourceStorage<CGeometry>::instance);
    emptyStore(CResourceStorage<CPhysCollide>::instance);
  }
  EXPECT_TRUE(CResourceStorage<CObjectDescription>::instance.data.empty());
  EXPECT_TRUE(CResourceStorage<CGeometry>::instance.data.empty());
  EXPECT_TRUE(CResourceStorage<CPhysCollide>::instance.data.empty());
}

TEST_F(WorldViewTest, AWorldFileCutShortIsRefusedAndAddsNothing) {
  const StoreSizes before;
  HeapGuard guard;
  ConsoleCapture console;
  {
    // The first 100 bytes alone. The vector is declared before the race, so it also outlives it.
    std::vector<uint8_t> cut(indoorWorld().begin(), indoorWorld().begin() + 100);
    RaceWorld race(cut, 1);
    auto* worldView = new CWorldView(race.image.data(), race.image.size(), race.model->worldId, -1);
    race.views[0]->insertObject(worldView);
    EXPECT_NE(worldView->loaded.fault, nullptr);
    // Counted after the failed load, so the comparison below is about addObjectsToWorld alone.
    const std::size_t objects = race.model->objects.size();
    worldView->addObjectsToWorld();
    EXPECT_EQ(race.model->objects.size(), objects);
    EXPECT_EQ(race.views[0]->_objects.size(), 1u);
    // The message is expected once even though the load was refused.
    EXPECT_EQ(ConsoleCapture::count("InitWorld After collisions"), 1);
  }
  EXPECT_TRUE(StoreSizes() == before);
}

TEST_F(WorldViewTest, AnIndexThatNamesNoWorldModelIsAFaultNotACrash) {
  HeapGuard guard;
  ConsoleCapture console;
  {
    RaceWorld race(indoorWorld(), 1);
    // No object was added under index 99; the image itself is good, so the index alone causes this
    // fault.
    auto* worldView = new CWorldView(race.image.data(), race.image.size(), 99, -1);
    race.views[0]->insertObject(worldView);
    EXPECT_NE(worldView->loaded.fault, nullptr);
    // The opposite case: a valid world model index with no image behind it.
    auto* noImage = new CWorldView(nullptr, 0, race.model->worldId, -1);
    race.views[0]->insertObject(noImage);
    EXPECT_NE(noImage->loaded.fault, nullptr);
    worldView->addObjectsToWorld();
    // The two entries are the failed world views themselves; no object view joined them.
    EXPECT_EQ(race.views[0]->_objects.size(), 2u);
  }
  // Two messages for two failed views, although addObjectsToWorld was called on just one of them.
  EXPECT_EQ(ConsoleCapture::count("CWorldView: the world is not loaded"), 2);
}

}  // namespace
