// The edge strips of a subtile: its four edges at level 0 (every sample) and
// at level 1 (the samples its low-detail block uses), laid out as the
// stitching programs take them, and the two seams' constant packets.
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"
#include "game/render/subtile_view.h"
#include "game/render/world_view.h"
#include "game/world/low_detail.h"
#include "game/world/subtile_model.h"
#include "game/world/world_model.h"

using namespace terrain_vif;

namespace {

// The last sample index along a subtile side, which has 56 samples.
constexpr int kLast = 55;

// Samples the height at (px, pz) but labels the vertex (x, z), so a neighbour's sample can be
// given a position in another subtile's frame. The raw height is split around z: 0x1234 is stored
// as x, 0x34, z, 0x12. Without height data the height is 0.
_TerrainVertData vertexAt(const CSubtileModel* model, int px, int pz, int x, int z) {
  const uint16_t h = model != nullptr && model->heightData != nullptr ? subtileRawHeight(model->heightData, px, pz) : 0;
  return {uint8_t(x), uint8_t(h & 0xFF), uint8_t(z), uint8_t(h >> 8)};
}

// Vertices of four bytes fill a 16-byte quadword in fours, so 57 becomes 60 while 56 stays 56.
uint32_t roundUp4(int32_t n) { return uint32_t((n + 3) & ~3); }

// Tags of a strip: the count quadword to `countAt`, the vertices after it.
void setTags(_TerrainVertStrip& s, uint32_t firstCode, uint32_t countAt, uint32_t secondCode) {
  // The second tag takes its size from numVerts, so numVerts has to be set before the tags are
  // built.
  const uint32_t a[4] = {firstCode, kNop, kNop, unpackV4_32(1, countAt)};
  const uint32_t b[4] = {secondCode, kNop, kNop, unpackV4_8u(roundUp4(s.numVerts), countAt + 1)};
  std::memcpy(s.viftag, a, 16);
  std::memcpy(s.viftag2, b, 16);
  s.pad1 = s.pad2 = s.pad3 = 0;
}

// Gives null for the id -1 as well as for ids past the list, so callers can pass an edge id
// without testing it.
CSubtileViewPS2* viewAt(CWorldView* worldView, int32_t id) {
  if (worldView == nullptr || id < 0 || size_t(id) >= worldView->stvList.size()) return nullptr;
  return worldView->stvList[size_t(id)];
}

// A list filled from the low-detail walk: never more than the strip holds.
struct EdgeList {
  _TerrainVertData v[kEdgeStripVerts];
  int32_t n = 0;
  // Compares only the coordinate that runs along the edge. A vertex already present counts as
  // success; false means that the list was full and the vertex was dropped.
  bool add(const _TerrainVertData& d, bool byX) {
    for (int32_t i = 0; i < n; ++i)
      if ((byX ? v[i].x : v[i].z) == (byX ? d.x : d.z)) return true;
    if (n == kEdgeStripVerts) return false;
    v[n++] = d;
    return true;
  }
};

uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

int CSubtileViewPS2::compareX(const void* a, const void* b) {
  const int x = static_cast<const _TerrainVertData*>(a)->x, y = static_cast<const _TerrainVertData*>(b)->x;
  return x < y ? -1 : x > y ? 1 : 0;
}

int CSubtileViewPS2::compareZ(const void* a, const void* b) {
  const int x = static_cast<const _TerrainVertData*>(a)->z, y = static_cast<const _TerrainVertData*>(b)->z;
  return x < y ? -1 : x > y ? 1 : 0;
}

// A tile holds 4 by 4 subtiles, numbered along x first, 16 ids to a tile. In a world 4 tiles wide
// and at least 2 deep, subtile 29 is number 13 of tile 1, so its lower neighbour is number 1 of
// tile 5, id 81; subtile 23 has id 36 on its right.
void CSubtileViewPS2::setupEdgeStrips(CWorldView* worldView) {
  const int n = subtileModel != nullptr ? subtileModel->id : 0;
  const int i = n % 16, tile = n / 16;
  const int W = CWorldModel::worldWidthInTiles, D = CWorldModel::worldDepthInTiles;
  const int tx = W > 0 ? tile % W : 0, tz = W > 0 ? tile / W : 0;
  if (i + 4 < 16) {
    bottomEdgeId = n + 4;
  } else if (tx < W && tz + 1 < D) {
    bottomEdgeId = 16 * ((tz + 1) * W + tx) + (i - 12);
  } else {
    bottomEdgeId = -1;
  }
  if (i % 4 != 3) {
    rightEdgeId = n + 1;
  } else if (tx + 1 < W && tz < D) {
    rightEdgeId = 16 * (tz * W + tx + 1) + (i - 3);
  } else {
    rightEdgeId = -1;
  }
  // A neighbour the world does not hold is no neighbour.
  if (viewAt(worldView, bottomEdgeId) == nullptr) bottomEdgeId = -1;
  // Both ids must be settled before the strips are built, since those fetch the right neighbour
  // through rightEdgeId.
  if (viewAt(worldView, rightEdgeId) == nullptr) rightEdgeId = -1;
  setupEdgeStripsLOD0(worldView);
  setupEdgeStripsLOD1(worldView);
}

// The top and left strips are labelled 56 across the edge. Seen from the subtile above or to the
// left, that is one step past its own last sample at 55, so the two strips of a seam lie side by
// side.
void CSubtileViewPS2::setupEdgeStripsLOD0(CWorldView* worldView) {
  const CSubtileViewPS2* right = viewAt(worldView, rightEdgeId);
  const CSubtileModel* rightModel = right != nullptr ? right->subtileModel : nullptr;
  for (int x = 0; x <= kLast; ++x) {
    bottomEdgeStripLOD0.data[x] = vertexAt(subtileModel, x, kLast, x, kLast);
    topEdgeStripLOD0.data[x] = vertexAt(subtileModel, x, 0, x, 56);
  }
  int32_t across = kLast + 1;
  // The right neighbour's first column closes the gap at the corner, which makes the strips along
  // x 57 vertices long; at the world's right border they stay at 56.
  if (rightModel != nullptr) {
    bottomEdgeStripLOD0.data[56] = vertexAt(rightModel, 0, kLast, 56, kLast);
    topEdgeStripLOD0.data[56] = vertexAt(rightModel, 0, 0, 56, 56);
    across = 57;
  }
  for (int z = 0; z <= kLast; ++z) {
    rightEdgeStripLOD0.data[z] = vertexAt(subtileModel, kLast, z, kLast, z);
    leftEdgeStripLOD0.data[z] = vertexAt(subtileModel, 0, z, 56, z);
  }
  bottomEdgeStripLOD0.numVerts = topEdgeStripLOD0.numVerts = across;
  rightEdgeStripLOD0.numVerts = leftEdgeStripLOD0.numVerts = kLast + 1;
  // Bottom and right strips load from 39, top and left strips from 440, so the two sides of a seam
  // do not overwrite each other.
  setTags(bottomEdgeStripLOD0, kFlusha, 39, kFlusha);
  setTags(topEdgeStripLOD0, kFlusha, 440, kFlusha);
  setTags(rightEdgeStripLOD0, kFlusha, 39, kFlushe);
  setTags(leftEdgeStripLOD0, kFlusha, 440, kFlusha);
}

// Collects the border vertices of the low-detail block, adds the right neighbour's corners, sorts
// each list, closes short ends and only then moves the top and left lists to 56.
void CSubtileViewPS2::setupEdgeStripsLOD1(CWorldView* worldView) {
  const int id = subtileModel != nullptr ? subtileModel->id : 0;
  EdgeList top, bottom, left, right;
  const auto* block = static_cast<const uint8_t*>(lod1);
  const uint64_t size = block != nullptr ? lod1Bytes : 0;
  bool full = false;
  // The walk stays inside the block; a vertex off the subtile's grid is skipped.
  if (size >= 192) {
    const uint32_t batches = get32(block + low_detail::kBatchCountAt);
    uint64_t pos = low_detail::kWalkStart;
    for (uint32_t b = 0; b < batches; ++b) {
      pos = low_detail::nextBatch(pos);
      if (pos + 32 > size) break;
      const uint32_t g = get32(block + pos + 16);
      // Dividing the space left, instead of multiplying g, keeps a huge count from wrapping around
      // and passing the test.
      if (g > (size - pos - 32) / 16) break;
      // The vertices follow the batch's 32-byte head and its g records of 16 bytes: with g = 3
      // they start at pos + 80.
      uint64_t v = pos + 32 + 16ull * g;
      for (uint32_t t = 0; t < g; ++t) {
        const uint32_t count = get32(block + pos + 32 + 16 * t) & 0x7FFF;
        if (count == 0) {
          x_printf("id= %d  numVerts= %d\n", id, 0);
          break;
        }
        if (count > 100) x_printf("id=%d Error Too Many Verts # of verts(%d)\n", id, static_cast<int>(count));
        for (uint32_t k = 0; k < count && v + 4 <= size; ++k, v += 4) {
          const _TerrainVertData d{block[v], block[v + 1], block[v + 2], block[v + 3]};
          // The loop header still steps v on, so a skipped vertex does not shift those after it.
          if (d.x > kLast || d.z > kLast) continue;
          // The four tests are independent because a corner belongs to two edges: (0, 0) goes into
          // both top and left.
          if (d.z == 0) full |= !top.add(d, true);
          if (d.z == kLast) full |= !bottom.add(d, true);
          if (d.x == 0) full |= !left.add(d, false);
          if (d.x == kLast) full |= !right.add(d, false);
        }
      }
      pos = v;
    }
  }
  const CSubtileViewPS2* rightView = viewAt(worldView, rightEdgeId);
  if (rightView != nullptr && rightView->subtileModel != nullptr) {
    // The corner goes in with z = 0 like the rest of the top list; all of them are moved to 56
    // together further down.
    full |= !top.add(vertexAt(rightView->subtileModel, 0, 0, 56, 0), true);
    full |= !bottom.add(vertexAt(rightView->subtileModel, 0, kLast, 56, kLast), true);
  }
  // The walk meets vertices in no edge order. The end checks below rely on the sort, as they look
  // only at the last entry.
  std::qsort(top.v, size_t(top.n), sizeof(_TerrainVertData), compareX);
  std::qsort(bottom.v, size_t(bottom.n), sizeof(_TerrainVertData), compareX);
  std::qsort(left.v, size_t(left.n), sizeof(_TerrainVertData), compareZ);
  std::qsort(right.v, size_t(right.n), sizeof(_TerrainVertData), compareZ);
  // Counts out of range are reported and kept; a list that was full took no more.
  for (const EdgeList* l : {&top, &bottom})
    if (l->n < 2 || l->n > 57 || full) x_printf("ERROR -- bad # of verts %d\n", static_cast<int>(l->n));
  for (const EdgeList* l : {&left, &right})
    if (l->n < 2 || l->n > 56) x_printf("ERROR -- bad # of verts %d\n", static_cast<int>(l->n));
  // An edge that stops short of its corner is drawn to it (an empty one is left empty).
  const uint8_t endX = rightView != nullptr ? 56 : kLast;
  // Only the position of the last vertex is moved and its height stays: a top edge ending at x =
  // 52 with a right neighbour is stretched to 56.
  if (top.n > 0 && top.v[top.n - 1].x < endX) {
    x_printf("ERROR -- bad x position on top %d\n", static_cast<int>(top.v[top.n - 1].x));
    top.v[top.n - 1].x = endX;
  }
  if (bottom.n > 0 && bottom.v[bottom.n - 1].x < endX) {
    x_printf("ERROR -- bad x position on bottom %d\n", static_cast<int>(bottom.v[bottom.n - 1].x));
    bottom.v[bottom.n - 1].x = endX;
  }
  if (left.n > 0 && left.v[left.n - 1].z < kLast) {
    x_printf("ERROR -- bad z position on left %d\n", static_cast<int>(left.v[left.n - 1].z));
    left.v[left.n - 1].z = kLast;
  }
  if (right.n > 0 && right.v[right.n - 1].z < kLast) {
    x_printf("ERROR -- bad z position on right %d\n", static_cast<int>(right.v[right.n - 1].z));
    right.v[right.n - 1].z = kLast;
  }
  for (int32_t k = 0; k < top.n; ++k) top.v[k].z = uint8_t(top.v[k].z + 56);
  for (int32_t k = 0; k < left.n; ++k) left.v[k].x = uint8_t(left.v[k].x + 56);
  auto store = [](_TerrainVertStrip& s, const EdgeList& l) {
    // Clearing first leaves zeros after the last vertex, where the rounded-up unpack count can
    // reach.
    std::memset(s.data, 0, sizeof s.data);
    std::memcpy(s.data, l.v, sizeof(_TerrainVertData) * size_t(l.n));
    s.numVerts = l.n;
  };
  store(bottomEdgeStripLOD1, bottom);
  store(topEdgeStripLOD1, top);
  store(rightEdgeStripLOD1, right);
  store(leftEdgeStripLOD1, left);
  setTags(bottomEdgeStripLOD1, kFlusha, 39, kFlushe);
  setTags(topEdgeStripLOD1, kFlushe, 440, kFlushe);
  setTags(rightEdgeStripLOD1, kFlusha, 39, kFlushe);
  setTags(leftEdgeStripLOD1, kFlushe, 440, kFlushe);
}

// Fills one tag and four quadwords for 32 to 35. It copies from subtileSetup and looks at
// rightEdgeId, so both must be ready before it is called.
void CSubtileViewPS2::setupEdgeSetup(CWorldView* worldView) {
  auto build = [&](uint32_t* out, uint32_t last, uint32_t edge) {
    out[0] = kFlushe;
    out[1] = kNop;
    out[2] = kNop;
    out[3] = unpackV4_32(4, 32);
    std::memcpy(out + 4, subtileSetup + 4, 32);  // quadwords 32 and 33 as the subtile's own
    const uint32_t q3[4] = {0, 0, 0, last};
    std::memcpy(out + 12, q3, 16);
    float f[4] = {64.0f, 0.0f, 8.0f, -4.0f};
    std::memcpy(out + 16, f, 16);
    // Replaces the second float of the quadword just copied with an integer: 0 for the right seam,
    // 1 for the bottom one.
    out[17] = edge;
  };
  build(rightEdgeSetup, kLast, 0);
  // The last vertex index has to match the strips: 56 when the right neighbour adds a corner,
  // otherwise 55.
  build(bottomEdgeSetup, viewAt(worldView, rightEdgeId) != nullptr ? 56 : kLast, 1);
}
