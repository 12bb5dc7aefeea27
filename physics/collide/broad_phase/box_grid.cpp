// Phys::BoxGrid (see box_grid.h).
#include "physics/collide/broad_phase/box_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Phys {

namespace {

// x is left out because the cells divide only y and z: a box endless along x can still be listed
// in cells.
bool finiteAcross(const AABB& b) {
  return std::isfinite(b.m_min.y) && std::isfinite(b.m_max.y) && std::isfinite(b.m_min.z) &&
         std::isfinite(b.m_max.z);
}

bool anyNaN(const AABB& b) {
  return std::isnan(b.m_min.x) || std::isnan(b.m_min.y) || std::isnan(b.m_min.z) || std::isnan(b.m_max.x) ||
         std::isnan(b.m_max.y) || std::isnan(b.m_max.z);
}

// The cells a box covers on both axes. A box given with its corners swapped
// still overlaps what lies between them, so each axis takes the lower and the
// higher of the two values.
struct CellSpan {
  // Both ends are inclusive, so a span covers at least one cell: y 2 to 4 with z 1 to 1 is an area
  // of 3.
  int y0, y1, z0, z1;
  int area() const { return (y1 - y0 + 1) * (z1 - z0 + 1); }
};

}  // namespace

// A cell is as wide as the average box, or wider if maxCells would not reach across the span. A
// span of 100 with average 10 and maxCells 64 gives size 10 and 11 cells, the last one for the
// highest coordinate; with maxCells 8 the size is 12.5 and the count stops at 8. A zero, NaN or
// infinite size keeps the single cell set first.
void BoxGrid::Axis::fit(float lowest, float highest, float averageWidth, int maxCells) {
  origin = lowest;
  inverseSize = 0.0f;
  cells = 1;
  const float span = highest - lowest;
  const float size = std::max(averageWidth, span / static_cast<float>(maxCells));
  if (!std::isfinite(span) || !(size > 0.0f) || !std::isfinite(size)) return;
  const float inverse = 1.0f / size;
  if (!std::isfinite(inverse)) return;
  inverseSize = inverse;
  const float across = span * inverse;
  // The limit is tested in float, before the cast, so a huge quotient never reaches the int
  // conversion.
  cells = across >= static_cast<float>(maxCells - 1) ? maxCells : static_cast<int>(across) + 1;
}

// Coordinates outside the axis go to the nearest end cell, which keeps the mapping monotonic. The
// negated test also catches NaN, such as an infinite coordinate times an inverseSize of 0, and
// sends it to cell 0. Both checks precede the cast, so only values within range are converted.
int BoxGrid::Axis::cellOf(float v) const {
  const float c = (v - origin) * inverseSize;
  if (!(c > 0.0f)) return 0;
  if (c >= static_cast<float>(cells - 1)) return cells - 1;
  return static_cast<int>(c);
}

void BoxGrid::build(const AABB* boxes, std::size_t count) {
  m_boxes = boxes;
  m_count = count;
  for (std::vector<float>& c : m_coordinates) c.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    const AABB& b = boxes[j];
    m_coordinates[0][j] = b.m_min.x;
    m_coordinates[1][j] = b.m_max.x;
    m_coordinates[2][j] = b.m_min.y;
    m_coordinates[3][j] = b.m_max.y;
    m_coordinates[4][j] = b.m_min.z;
    m_coordinates[5][j] = b.m_max.z;
  }
  // Cells from an earlier build describe other boxes, so the next query that needs them lays them
  // again.
  m_cellsLaid = false;
}

