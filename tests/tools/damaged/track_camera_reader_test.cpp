// Damaged copies of the stadium world's trackside camera list ("WORLD\i04.bin",
// the header sub-file from the list to the sub-file's end) through
// CTrackCamera::loadAndAdvance on an exact-size host copy: each gives the
// cameras before a terminator found within the bytes, or no cameras and one
// line, and the position it returns and every record it reads lie within.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/render/track_camera.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_loader.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "platform/kernel/host_allocator.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

int g_noEnd = 0;
void countNoEnd(const char* line) {
  if (std::strstr(line, "CTrackCamera: ") != nullptr) ++g_noEnd;
}

// The good world's camera list: from its first record to the end of the header sub-file.
std::vector<uint8_t> cameraTail() {
  std::vector<uint8_t> good;
  std::string error;
  EXPECT_TRUE(tracks::trackWorldBytes(*tracks::trackKindOf("i04"), good, &error)) << error;
  void* image = heapAlloc(x_HeapState(), 0, static_cast<int>(good.size()), 6);
  std::memcpy(image, good.data(), good.size());
  CModel* model = CModel::getModelPtr();
  auto* world = new CWorldModel();
  model->worldId = model->addObject(world);
  LoadedWorld w = loadWorld(image, good.size(), world, 0);
  std::vector<uint8_t> tail;
  WorldSubFile header;
  if (w.fault == nullptr && worldSubFile(image, world_file::kLabelHeader, 0, header)) {
    const uint8_t* end = static_cast<const uint8_t*>(header.at) + header.length;
    tail.assign(w.cameras, end);
  }
  CSplineManager::cleanUp();
  delete model;
  delete CIntersection::intersectionPtr;
  releaseWorldObjects(w);
  delete CTerrainType::terrainTypeInstance;
  delete CTimer::timerPtr;
  x_free(image);
  return tail;
}

TEST(DamagedTrackCameras, ListsGiveTheirCamerasOrNoneAndALineAndAreReadWithinTheirBytes) {
  const std::vector<uint8_t> tail = cameraTail();
  ASSERT_GT(tail.size(), sizeof(CAM_INFO));
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = countNoEnd;
  int some = 0, none = 0;
  damage::forEachDamagedCopy(tail, 47, 1024, 200, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t, HostAllocator<uint8_t>> exact(c.bytes.begin(), c.bytes.end());
    const uint8_t* begin = exact.data();
    const uint8_t* end = exact.data() + exact.size();
    g_noEnd = 0;
    CTrackCamera camera;
    const auto* after = static_cast<const uint8_t*>(camera.loadAndAdvance(begin, end));
    EXPECT_TRUE(after >= begin && after <= end);
    if (camera._numCameras > 0) {
      ++some;
      EXPECT_EQ(after, begin + (camera._numCameras + 1) * sizeof(CAM_INFO));
      EXPECT_EQ(g_noEnd, 0);
    } else {
      ++none;
      EXPECT_TRUE(g_noEnd == 1 || after == begin + sizeof(CAM_INFO)) << "no cameras: a line, or a terminator first";
    }
    for (uint32_t i = 0; i <= camera._numCameras; ++i) camera.cameraAt(i);
  });
  x_DeviceTable()->FnPrint = saved;
  EXPECT_GT(some, 0);
  EXPECT_GT(none, 0);
}

}  // namespace
