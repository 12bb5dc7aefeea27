/*
 * Samples the terrain code function over the whole world and packs it as a table of offsets
 * followed by run-length rows. Cells are taken row by row, and each cell's rows in order, giving
 * one table entry per row. Each distinct row is stored once, with a map from its runs to their
 * offset finding repeats.
 */
#include "tools/qmbuild/world/type_map_writer.h"

#include <map>

#include "game/world/world_file.h"
#include "tools/qmbuild/byte_writer.h"

using namespace world_file;
using qmbuild::put32;

namespace {

constexpr int kSamplesASide = kTypeCellSide * kTypeSamples;  // 1792

// One row's codes as {count, type} pairs for the reader's rule.
std::vector<uint8_t> rowRuns(const uint8_t (&codes)[kTypeSamples]) {
  std::vector<uint8_t> runs;
  int start = 0;
  for (int c = 1; c <= kTypeSamples; ++c) {
    if (c < kTypeSamples && codes[c] == codes[start]) continue;
    const int length = c - start;
    runs.push_back(static_cast<uint8_t>(start == 0 ? length - 1 : length));  // run 0 covers 0..count
    runs.push_back(codes[start]);
    start = c;
  }
  // With the first run one short, this brings the sum back: 40 samples of one code and 72 of
  // another become counts 39 and 73.
  runs[runs.size() - 2] = static_cast<uint8_t>(runs[runs.size() - 2] + 1);
  return runs;
}

}  // namespace

std::vector<uint8_t> typeMapBytes(double worldWidth, const TerrainCodeAt& codeAt) {
  const double sample = worldWidth / kSamplesASide;
  std::vector<uint8_t> look, runs;
  look.reserve(kTypeLookBytes);
  std::map<std::vector<uint8_t>, uint32_t> shared;
  for (int cell = 0; cell < kTypeCells; ++cell) {
    const int cellX = cell % kTypeCellSide, cellZ = cell / kTypeCellSide;
    for (int row = 0; row < kTypeSamples; ++row) {
      uint8_t codes[kTypeSamples];
      const double z = (cellZ * kTypeSamples + row + 0.5) * sample;
      for (int s = 0; s < kTypeSamples; ++s) codes[s] = codeAt((cellX * kTypeSamples + s + 0.5) * sample, z);
      std::vector<uint8_t> r = rowRuns(codes);
      // The offset is taken before the runs are appended, and counts from the start of the run
      // data, not of the block.
      auto [it, added] = shared.try_emplace(std::move(r), static_cast<uint32_t>(runs.size()));
      if (added) runs.insert(runs.end(), it->first.begin(), it->first.end());
      put32(look, it->second);
    }
  }
  look.insert(look.end(), runs.begin(), runs.end());
  return look;
}
