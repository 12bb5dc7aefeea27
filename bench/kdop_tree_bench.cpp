// A 14-DOP tree query against a linear scan of the same triangles' 14-DOPs.
//
// The mesh is a flat 32 x 64 grid of unit quads (4,096 triangles), as a fixed
// terrain patch would be. Each query is the 14-DOP of a sphere of radius 1.5
// (tolerance 0.1) at one of 256 seeded positions just above the grid, as a
// wheel or a rider's limb would present it. The scan tests precomputed
// per-triangle 14-DOPs, the best a tree-less detector could do. After the
// runs the program prints the tree's time per query as a ratio of the scan's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/volumes/kdop14.h"

namespace {

using Phys::KDop14;
using Phys::KDOPTree;
using Phys::TriangleIndices;
using Phys::Vector3;

constexpr int kCellsX = 64;
constexpr int kCellsZ = 32;
constexpr int kQueries = 256;

struct Scene {
  std::vector<Vector3> vertices;
  std::vector<TriangleIndices> triangles;
  std::vector<KDop14> triangleVolumes;
  std::vector<KDop14> queries;
  KDOPTree tree;

  Scene() {
    for (int z = 0; z <= kCellsZ; ++z)
      for (int x = 0; x <= kCellsX; ++x) vertices.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));
    const auto at = [](int x, int z) { return static_cast<uint16_t>(z * (kCellsX + 1) + x); };
    for (int z = 0; z < kCellsZ; ++z)
      for (int x = 0; x < kCellsX; ++x) {
        triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
        triangles.push_back({{at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
      }
    std::vector<const TriangleIndices*> list;
    for (const TriangleIndices& t : triangles) {
      list.push_back(&t);
      triangleVolumes.emplace_back(vertices.data(), t);
    }
    tree.m_root = KDOPTree::buildTree(vertices.data(), list, nullptr);
    KDOPTree::buildVols(tree.m_root);

    Phys::QuickRandom random(8675309u);
    for (int i = 0; i < kQueries; ++i)
      queries.emplace_back(Vector3(random.nextUnit() * kCellsX, 1.0f, random.nextUnit() * kCellsZ), 1.5f, 0.1f);
  }
};

const Scene& scene() {
  static const Scene s;
  return s;
}

void BM_KDOPTreeIntersect(benchmark::State& state) {
  const Scene& s = scene();
  std::vector<const TriangleIndices*> found;
  found.reserve(s.triangles.size());
  int q = 0;
  for (auto _ : state) {
    found.clear();
    benchmark::DoNotOptimize(KDOPTree::intersect(s.queries[q], found, s.tree.m_root));
    q = (q + 1) % kQueries;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LinearScan(benchmark::State& state) {
  const Scene& s = scene();
  std::vector<const TriangleIndices*> found;
  found.reserve(s.triangles.size());
  int q = 0;
  for (auto _ : state) {
    found.clear();
    const KDop14& query = s.queries[q];
    for (std::size_t i = 0; i < s.triangles.size(); ++i)
      if (s.triangleVolumes[i].intersects(query)) found.push_back(&s.triangles[i]);
    benchmark::DoNotOptimize(found.data());
    q = (q + 1) % kQueries;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_KDOPTreeIntersect);
BENCHMARK(BM_LinearScan);

// Keeps each run's time per query so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.iterations > 0) perQuery_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void printRatio() const {
    const auto tree = perQuery_.find("BM_KDOPTreeIntersect");
    const auto scan = perQuery_.find("BM_LinearScan");
    if (tree == perQuery_.end() || scan == perQuery_.end() || tree->second <= 0) return;
    std::printf("linear scan / KDOP tree per query, 4,096 triangles: %.1f\n", scan->second / tree->second);
  }

 private:
  std::map<std::string, double> perQuery_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}
