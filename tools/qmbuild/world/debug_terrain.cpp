/*
 * Makes a small test world from height formulas, writes it to the data folder and checks it by
 * loading it back through the game's own loader. The writer and the check both start from
 * debugTerrainBuilder, so the expected heights and codes come from the same formulas and layers as
 * the file. Builder heights grow upward while the loaded world's y grows downward, so the check
 * negates them. The file must be written under the root before the check runs.
 */
#include "tools/qmbuild/world/debug_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/device_table.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "game/model/model.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "platform/cdvd/cdvd.h"

namespace {

constexpr double kBase = 100.0;  // world units above raw 0

// The hill, and the slope that climbs 15 degrees along +x to a shelf.
double hill(double x, double z) {
  // The peak adds 400 at (20000, 8000); 2500 units away the hill has dropped to 400 / e, about
  // 147.
  const double dx = x - 20000.0, dz = z - 8000.0;
  return 400.0 * std::exp(-(dx * dx + dz * dz) / (2500.0 * 2500.0));
}
double slope(double x, double z) {
  if (z < 16000.0 || z > 26000.0) return 0.0;
  // tan 15 degrees is about 0.268, so x = 7000 gives 3000 x 0.268 = 804; the clamp holds the shelf
  // at 1200 from about x = 8478 on.
  return std::clamp((x - 4000.0) * std::tan(15.0 * 3.14159265358979323846 / 180.0), 0.0, 1200.0);
}

struct Probe {
  double x, z;
};
// One point each on the flat start, the hilltop, the slope and the sandy shelf: heights near 100,
// 500, 904 and 1300.
constexpr Probe kProbes[] = {{1000.5, 1000.25}, {20000.0, 8000.0}, {7000.0, 20000.0}, {21000.0, 21000.0}};

}  // namespace

WorldBuilder debugTerrainBuilder() {
  WorldBuilder b(2, 64, 20.0f, 0);
  b.ground([](double x, double z) { return kBase + hill(x, z) + slope(x, z); });
  b.fill(hardpack).rectangle(17000.0, 17000.0, 26000.0, 26000.0, sand);
  return b;
}

bool writeDebugTerrain(DataFolder& folder) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!debugTerrainBuilder().build(bytes, &error)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", kDebugTerrainName, error.c_str());
    return false;
  }
  return folder.addFile(kDebugTerrainName, bytes);
}

bool verifyDebugTerrain(const std::string& root) {
  cdvdSetHostFolder(root.c_str());
  sceCdInit(0);
  PS2CD_Init();
  int length = 0;
  void* file = x_LoadFileLength(kDebugTerrainName, &length);
  if (file == nullptr) {
    std::fprintf(stderr, "qmbuild: %s does not load\n", kDebugTerrainName);
    return false;
  }
  const WorldBuilder builder = debugTerrainBuilder();
  bool ok = true;
  // As the race has it: the world model in the model's table, so the type map knows the world's size.
  CModel* model = CModel::getModelPtr();
  auto* world = new CWorldModel();
  model->worldId = model->addObject(world);
  const WorldTerrain loaded = loadWorldTerrain(file, static_cast<uint64_t>(length), world);
  if (loaded.fault != nullptr) {
    std::fprintf(stderr, "qmbuild: %s is refused: %s\n", kDebugTerrainName, loaded.fault);
    ok = false;
  }
  for (const Probe& p : kProbes) {
    // A refused file or the first wrong probe ends the loop, but the cleanup below still runs.
    if (!ok) break;
    // The ground between points is planar: allow a little more than the raw step.
    const double want = -(kBase + hill(p.x, p.z) + slope(p.x, p.z));
    const double got = world->getHeightAt(float(p.x), float(p.z));
    const int code = CTerrainType::getInstance()->getTypeAtPoint(float(p.x), float(p.z));
    if (std::fabs(got - want) > 8.0 || code != builder.codeAt(p.x, p.z)) {
      std::fprintf(stderr, "qmbuild: %s reads height %g, code %d at (%g, %g); written %g, %d\n", kDebugTerrainName, got,
                   code, p.x, p.z, want, builder.codeAt(p.x, p.z));
      ok = false;
    }
  }
  delete model;
  delete CTerrainType::terrainTypeInstance;
  x_free(file);
  return ok;
}