// Lays the cell lists as a counting sort: the first pass counts the entries of each cell, a
// running sum turns counts into starts, and the second pass writes the indices.
void BoxGrid::layCells() {
  if (m_cellsLaid) return;
  m_cellsLaid = true;
  const AABB* boxes = m_boxes;
  const std::size_t count = m_count;
  float lowY = 0.0f, highY = 0.0f, lowZ = 0.0f, highZ = 0.0f;
  double widthY = 0.0, widthZ = 0.0;
  std::size_t finite = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const AABB& b = boxes[j];
    if (!finiteAcross(b)) continue;
    const float y0 = std::min(b.m_min.y, b.m_max.y), y1 = std::max(b.m_min.y, b.m_max.y);
    const float z0 = std::min(b.m_min.z, b.m_max.z), z1 = std::max(b.m_min.z, b.m_max.z);
    if (finite == 0) {
      lowY = y0, highY = y1, lowZ = z0, highZ = z1;
    } else {
      lowY = std::min(lowY, y0), highY = std::max(highY, y1);
      lowZ = std::min(lowZ, z0), highZ = std::max(highZ, z1);
    }
    widthY += static_cast<double>(y1) - y0;
    widthZ += static_cast<double>(z1) - z0;
    ++finite;
  }
  // Without a finite box neither axis is fitted, and these defaults leave one empty cell while
  // every box goes to the wide list.
  m_y = Axis();
  m_z = Axis();
  // For 1000 boxes the limit is 45 cells an axis, 2025 in all; from 2048 boxes on, the clamp holds
  // it at 64.
  if (finite != 0) {
    // About two cells a box at most, whatever the spread.
    const int maxCells = std::clamp(static_cast<int>(std::sqrt(2.0 * static_cast<double>(count))) + 1, 1,
                                    kMaxCellsPerAxis);
    m_y.fit(lowY, highY, static_cast<float>(widthY / static_cast<double>(finite)), maxCells);
    m_z.fit(lowZ, highZ, static_cast<float>(widthZ / static_cast<double>(finite)), maxCells);
  }

  const std::size_t cells = static_cast<std::size_t>(m_y.cells) * static_cast<std::size_t>(m_z.cells);
  // Counts go one slot above their cell so that the running sum yields starts: counts 2, 0, 3 are
  // stored as 0, 2, 0, 3 and become 0, 2, 2, 5, so the third cell owns entries 2 to 4.
  m_cellStart.assign(cells + 1, 0);
  m_wide.clear();
  const auto spanOf = [this](const AABB& b) {
    return CellSpan{m_y.cellOf(std::min(b.m_min.y, b.m_max.y)), m_y.cellOf(std::max(b.m_min.y, b.m_max.y)),
                    m_z.cellOf(std::min(b.m_min.z, b.m_max.z)), m_z.cellOf(std::max(b.m_min.z, b.m_max.z))};
  };
  // Both passes ask this same question; if their answers differed, the second would write past the
  // room the first had counted.
  const auto listed = [&](const AABB& b, CellSpan& s) {
    if (!finiteAcross(b)) return false;
    s = spanOf(b);
    return s.area() <= kMaxCellsPerBox;
  };
  for (std::size_t j = 0; j < count; ++j) {
    CellSpan s{};
    if (!listed(boxes[j], s)) {
      m_wide.push_back(static_cast<uint32_t>(j));
      continue;
    }
    for (int z = s.z0; z <= s.z1; ++z)
      for (int y = s.y0; y <= s.y1; ++y) ++m_cellStart[static_cast<std::size_t>(z * m_y.cells + y) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
  m_entries.resize(m_cellStart[cells]);
  // These are write cursors, copied so that m_cellStart keeps the starts. Visiting boxes by rising
  // index leaves each cell's list ascending, which the binary search in query depends on.
  std::vector<uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
  for (std::size_t j = 0; j < count; ++j) {
    CellSpan s{};
    if (!listed(boxes[j], s)) continue;
    for (int z = s.z0; z <= s.z1; ++z)
      for (int y = s.y0; y <= s.y1; ++y) m_entries[fill[static_cast<std::size_t>(z * m_y.cells + y)]++] = static_cast<uint32_t>(j);
  }
}

// boxesOverlap(box, boxes[j]) for each j of the band, comparison for
// comparison, in blocks of 64 whose verdicts are worked out without branches.
void BoxGrid::scan(const AABB& box, std::size_t from, std::size_t to, std::vector<uint32_t>& out) {
  const float* minX = m_coordinates[0].data();
  const float* maxX = m_coordinates[1].data();
  const float* minY = m_coordinates[2].data();
  const float* maxY = m_coordinates[3].data();
  const float* minZ = m_coordinates[4].data();
  const float* maxZ = m_coordinates[5].data();
  const float x0 = box.m_min.x, x1 = box.m_max.x, y0 = box.m_min.y, y1 = box.m_max.y, z0 = box.m_min.z,
              z1 = box.m_max.z;
  uint8_t hit[64];
  for (std::size_t base = from; base < to; base += 64) {
    const std::size_t n = std::min<std::size_t>(64, to - base);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t j = base + k;
      hit[k] = static_cast<uint8_t>((x0 <= maxX[j]) & (minX[j] <= x1) & (y0 <= maxY[j]) & (minY[j] <= y1) &
                                    (z0 <= maxZ[j]) & (minZ[j] <= z1));
    }
    // Collecting the hits in a separate loop keeps the comparison loop free of branches and still
    // appends in index order.
    for (std::size_t k = 0; k < n; ++k)
      if (hit[k] != 0) out.push_back(static_cast<uint32_t>(base + k));
  }
}

