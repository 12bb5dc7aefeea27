// Level-0 terrain throughput: a subtile's 56 height rows, each behind its VIF
// tag as in the world file, fed through VIF1 to vu1TerrainLod0ClipNew and on
// up to a GS whose scissor is empty (every vertex transformed and packed,
// every triangle then left out, as none covers a pixel), against a bare
// loop doing the same
// transform, outcode test and GIF packing on heights already decoded to
// floats. The closing line gives pipeline / loop in vertices a second (the
// aim is 0.3 or more).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gs/gs.h"
#include "platform/vu/terrain_programs.h"
#include "platform/vu/vif.h"
#include "platform/vu/vu.h"

namespace {

constexpr int kRows = 56;
constexpr int64_t kVertices = int64_t{kRows - 1} * 2 * 112;  // two passes of 55 strips of 112

void putFloats(uint32_t qw, float a, float b, float c, float d) {
  const float f[4] = {a, b, c, d};
  std::memcpy(vuDataMemory(1) + 16 * qw, f, 16);
}

// The subtile 4 units a step, 300 units ahead of an identity camera, all in view.
void setUp() {
  gsReset();
  vuReset(1);
  vifReset(1);
  terrainRegisterPrograms();
  const uint64_t scissorEmpty = 1 | uint64_t{0} << 16;  // x0 1 > x1 0: nothing passes
  const uint64_t regs[][2] = {{scissorEmpty, 0x40}, {scissorEmpty, 0x41}};  // SCISSOR_1, SCISSOR_2
  for (const auto& r : regs) {
    const uint64_t packet[4] = {1u | 1u << 15 | 1ull << 60, 0xE, r[0], r[1]};
    gsPut(packet, sizeof packet);
  }
  putFloats(0, 1, 0, 0, 0);
  putFloats(1, 0, 1, 0, 0);
  putFloats(2, 0, 0, 1, 1);
  putFloats(3, 1800, 1800, 300, 300);
  for (uint32_t q = 4; q < 8; ++q) putFloats(q, q == 4 ? 0.001f : 0, q == 5 ? 0.001f : 0, q == 6 ? 0.001f : 0, q == 7 ? 1 : 0);
  putFloats(terrain_vu::kConsts, 4, -0.01f, 4, -2.56f);
  putFloats(terrain_vu::kConsts + 1, 0, 128, 0, 1.0f / 56);
  putFloats(terrain_vu::kConsts + 2, 0, 0, 0, 0);
  putFloats(terrain_vu::kConsts + 3, 64, 0, 8, -4);
  for (uint32_t t = 0; t < 2; ++t) {
    const uint64_t tag[2] = {112u | 1ull << 15 | 1ull << 46 | uint64_t(t == 0 ? 0x14 : 0x254) << 47 | 3ull << 60, 0x512};
    std::memcpy(vuDataMemory(1) + 16 * (terrain_vu::kTagTerrain + t), tag, 16);
  }
}

// The rows as the world file holds them: a VIF tag quadword, then 56 heights.
std::vector<uint32_t> rowStream() {
  std::vector<uint32_t> words;
  for (int r = 0; r < kRows; ++r) {
    const uint32_t tag[4] = {0x10000000u, 0, 0, 0x6D0E4000u | (r % 2 == 0 ? 39u : 446u)};
    words.insert(words.end(), tag, tag + 4);
    for (int c = 0; c < 56; c += 2) words.push_back(uint32_t(1000 + r * 7 + c) | uint32_t(1000 + r * 7 + c + 1) << 16);
    // Start after row 0, continue after each later one.
    const uint32_t call[4] = {0x10000000u, 0, 0, r == 0 ? 0x14000001u : 0x17000000u};
    words.insert(words.end(), call, call + 4);
  }
  return words;
}

void BM_Lod0Pipeline(benchmark::State& state) {
  setUp();
  vuLoadProgram(1, 0, terrain_vu::kLod0ClipNew);
  const std::vector<uint32_t> words = rowStream();
  for (auto _ : state) {
    vifFeed(1, words.data(), uint32_t(words.size()), 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Lod0Pipeline);

// The same vertices from floats: transform, outcode, divide and pack, twice.
void BM_Lod0BareLoop(benchmark::State& state) {
  std::vector<float> heights(size_t(kRows) * 56);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < 56; ++c) heights[size_t(r) * 56 + size_t(c)] = float(1000 + r * 7 + c) * -0.01f;
  const float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {1800, 1800, 300, 300}};
  std::vector<uint32_t> out(112 * 12);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int r = 0; r + 1 < kRows; ++r) {
        uint32_t codes = 0;
        for (int k = 0; k < 112; ++k) {
          const int row = r + (k & 1), c = k / 2;
          const float p[3] = {float(c) * 4, heights[size_t(row) * 56 + size_t(c)], float(row) * 4};
          float s[4];
          for (int j = 0; j < 4; ++j) s[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
          codes |= s[3] > 0 ? 0 : 1;
          const float inv = 1.0f / s[3];
          const float st[4] = {float(c) / 56 * inv, float(row) / 56 * inv, inv, 0};
          std::memcpy(&out[size_t(k) * 12], st, 16);
          out[size_t(k) * 12 + 8] = uint32_t(s[0] * inv * 16);
          out[size_t(k) * 12 + 9] = uint32_t(s[1] * inv * 16);
          out[size_t(k) * 12 + 10] = uint32_t(s[2] * inv);
        }
        benchmark::DoNotOptimize(codes);
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Lod0BareLoop);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double pipeline = reporter.time("BM_Lod0Pipeline"), loop = reporter.time("BM_Lod0BareLoop");
  if (pipeline > 0 && loop > 0) std::printf("vu1TerrainLod0ClipNew pipeline / bare loop (vertices a second): %.3f\n", loop / pipeline);
  benchmark::Shutdown();
  return 0;
}
