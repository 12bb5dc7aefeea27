// Phys::BoxGrid: an index of boxes over the two axes across the sweep (y, z),
// for the sweeps' band walks. A sweep visits, for each box, the indices of a
// contiguous band of a list sorted along x; in a tall or deep pile that band
// holds every body in a slice of the world, most of them far away in y or z.
// The grid hands back only the indices of the band whose boxes overlap the
// asked one, in ascending order, so a caller that offered every overlapping
// index of the band in order gets exactly the same sequence.
//
// Cells are about one average box wide (fewer when the boxes spread far:
// each axis has at most kMaxCellsPerAxis), every box is listed in each cell
// it covers, each cell's list ascending. Boxes that are not finite or cover
// many cells go to one "wide" list checked on every query. Which boxes come
// back is decided by boxesOverlap alone: the cells only pick whom to test, and
// a box overlapping the asked one always shares a cell with it (the cell of a
// coordinate never decreases as the coordinate grows). The boxes stay the
// caller's; they must not change between build and the queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/math/aabb.h"

namespace Phys {

// Whether two boxes overlap, faces touching included.
inline bool boxesOverlap(const AABB& a, const AABB& b) {
  return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
         a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}

class BoxGrid {
 public:
  static constexpr int kMaxCellsPerAxis = 64;
  static constexpr int kMaxCellsPerBox = 16;
  // Bands of at most this many boxes are scanned whole from a copy of the
  // coordinates, one array per coordinate: the comparisons of a band that
  // short cost less than finding its boxes in the cells.
  static constexpr std::size_t kScanBand = 512;

  // Indexes boxes[0] .. boxes[count - 1]: copies their coordinates; the
  // cells are laid out at the first query whose band is too long to scan.
  void build(const AABB* boxes, std::size_t count);
  // Appends to out, ascending, every index j with from <= j < to whose box
  // overlaps `box` (boxesOverlap: faces touching included).
  void query(const AABB& box, std::size_t from, std::size_t to, std::vector<uint32_t>& out);

  std::size_t wideCount() {
    layCells();
    return m_wide.size();
  }
  int cellsY() {
    layCells();
    return m_y.cells;
  }
  int cellsZ() {
    layCells();
    return m_z.cells;
  }

 private:
  struct Axis {
    float origin = 0.0f;
    float inverseSize = 0.0f;  // 0: one cell
    int cells = 1;
    void fit(float lowest, float highest, float averageWidth, int maxCells);
    int cellOf(float v) const;
  };

  void scan(const AABB& box, std::size_t from, std::size_t to, std::vector<uint32_t>& out);
  void layCells();

  const AABB* m_boxes = nullptr;
  std::size_t m_count = 0;
  bool m_cellsLaid = false;
  Axis m_y;
  Axis m_z;
  std::vector<uint32_t> m_cellStart;  // per cell its first entry; one more at the end
  std::vector<uint32_t> m_entries;    // the cells' lists, one after another
  std::vector<uint32_t> m_wide;       // ascending
  std::vector<uint64_t> m_tested;     // during a query: a bit per box of the band
  std::vector<uint64_t> m_hits;
  // The boxes' coordinates, index by index: low x, high x, low y, ... high z.
  std::vector<float> m_coordinates[6];
};

}  // namespace Phys