// Picks between a plain scan and the cells; both give the same indices in the same order. The bit
// sets are members reused by each query, so one grid can serve only one query at a time.
void BoxGrid::query(const AABB& box, std::size_t from, std::size_t to, std::vector<uint32_t>& out) {
  to = std::min(to, m_count);
  // A NaN anywhere in the asked box overlaps nothing.
  if (from >= to || anyNaN(box)) return;
  if (to - from <= kScanBand) {
    scan(box, from, to, out);
    return;
  }
  layCells();
  const CellSpan s{m_y.cellOf(std::min(box.m_min.y, box.m_max.y)), m_y.cellOf(std::max(box.m_min.y, box.m_max.y)),
                   m_z.cellOf(std::min(box.m_min.z, box.m_max.z)), m_z.cellOf(std::max(box.m_min.z, box.m_max.z))};
  if (static_cast<std::size_t>(s.area()) >= to - from) {
    // A box over more cells than the band has boxes: the band itself is shorter.
    scan(box, from, to, out);
    return;
  }
  // Boxes met in several cells are tested once; the hits come out ascending
  // from a bit set over the band.
  const std::size_t words = (to - from + 63) / 64;
  m_tested.assign(words, 0);
  m_hits.assign(words, 0);
  const auto walk = [&](const uint32_t* begin, const uint32_t* end) {
    // A cell's list holds indices from the whole array, so the walk jumps to the first one in the
    // band and stops at its end.
    for (const uint32_t* k = std::lower_bound(begin, end, static_cast<uint32_t>(from)); k != end && *k < to; ++k) {
      const std::size_t bit = *k - from;
      const uint64_t mask = uint64_t{1} << (bit & 63);
      uint64_t& tested = m_tested[bit >> 6];
      if ((tested & mask) != 0) continue;
      tested |= mask;
      if (boxesOverlap(box, m_boxes[*k])) m_hits[bit >> 6] |= mask;
    }
  };
  for (int z = s.z0; z <= s.z1; ++z) {
    for (int y = s.y0; y <= s.y1; ++y) {
      const std::size_t cell = static_cast<std::size_t>(z * m_y.cells + y);
      walk(m_entries.data() + m_cellStart[cell], m_entries.data() + m_cellStart[cell + 1]);
    }
  }
  // Wide boxes are in no cell, so leaving out this walk would lose their overlaps.
  walk(m_wide.data(), m_wide.data() + m_wide.size());
  // Each turn takes the lowest set bit and then clears it. With from at 100, bit 3 of word 1 is
  // index 167.
  for (std::size_t w = 0; w < words; ++w)
    for (uint64_t bits = m_hits[w]; bits != 0; bits &= bits - 1)
      out.push_back(static_cast<uint32_t>(from + 64 * w + static_cast<std::size_t>(std::countr_zero(bits))));
}

}  // namespace Phys
