// World files ("WORLD\%s"): loadWorld on the loaded image (loadWorldTerrain,
// the spline block through loadSplines, the track objects through
// track_object_loader), the drawing parts' check (worldRenderPartsFault,
// label 5 among them), then an accepted world walked as the race walks it:
// ground, type and area queries over the whole field and past its edges, the
// objects added to the model, the ramp tables and the track lines. Everything
// is given back before the next input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_loader.h"
#include "game/world/world_model.h"

namespace {

void probe(CWorldModel& world) {
  std::vector<qmVector3d> tris(500);
  std::vector<float> row(896);
  for (float x = -100.0f; x < 30000.0f; x += 2999.5f) {
    for (float z = -100.0f; z < 30000.0f; z += 4999.25f) {
      world.getHeightAt(x, z);
      world.getLocationPixelColor(qmVector3d(x, 0, z));
      CTerrainType::getInstance()->getTypeAtPoint(x, z);
      int nx = 0, nz = 0;
      world.getAreaTris(x, z, 300.0f, 300.0f, tris.data(), int(tris.size()), nx, nz);
    }
  }
  for (int r = 0; r < 896; r += 223) world.getRowHeights(r, row.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  // Program-wide physics state, made once outside the checks.
  delete CModel::getModelPtr();
  delete CTimer::timerPtr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("world");
  void* image = fuzz::heapCopy(data, size);
  CModel* model = CModel::getModelPtr();
  auto* world = new CWorldModel();
  model->worldId = model->addObject(world);
  LoadedWorld w = loadWorld(size > 0 ? image : nullptr, size, world, kTrackOptionCollision);
  if (w.fault == nullptr) {
    probe(*world);
    addObjectsToWorld(model, w);
    CRamps* ramps = getRamps();
    ramps->preProcessJumpRamps();
    ramps->preProcessCrashRamps();
    for (const RampPair& p : ramps->jumpRampPairSets) ramps->getJumpRampPair(p.takeoff);
    float time = 1.0f;
    for (int k = 0; k < 10; ++k)
      time = CSplineManager::getSplineManager()->advanceControlTime(time, qmVector3d(10000.0f, 0.0f, 6000.0f), 0);
    delete ramps;
  }
  CSplineManager::cleanUp();
  delete model;
  delete CIntersection::intersectionPtr;
  releaseWorldObjects(w);
  delete CTerrainType::terrainTypeInstance;
  delete CTimer::timerPtr;
  x_free(image);
  return 0;
}
