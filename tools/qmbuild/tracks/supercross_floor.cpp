#include "tools/qmbuild/tracks/supercross_floor.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace tracks {

namespace {

// The block: cells[row][column], row 0 the bottom.
struct Block {
  int columns, rows;
  std::vector<std::vector<bool>> cells;
  bool at(int c, int r) const { return c >= 0 && r >= 0 && c < columns && r < rows && cells[size_t(r)][size_t(c)]; }
};

// What a block draws from: its columns and rows, the bottom row's width and
// a row's height (metres), the block's most height, how many cuts, the
// fewest cells of the start straight's side and the corners' radii (a 180
// of each hand is always wanted).
struct BlockSizes {
  int columnsMin, columnsMax, rowsMin, rowsMax;
  double wideMin, wideMax, rowMin, rowMax, highMost;
  int cutsMin, cutsMax, startCells;
  double radiusMin, radiusMax;
};

using Vertex = std::pair<int, int>;  // (column, row) of a grid line crossing

// The outline anticlockwise (the block on its left) from the bottom left
// corner, as the grid vertices it passes; empty where the block is not one
// piece without holes, or where its outline touches itself at a vertex.
std::vector<Vertex> outline(const Block& b) {
  std::map<Vertex, Vertex> next;
  size_t edges = 0;
  const auto edge = [&](Vertex from, Vertex to) {
    ++edges;
    return next.emplace(from, to).second;
  };
  for (int r = 0; r < b.rows; ++r) {
    for (int c = 0; c < b.columns; ++c) {
      if (!b.at(c, r)) continue;
      if (!b.at(c, r - 1) && !edge({c, r}, {c + 1, r})) return {};
      if (!b.at(c + 1, r) && !edge({c + 1, r}, {c + 1, r + 1})) return {};
      if (!b.at(c, r + 1) && !edge({c + 1, r + 1}, {c, r + 1})) return {};
      if (!b.at(c - 1, r) && !edge({c, r + 1}, {c, r})) return {};
    }
  }
  std::vector<Vertex> loop;
  Vertex v{0, 0};
  do {
    loop.push_back(v);
    const auto it = next.find(v);
    if (it == next.end() || loop.size() > edges) return {};
    v = it->second;
  } while (v != Vertex{0, 0});
  return loop.size() == edges ? loop : std::vector<Vertex>{};
}

// The signed turn at vertex i of a loop: +1 left, -1 right, 0 straight on.
int turnAt(const std::vector<Vertex>& loop, size_t i) {
  const size_t n = loop.size();
  const Vertex &a = loop[(i + n - 1) % n], &b = loop[i], &c = loop[(i + 1) % n];
  const int cross = (b.first - a.first) * (c.second - b.second) - (b.second - a.second) * (c.first - b.first);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// A block of the sizes, carved and traced (the file's header).
std::vector<LayoutCorner> carvedBlock(const BlockSizes& sizes, LayoutRandom& random) {
  Block b;
  b.columns = random.between(sizes.columnsMin, sizes.columnsMax);
  b.rows = random.between(sizes.rowsMin, sizes.rowsMax);
  b.cells.assign(size_t(b.rows), std::vector<bool>(size_t(b.columns), true));
  const double wide = random.range(sizes.wideMin, sizes.wideMax);
  std::vector<double> xs = {0.0}, zs = {0.0};
  for (int c = 0; c < b.columns; ++c) xs.push_back(wide * double(c + 1) / double(b.columns));
  const double rowMost = std::min(sizes.rowMax, sizes.highMost / double(b.rows));
  for (int r = 0; r < b.rows; ++r)
    zs.push_back(zs.back() + random.range(sizes.rowMin, std::max(sizes.rowMin, rowMost)));
  // Carve: notches down from the top, steps in from a side; each kept only where the block stays one
  // piece with a simple outline.
  const int cuts = random.between(sizes.cutsMin, sizes.cutsMax);
  for (int cut = 0, tries = 0; cut < cuts && tries < 20; ++tries) {
    Block trial = b;
    if ((b.rows > 2 || b.columns >= 3) && random.unit() < 0.55) {
      const int c = random.between(0, b.columns - 1), depth = random.between(1, b.rows - 1);
      for (int r = b.rows - depth; r < b.rows; ++r) trial.cells[size_t(r)][size_t(c)] = false;
    } else {
      const int r = random.between(1, b.rows - 1),
                width = random.between(1, std::max(1, b.columns - (b.rows > 2 ? 2 : 1)));
      const bool left = random.unit() < 0.5;
      for (int k = 0; k < width; ++k) trial.cells[size_t(r)][size_t(left ? k : b.columns - 1 - k)] = false;
    }
    // Every row keeps a cell: the block keeps its height.
    const bool rowEmptied = std::any_of(trial.cells.begin(), trial.cells.end(), [](const std::vector<bool>& row) {
      return std::none_of(row.begin(), row.end(), [](bool cell) { return cell; });
    });
    if (rowEmptied || outline(trial).empty()) continue;
    b = trial;
    ++cut;
  }
  if (cuts > 0 && b.cells == std::vector<std::vector<bool>>(size_t(b.rows), std::vector<bool>(size_t(b.columns), true)))
    return {};
  const std::vector<Vertex> loop = outline(b);
  if (loop.empty()) return {};
  // The corners, and the 180s: two corners of the same hand one cell apart.
  std::vector<size_t> corners;
  for (size_t i = 0; i < loop.size(); ++i)
    if (turnAt(loop, i) != 0) corners.push_back(i);
  const size_t n = corners.size();
  bool leftHairpin = false, rightHairpin = false;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = corners[k], j = corners[(k + 1) % n];
    if (turnAt(loop, i) != turnAt(loop, j) || (j + loop.size() - i) % loop.size() != 1) continue;
    (turnAt(loop, i) > 0 ? leftHairpin : rightHairpin) = true;
  }
  if (!leftHairpin || !rightHairpin) return {};
  // The start straight: the longest side but the bottom one (from corner 0 at the loop's start).
  size_t start = n;
  int longest = 0;
  for (size_t k = 1; k < n; ++k) {
    const Vertex &a = loop[corners[k]], &c = loop[corners[(k + 1) % n]];
    const int cells = std::abs(c.first - a.first) + std::abs(c.second - a.second);
    if (cells > longest || (cells == longest && random.unit() < 0.5)) longest = cells, start = k;
  }
  if (start == n || longest < sizes.startCells) return {};
  std::vector<LayoutCorner> out;
  for (size_t k = 0; k < n; ++k) {
    const Vertex& v = loop[corners[(start + k) % n]];
    out.push_back({xs[size_t(v.first)], zs[size_t(v.second)], random.range(sizes.radiusMin, sizes.radiusMax), 0.0});
  }
  // A mirror turns the loop about (every turn's hand with it); then a quarter turn or more.
  const bool mirror = random.unit() < 0.5;
  const int quarter = random.below(4);
  for (LayoutCorner& k : out) {
    double x = k.x, z = mirror ? -k.z : k.z;
    for (int q = 0; q < quarter; ++q) {
      const double t = x;
      x = -z;
      z = t;
    }
    k.x = x;
    k.z = z;
  }
  return out;
}

}  // namespace

}  // namespace tracks

namespace tracks {

std::vector<LayoutCorner> supercrossFloor(const TrackKind&, LayoutRandom& random) {
  // The bottom row's width holds the big jump's straight (its run-up, the
  // nitro stretch, the jump with its pit and margins: some 165 m) between
  // its corners; the block's height keeps within the floor; 41 m between
  // legs keeps two parts of the track their clearance apart.
  return carvedBlock({4, 5, 3, 5, 200, 212, 41, 53, 212, 2, 4, 3, 9, 12}, random);
}

}  // namespace tracks
