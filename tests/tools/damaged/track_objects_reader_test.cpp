// Damaged copies of the track objects' fixture world (tests/game/world/
// track_fixture.h) through the terrain and track object loaders: each is
// refused with a reason, or loads, rides a few frames with a rider at the
// decorations, and tears down within its bytes, leaving no heap block behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/model/timer.h"
#include "game/world/qm_heightfield.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/track_object_loader.h"
#include "game/world/world_model.h"
#include "platform/kernel/host_allocator.h"
#include "tests/game/world/track_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"

namespace track_objects_reader_test {
namespace {

int g_refusals = 0;
// Takes the place of the device table's print hook, which is a plain function pointer and cannot
// capture, hence the counter at namespace scope. Other lines are dropped.
void countRefusals(const char* line) {
  if (std::strstr(line, "the world file is refused: ") != nullptr) ++g_refusals;
}

class Rider : public CDynamicObject {
 public:
  void doAction(const CPacket&, float) override {}
};

TEST(DamagedWorldFile, TrackObjectsAreRefusedWithAReasonOrLoadedWithinTheirBytes) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(track_test::fixtureWorld().build(good, &error)) << error;
  {
    // One model is made, updated and deleted before any HeapGuard exists, so state set up once for
    // the whole program is not charged to the first damaged copy.
    CModel* warm = CModel::getModelPtr();
    warm->update(1.0f / 60.0f);
    delete warm;
    delete CTimer::timerPtr;
  }
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = countRefusals;
  int loaded = 0, refused = 0;
  damage::forEachDamagedCopy(good, 31, 16384, 160, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t, HostAllocator<uint8_t>> exact(c.bytes.begin(), c.bytes.end());
    const char* fault = trackObjectsFault(exact.empty() ? nullptr : exact.data(), exact.size());
    // From here on every engine heap block must be released before the lambda returns; the host
    // copy and its check stay outside.
    HeapGuard guard;
    // An empty copy still asks for one byte, so there is a real block to free; the terrain loader
    // gets null instead.
    void* image = heapAlloc(x_HeapState(), 0, int(c.bytes.size() > 0 ? c.bytes.size() : 1), 6);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    CModel* model = CModel::getModelPtr();
    auto* world = new CWorldModel();
    model->worldId = model->addObject(world);
    CQMHeightfield* field = nullptr;
    if (loadWorldTerrain(c.bytes.empty() ? nullptr : image, c.bytes.size(), world).fault == nullptr) {
      field = addTerrainBody(model);
      // Reset only after the terrain has loaded, because a terrain refusal contains the same text
      // and would be counted too.
      g_refusals = 0;
      TrackObjects load = loadTrackObjects(image, c.bytes.size(), world, model, kTrackOptionCollision);
      if (load.fault != nullptr) {
        ++refused;
        EXPECT_NE(fault, nullptr) << "the loader refuses what the check accepts: " << load.fault;
        EXPECT_EQ(g_refusals, 1) << "a refusal is printed once";
        EXPECT_TRUE(load.descriptionIds.empty());
        // Only the world added above may remain: a refused load leaves no object behind in the
        // model.
        EXPECT_EQ(model->objects.size(), 1u);
      } else {
        ++loaded;
        EXPECT_EQ(fault, nullptr) << "the loader takes what the check refuses: " << fault;
        Rider rider;
        rider.position = qmVector3d(3000.0f, track_test::kGroundY, 14000.0f);
        raceHooks.gameOptions = 1;
        raceHooks.numOfHumanRacers = 1;
        raceHooks.bike[0] = &rider;
        // The times passed keep rising, 1/60 to 3/60 s, and the moved rider then gets 4/60.
        for (int k = 1; k <= 3; ++k) model->update(float(k) / 60.0f);
        rider.position = qmVector3d(5000.0f, track_test::kGroundY, 2000.0f);
        model->update(4.0f / 60.0f);
        // The hooks hold the address of rider, a local of this branch, so they are cleared before
        // it goes out of scope.
        raceHooks = CRaceHooks();
      }
      // The model goes before the track objects' resources, and a refused load is released the
      // same way.
      delete model;
      releaseTrackObjectResources(load);
    } else {
      delete model;
    }
    delete field;
    delete CIntersection::intersectionPtr;
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
    x_free(image);
  });
  x_DeviceTable()->FnPrint = saved;
  // Without one copy that loads, the frames above would never have run and the test would prove
  // refusals only.
  EXPECT_GT(loaded, 0);
  (void)refused;
}

}  // namespace

}  // namespace track_objects_reader_test
