// Terrain queries against plain baselines, on a bumpy 4 x 4-tile world built
// by qmbuild's WorldBuilder and loaded the game's way:
//  (a) CWorldModel::getHeightAt along a seeded rider-like path, against the
//      same triangle interpolation over one flat array of the world's raw heights;
//  (b) the quadtree walk for a view of an eighth of the world, against
//      ovEngineBBoxOutsideFrustum on all 256 subtile boxes.
// Prints each ratio (terrain time / baseline time) after the runs. No target.
// First figures (optimised build, medians of five runs on the shared build
// machine): getHeightAt / flat array 1.41; quadtree / every box 0.57 (45 of
// 256 subtiles in view).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/engine_state.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/model.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/world_model.h"
#include "tools/qmbuild/world/world_builder.h"

namespace {

constexpr int kGrid = 64;
constexpr int kPoints = 896;
constexpr int kPathPoints = 4096;

struct Scene {
  std::vector<uint16_t> raw;  // the builder's global grid, row-major
  CWorldModel* world = nullptr;
  std::vector<std::pair<float, float>> path;
  _matrix4 eighth;  // local-to-clip of a view of x 0 .. w/2, z 0 .. w/4
};

Scene& scene() {
  static Scene* s = [] {
    auto* sc = new Scene();
    WorldBuilder b(4, kGrid, 20.0f);
    b.bumps(26, 60, 300.0, 600.0, 2500.0);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!b.build(bytes, &error) || !b.rawGrid(sc->raw, &error)) {
      std::fprintf(stderr, "terrain_bench: %s\n", error.c_str());
      std::exit(1);
    }
    void* image = heapAlloc(x_HeapState(), 0, static_cast<int>(bytes.size()), 6);
    std::memcpy(image, bytes.data(), bytes.size());
    CModel* model = CModel::getModelPtr();
    sc->world = new CWorldModel();
    model->worldId = model->addObject(sc->world);
    const WorldTerrain t = loadWorldTerrain(image, bytes.size(), sc->world);
    if (t.fault != nullptr) std::exit(1);
    // A rider: about 20 m/s at 60 steps a second, the heading wandering, turning back at the edges.
    std::mt19937 rng(26);
    const float w = static_cast<float>(kPoints * kGrid);
    float x = w / 2, z = w / 2, heading = 0.0f;
    for (int i = 0; i < kPathPoints; ++i) {
      heading += (static_cast<float>(rng() % 2001) - 1000.0f) * 0.00005f;
      x += 33.0f * std::cos(heading);
      z += 33.0f * std::sin(heading);
      if (x < 600 || x > w - 600 || z < 600 || z > w - 600) {
        heading += 3.14159265f;
        x = std::fmin(std::fmax(x, 600.0f), w - 600.0f);
        z = std::fmin(std::fmax(z, 600.0f), w - 600.0f);
      }
      sc->path.emplace_back(x, z);
    }
    std::memset(&sc->eighth, 0, sizeof sc->eighth);
    sc->eighth.M[0][0] = 4.0f / w;
    sc->eighth.M[3][0] = -1.0f;
    sc->eighth.M[1][1] = 1.0f / 20000.0f;
    sc->eighth.M[2][2] = 8.0f / w;
    sc->eighth.M[3][2] = -1.0f;
    sc->eighth.M[3][3] = 1.0f;
    return sc;
  }();
  return *s;
}

// The world model's triangle rule over one flat array: the same layouts and plane.
float flatHeightAt(const std::vector<uint16_t>& raw, float x, float z) {
  const int xi = static_cast<int>(x), zi = static_cast<int>(z);
  const int cx = xi / kGrid, cz = zi / kGrid;
  if (xi < 0 || zi < 0 || cx + 1 >= kPoints || cz + 1 >= kPoints) return 0.0f;
  const int fx = xi - cx * kGrid, fz = zi - cz * kGrid;
  const int layout = cz % 2 == 0 ? (fx + fz < kGrid ? 0 : 1) : (fz < fx ? 2 : 3);
  _vector3d c[3];
  for (int k = 0; k < 3; ++k) {
    const int col = cx + CWorldModel::triLayoutX[layout][k], row = cz + CWorldModel::triLayoutZ[layout][k];
    c[k] = {static_cast<float>(col * kGrid),
            static_cast<float>(raw[std::size_t(row) * kPoints + std::size_t(col)]) * CWorldModel::scaleHeight,
            static_cast<float>(row * kGrid)};
  }
  _vector3d p = {x, 0.0f, z};
  float h = 0.0f, n[4];
  ovMathVectorTriNormalAndPoint(&h, n, &c[0], &c[1], &c[2], &p);
  return h;
}

void BM_HeightAlongPath_World(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& [x, z] : s.path) sum += s.world->getHeightAt(x, z);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPathPoints);
}
BENCHMARK(BM_HeightAlongPath_World);

void BM_HeightAlongPath_FlatArray(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& [x, z] : s.path) sum += flatHeightAt(s.raw, x, z);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPathPoints);
}
BENCHMARK(BM_HeightAlongPath_FlatArray);

void BM_VisibleSubtiles_QuadTree(benchmark::State& state) {
  Scene& s = scene();
  _matrix4* saved = ovEngineLocalToClip;
  ovEngineLocalToClip = &s.eighth;
  CWorldQuadTree q;
  q.allocViewList();
  for (auto _ : state) {
    q.reset();
    s.world->quadTree->DoIt(q);
    benchmark::DoNotOptimize(q.viewList.data());
  }
  state.counters["visible"] = static_cast<double>(q.viewList.size());
  ovEngineLocalToClip = saved;
}
BENCHMARK(BM_VisibleSubtiles_QuadTree);

void BM_VisibleSubtiles_EveryBox(benchmark::State& state) {
  Scene& s = scene();
  _matrix4* saved = ovEngineLocalToClip;
  ovEngineLocalToClip = &s.eighth;
  std::vector<int32_t> ids;
  ids.reserve(1024);
  for (auto _ : state) {
    ids.clear();
    for (CSubtileModel* st : s.world->stmList) {
      if ((ovEngineBBoxOutsideFrustum(st->bBox.b) & 0x3Fu) == 0) ids.push_back(st->id);
    }
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["visible"] = static_cast<double>(ids.size());
  ovEngineLocalToClip = saved;
}
BENCHMARK(BM_VisibleSubtiles_EveryBox);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("getHeightAt / flat array along the path", "BM_HeightAlongPath_World",
                      "BM_HeightAlongPath_FlatArray");
  reporter.printRatio("quadtree walk / every subtile box, an eighth in view", "BM_VisibleSubtiles_QuadTree",
                      "BM_VisibleSubtiles_EveryBox");
  benchmark::Shutdown();
  return 0;
}
