// The engine heap against the C library's malloc/free on the same seeded mix.
//
// Each step frees a random live block and allocates a new one in its place,
// so the number of live blocks stays at 1,000 or 20,000. Sizes are mostly
// 16 B to 4 KiB; one request in 50 is up to 256 KiB. After the runs the
// program prints the engine heap's time per step as a ratio of malloc's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/low_memory.h"

namespace {

constexpr size_t kRegionBytes = size_t{512} << 20;
constexpr int kSteps = 1 << 16;  // pre-drawn steps, replayed in a loop

struct Mix {
  std::vector<int> sizes;
  std::vector<uint32_t> victims;
};

Mix makeMix(int live) {
  std::mt19937 rng(1968);
  Mix mix;
  const int n = live + kSteps;
  mix.sizes.reserve(n);
  for (int i = 0; i < n; ++i) {
    const bool large = rng() % 50 == 0;
    mix.sizes.push_back(large ? static_cast<int>(4096 + rng() % (256 * 1024 - 4096))
                              : static_cast<int>(16 + rng() % (4096 - 16)));
  }
  mix.victims.reserve(kSteps);
  for (int i = 0; i < kSteps; ++i) mix.victims.push_back(static_cast<uint32_t>(rng() % static_cast<uint32_t>(live)));
  return mix;
}

// One region for every run, mapped once: like the C library's arena, which
// keeps the memory earlier runs touched, later runs find their pages present
// and time the allocator rather than the kernel's first-touch page faults.
struct EngineHeap {
  static void* region() {
    static void* const mapped = [] {
      void* r = lowMap(kRegionBytes);
      if (r == nullptr) {
        std::fprintf(stderr, "heap_bench: no low memory for the region\n");
        std::exit(1);
      }
      return r;
    }();
    return mapped;
  }
  x_heap* heap;
  EngineHeap() {
    heap = static_cast<x_heap*>(region());
    heapInit(heap);
    heapDonateBlock(heap, static_cast<char*>(region()) + 4096, static_cast<int>(kRegionBytes - 4096));
  }
  void* allocate(int size) { return heapAlloc(heap, 0, size, 4); }
  void release(void* p) { heapFree(heap, p); }
};

struct CLibrary {
  void* allocate(int size) { return std::malloc(static_cast<size_t>(size)); }
  void release(void* p) { std::free(p); }
};

template <typename Allocator>
void BM_ReplaceRandomBlock(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  const Mix mix = makeMix(live);
  Allocator a;
  std::vector<void*> blocks(static_cast<size_t>(live));
  for (int i = 0; i < live; ++i) blocks[i] = a.allocate(mix.sizes[i]);
  int step = 0;
  for (auto _ : state) {
    const uint32_t v = mix.victims[step];
    a.release(blocks[v]);
    blocks[v] = a.allocate(mix.sizes[live + step]);
    benchmark::DoNotOptimize(blocks[v]);
    if (blocks[v] == nullptr) {
      state.SkipWithError("allocation failed");
      break;
    }
    step = (step + 1) % kSteps;
  }
  for (void* p : blocks) a.release(p);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_ReplaceRandomBlock, EngineHeap)->Arg(1000)->Arg(20000);
BENCHMARK_TEMPLATE(BM_ReplaceRandomBlock, CLibrary)->Arg(1000)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* live : {"1000", "20000"}) {
    const std::string what = std::string("engine heap / malloc at ") + live + " live blocks";
    reporter.printRatio(what.c_str(), std::string("BM_ReplaceRandomBlock<EngineHeap>/") + live,
                        std::string("BM_ReplaceRandomBlock<CLibrary>/") + live);
  }
  benchmark::Shutdown();
  return 0;
}
