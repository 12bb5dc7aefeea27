#include "tools/qmbuild/tracks/terrain_lod.h"

#include <algorithm>
#include <cstring>

#include "engine/geometry/geo_block.h"
#include "game/world/low_detail.h"
#include "tools/qmbuild/byte_writer.h"

namespace tracks {

using qmbuild::put32;
using qmbuild::putFloat;

namespace {

constexpr uint32_t kBatchCountAt = low_detail::kBatchCountAt, kWalkStart = low_detail::kWalkStart;
constexpr int kSamples = 56 / kLodStep + 1;  // 0, 5, ..., 55

void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
size_t nextBatch(size_t end) { return size_t(low_detail::nextBatch(end)); }

}  // namespace

std::vector<uint8_t> lowDetailBlock(const std::vector<uint16_t>& raw, int side, int gx0, int gz0, int gridSize,
                                    float scaleY) {
  auto height = [&](int px, int pz) { return raw[size_t(gz0 + pz) * size_t(side) + size_t(gx0 + px)]; };
  uint16_t lo = 0xFFFF, hi = 0;
  for (int pz = 0; pz < 56; ++pz) {
    for (int px = 0; px < 56; ++px) {
      lo = std::min(lo, height(px, pz));
      hi = std::max(hi, height(px, pz));
    }
  }
  std::vector<uint8_t> b(192, 0);
  const int strips = kSamples - 1, vertsPerStrip = 2 * kSamples;
  const int batches = (strips + kLodStripsPerBatch - 1) / kLodStripsPerBatch;
  // Header: pre-lit plain kind, one material; the box in world units (y down).
  b[0] = kGeoLitKind | kGeoPreLitBit;
  b[2] = 1;
  set32(b, 4, uint32_t(strips * (vertsPerStrip - 2)));
  set32(b, 8, 1);
  set32(b, 16, 0x3F800000u);  // scale 1.0
  set32(b, 24, 192);          // vertex info: the batches
  const float x0 = float(gx0 * gridSize), x1 = float((gx0 + 55) * gridSize);
  const float z0 = float(gz0 * gridSize), z1 = float((gz0 + 55) * gridSize);
  const float yTop = -float(hi) * scaleY / 655.35f, yBottom = -float(lo) * scaleY / 655.35f;
  const float corners[8][3] = {{x0, yTop, z1},    {x1, yTop, z1},    {x1, yTop, z0},    {x0, yTop, z0},
                               {x0, yBottom, z1}, {x1, yBottom, z1}, {x1, yBottom, z0}, {x0, yBottom, z0}};
  for (int c = 0; c < 8; ++c) {
    for (int k = 0; k < 3; ++k) std::memcpy(&b[size_t(32 + c * 16 + k * 4)], &corners[c][k], 4);
    set32(b, size_t(32 + c * 16 + 12), 0x3F800000u);
  }
  // The material: its header, then the batches.
  set32(b, 164, uint32_t(strips * (vertsPerStrip - 2)));
  set32(b, kBatchCountAt, uint32_t(batches));
  set32(b, 172, uint32_t(strips * vertsPerStrip));
  for (int first = 0; first < strips; first += kLodStripsPerBatch) {
    const int g = std::min(kLodStripsPerBatch, strips - first);
    const size_t at = first == 0 ? nextBatch(kWalkStart) : b.size();  // the previous batch ends at its place
    b.resize(at + 32 + size_t(16 * g), 0);
    const uint32_t vertices = uint32_t(g * vertsPerStrip);
    // Record: bytes from its end to the next batch, to the vertices, to the call; the UNPACK of the rest.
    const size_t call = at + 32 + size_t(16 * g) + 4 * size_t(vertices);
    set32(b, at, uint32_t(low_detail::nextBatch(call) - (at + 16)));
    set32(b, at + 4, uint32_t(16 + 16 * g));
    set32(b, at + 8, uint32_t(call - (at + 16)));
    set32(b, at + 12, low_detail::unpackCode(4 + 4 * uint32_t(g) + vertices));
    set32(b, at + 16, uint32_t(g));
    set32(b, at + 20, vertices);
    for (int t = 0; t < g; ++t) {
      const size_t tag = at + 32 + size_t(16 * t);
      // NLOOP, EOP on the last, PRE with a textured Gouraud strip, three registers: ST, RGBAQ, XYZ2.
      const uint64_t low = uint64_t(vertsPerStrip) | (t == g - 1 ? 1ull << 15 : 0) | (1ull << 46) |
                           (uint64_t(0x1C) << 47) | (3ull << 60);
      for (int i = 0; i < 8; ++i) b[tag + size_t(i)] = uint8_t(low >> (8 * i));
      set32(b, tag + 8, 0x512);
    }
    for (int strip = first; strip < first + g; ++strip) {
      for (int k = 0; k < kSamples; ++k) {
        for (int row : {strip * kLodStep, (strip + 1) * kLodStep}) {
          const int col = k * kLodStep;
          const uint16_t h = height(col, row);
          b.push_back(uint8_t(col));
          b.push_back(uint8_t(h & 0xFF));
          b.push_back(uint8_t(row));
          b.push_back(uint8_t(h >> 8));
        }
      }
    }
    // The call that draws the batch, then zeros up to the next batch's place.
    const size_t callAt = b.size();
    b.resize(size_t(low_detail::nextBatch(callAt)), 0);
    set32(b, callAt, low_detail::kCallCode);
  }
  set32(b, 176, uint32_t((b.size() - 192 + 15) / 16));  // the packet's quadwords
  b.resize((b.size() + 15) & ~size_t{15}, 0);
  set32(b, 12, uint32_t(b.size()));  // the material table: one slot, no bitmap (the terrain's own is bound)
  set32(b, 28, uint32_t(b.size() - 192));
  b.resize(b.size() + 16, 0);
  return b;
}

const char* lowDetailFault(const uint8_t* block, uint64_t size, bool rightNeighbour) {
  return low_detail::blockFault(block, size, rightNeighbour);
}

bool hasRightNeighbour(int n, int side) { return low_detail::hasRightNeighbour(n, side, side); }

}  // namespace tracks
