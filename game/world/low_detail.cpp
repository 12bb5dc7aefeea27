/*
 * Checks low-detail terrain blocks before other code relies on their layout. `walk` steps through
 * the batches, proves each range lies inside the block before reading it, and hands every vertex
 * to a callback. `blockFault` uses that callback to collect the four edges and then checks their
 * sizes and reach. Both return null for a good block or a message for the first broken rule.
 */
#include "game/world/low_detail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/geometry/geo_block.h"

namespace low_detail {

namespace {

uint32_t get32(const uint8_t* p) {
  uint32_t v;
  // memcpy allows a read at any alignment.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

const char* walk(const uint8_t* block, uint64_t size, const std::function<void(const uint8_t* vertex)>& vertex) {
  // 192 is 0xC0, where the first batch starts, so the batch count at 0xA8 is covered as well.
  if (block == nullptr || size < 192) return "a low-detail block is shorter than its header and material";
  const uint32_t batches = get32(block + kBatchCountAt);
  if (batches > 1024) return "a low-detail block's batch count is past reason";
  uint64_t pos = kWalkStart;
  for (uint32_t b = 0; b < batches; ++b) {
    // Adds room for the 4-byte call and rounds up to 16: 0xB0 gives 0xC0, and 0xBD gives 0xD0.
    pos = nextBatch(pos);
    if (pos + 32 > size) return "a low-detail batch lies past the block's end";
    const uint32_t g = get32(block + pos + 16);
    if (g == 0 || g > kMaxTagsPerBatch) return "a low-detail batch has no GIF tags or more than 16";
    if (pos + 32 + 16ull * g > size) return "a low-detail batch's GIF tags pass the block's end";
    uint64_t v = pos + 32 + 16ull * g;
    uint32_t total = 0;
    for (uint32_t t = 0; t < g; ++t) {
      // The low 15 bits of a GIF tag are NLOOP; bit 15 is the end-of-packet flag and is masked
      // off.
      const uint32_t n = get32(block + pos + 32 + 16 * t) & 0x7FFF;
      if (n == 0) return "a low-detail strip has no vertices";
      if (n > kMaxStripVerts) return "a low-detail strip has more than 100 vertices";
      if (v + 4ull * n > size) return "a low-detail strip's vertices pass the block's end";
      for (uint32_t i = 0; i < n; ++i, v += 4) {
        if (block[v] > 55 || block[v + 2] > 55) return "a low-detail vertex lies past column or row 55";
        // An empty function is allowed, which makes the walk a pure check.
        if (vertex) vertex(block + v);
      }
      total += n;
    }
    // The codes that send the batch and call the program.
    const uint32_t vectors = 4 + 4 * g + total;
    // With 2 tags and strips of 10 and 20 vertices, vectors is 4 + 8 + 30 = 42, v is pos + 184 and
    // next is pos + 192. The record must then hold 176, 48 and 168, followed by the UNPACK code
    // for 42.
    const uint64_t next = nextBatch(v);
    // Exactly 256 passes: NUM has 8 bits, and the VIF reads 0 as 256.
    if (vectors > kMaxUnpackVectors) return "a low-detail batch is more than one transfer";
    if (v + 4 > size) return "a low-detail batch's call passes the block's end";
    if (get32(block + pos) != next - (pos + 16) || get32(block + pos + 4) != 16 + 16 * g ||
        get32(block + pos + 8) != v - (pos + 16) || get32(block + pos + 12) != unpackCode(vectors) ||
        get32(block + v) != kCallCode || get32(block + pos + 20) != total)
      return "a low-detail batch's record or codes do not match its contents";
    // v is the end of the vertices, where the call sits; nextBatch skips the call on the next
    // round.
    pos = v;
  }
  return nullptr;
}

const char* blockFault(const uint8_t* block, uint64_t size, bool rightNeighbour) {
  if (block == nullptr || size < 192) return "a low-detail block is shorter than its header and material";
  if (!geoValidate(block, size)) return "a low-detail block is not a whole geometry block";
  struct V {
    uint8_t x, z;
  };
  std::vector<V> top, bottom, left, right;
  // Neighbouring strips can repeat a vertex, so only the first one at each column or row counts
  // towards an edge's size.
  auto add = [](std::vector<V>& list, V v, bool byX) {
    for (const V& e : list)
      if ((byX ? e.x : e.z) == (byX ? v.x : v.z)) return;
    list.push_back(v);
  };
  if (const char* fault = walk(block, size, [&](const uint8_t* p) {
        const V v{p[0], p[2]};
        // These tests are independent because a corner belongs to two edges: (0, 0) goes into both
        // top and left.
        if (v.z == 0) add(top, v, true);
        if (v.z == 55) add(bottom, v, true);
        if (v.x == 0) add(left, v, false);
        if (v.x == 55) add(right, v, false);
      }))
    return fault;
  if (rightNeighbour) {
    // Column 56 is the neighbour's. It cannot duplicate an own vertex, as the walk stops columns
    // at 55.
    top.push_back({56, 0});
    bottom.push_back({56, 55});
  }
  if (top.size() < 2 || top.size() > 57 || bottom.size() < 2 || bottom.size() > 57)
    return "a low-detail top or bottom edge has fewer than 2 or more than 57 vertices";
  if (left.size() < 2 || left.size() > 56 || right.size() < 2 || right.size() > 56)
    return "a low-detail left or right edge has fewer than 2 or more than 56 vertices";
  // The lists are in walk order, not sorted, so the far end has to be searched for.
  auto last = [](const std::vector<V>& l, bool byX) {
    uint8_t m = 0;
    for (const V& v : l) m = std::max(m, byX ? v.x : v.z);
    return m;
  };
  const uint8_t end = rightNeighbour ? 56 : 55;
  if (last(top, true) < end || last(bottom, true) < end) return "a low-detail top or bottom edge stops short of the corner";
  if (last(left, false) < 55 || last(right, false) < 55) return "a low-detail left or right edge stops short of the corner";
  return nullptr;
}

bool hasRightNeighbour(int n, int width, int depth) {
  const int tile = n / 16, i = n % 16;
  if (width <= 0) return false;
  const int tx = tile % width, tz = tile / width;
  // Only the last of a tile's four columns depends on the next tile. With width 3 and depth 2, n =
  // 19 (tile 1) has a neighbour, while n = 35 (tile 2, the row's last) has none.
  return i % 4 != 3 || (tx + 1 < width && tz < depth);
}

}  // namespace low_detail
