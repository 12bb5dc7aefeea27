#include "tools/qmbuild/tracks/terrain_lod.h"

#include <algorithm>
#include <cstring>

#include "engine/geometry/geo_block.h"
#include "tools/qmbuild/byte_writer.h"

namespace tracks {

using qmbuild::put32;
using qmbuild::putFloat;

namespace {

constexpr uint32_t kBatchCountAt = 0xA8, kWalkStart = 0xB0;
constexpr int kSamples = 56 / kLodStep + 1;  // 0, 5, ..., 55

void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
size_t nextBatch(size_t end) { return (end + 4 + 15) & ~size_t{15}; }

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
    const size_t at = nextBatch(first == 0 ? kWalkStart : b.size());
    b.resize(at + 32 + size_t(16 * g), 0);
    const uint32_t vertices = uint32_t(g * vertsPerStrip);
    set32(b, at, uint32_t(16 + 16 * g + 4 * vertices));  // record: bytes to the batch's end
    set32(b, at + 4, uint32_t(16 + 16 * g));             // to the vertices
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
  }
  set32(b, 176, uint32_t((b.size() - 192 + 15) / 16));  // the packet's quadwords
  b.resize((b.size() + 15) & ~size_t{15}, 0);
  set32(b, 12, uint32_t(b.size()));  // the material table: one slot, no bitmap (the terrain's own is bound)
  set32(b, 28, uint32_t(b.size() - 192));
  b.resize(b.size() + 16, 0);
  return b;
}

const char* lowDetailFault(const uint8_t* block, uint64_t size, bool rightNeighbour) {
  if (block == nullptr || size < 192) return "a low-detail block is shorter than its header and material";
  const uint32_t batches = get32(block + kBatchCountAt);
  if (batches > 1024) return "a low-detail block's batch count is past reason";
  struct V {
    uint8_t x, z;
  };
  std::vector<V> top, bottom, left, right;
  auto add = [](std::vector<V>& list, V v, bool byX) {
    for (const V& e : list)
      if ((byX ? e.x : e.z) == (byX ? v.x : v.z)) return;
    list.push_back(v);
  };
  uint64_t pos = kWalkStart;
  for (uint32_t b = 0; b < batches; ++b) {
    pos = nextBatch(size_t(pos));
    if (pos + 32 > size) return "a low-detail batch lies past the block's end";
    const uint32_t g = get32(block + pos + 16);
    if (g == 0 || g > 16) return "a low-detail batch has no GIF tags or more than 16";
    if (pos + 32 + 16ull * g > size) return "a low-detail batch's GIF tags pass the block's end";
    uint64_t v = pos + 32 + 16ull * g;
    for (uint32_t t = 0; t < g; ++t) {
      const uint32_t n = get32(block + pos + 32 + 16 * t) & 0x7FFF;
      if (n == 0) return "a low-detail strip has no vertices";
      if (n > 100) return "a low-detail strip has more than 100 vertices";
      if (v + 4ull * n > size) return "a low-detail strip's vertices pass the block's end";
      for (uint32_t i = 0; i < n; ++i, v += 4) {
        const V p{block[v], block[v + 2]};
        if (p.x > 55 || p.z > 55) return "a low-detail vertex lies past column or row 55";
        if (p.z == 0) add(top, p, true);
        if (p.z == 55) add(bottom, p, true);
        if (p.x == 0) add(left, p, false);
        if (p.x == 55) add(right, p, false);
      }
    }
    pos = v;
  }
  if (rightNeighbour) {
    top.push_back({56, 0});
    bottom.push_back({56, 55});
  }
  const size_t atMostX = 57, atMostZ = 56;
  if (top.size() < 2 || top.size() > atMostX || bottom.size() < 2 || bottom.size() > atMostX)
    return "a low-detail top or bottom edge has fewer than 2 or more than 57 vertices";
  if (left.size() < 2 || left.size() > atMostZ || right.size() < 2 || right.size() > atMostZ)
    return "a low-detail left or right edge has fewer than 2 or more than 56 vertices";
  auto lastX = [](const std::vector<V>& l) {
    uint8_t m = 0;
    for (const V& v : l) m = std::max(m, v.x);
    return m;
  };
  auto lastZ = [](const std::vector<V>& l) {
    uint8_t m = 0;
    for (const V& v : l) m = std::max(m, v.z);
    return m;
  };
  const uint8_t end = rightNeighbour ? 56 : 55;
  if (lastX(top) < end || lastX(bottom) < end) return "a low-detail top or bottom edge stops short of the corner";
  if (lastZ(left) < 55 || lastZ(right) < 55) return "a low-detail left or right edge stops short of the corner";
  return nullptr;
}

bool hasRightNeighbour(int n, int side) {
  const int tile = n / 16, i = n % 16;
  return i % 4 != 3 || tile % side + 1 < side;
}

}  // namespace tracks
