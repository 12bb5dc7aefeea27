#include "tools/qmbuild/tracks/supercross_floor.h"

#include <algorithm>
#include <cmath>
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
  double hairpinMin, hairpinMax;  // a 180's radius
};

// The least straight between two corners of the same hand that are not one
// hairpin: nearer, a rider takes them as one 180.
constexpr double kTurnApart = 40;
// A hairpin's cell is this much wider than its two corners' arcs: a straight of
// a centimetre between them, so that rounding never leaves the arcs overlapping.
constexpr double kHairpinSlack = 0.01;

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
  // Each 180 turns as one hairpin: the column or row it crosses narrows to
  // twice the hairpin's radius, so that its two corners, each of that radius,
  // meet in one half circle and its legs run a hairpin's width apart. The
  // columns' lost width goes to the others: the bottom row keeps the big
  // jump's straight.
  std::vector<double> columnHairpin(size_t(b.columns), 0.0), rowHairpin(size_t(b.rows), 0.0);
  std::vector<double> radius(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = corners[k], j = corners[(k + 1) % n];
    if (turnAt(loop, i) != turnAt(loop, j) || (j + loop.size() - i) % loop.size() != 1) continue;
    // A corner in two 180s would turn the track round a cell-sized nub: refused.
    if (radius[k] > 0.0 || radius[(k + 1) % n] > 0.0) return {};
    const Vertex &a = loop[i], &c = loop[j];
    double& r = a.second == c.second ? columnHairpin[size_t(std::min(a.first, c.first))]
                                     : rowHairpin[size_t(std::min(a.second, c.second))];
    if (r == 0.0) r = random.range(sizes.hairpinMin, sizes.hairpinMax);
    radius[k] = radius[(k + 1) % n] = r;
  }
  int narrow = 0;
  double narrowWidth = 0.0;
  for (const double r : columnHairpin) narrow += r > 0.0 ? 1 : 0, narrowWidth += r > 0.0 ? 2 * r + kHairpinSlack : 0.0;
  if (narrow == b.columns) return {};
  for (int c = 0; c < b.columns; ++c) {
    const double r = columnHairpin[size_t(c)];
    xs[size_t(c) + 1] =
        xs[size_t(c)] + (r > 0.0 ? 2 * r + kHairpinSlack : (wide - narrowWidth) / double(b.columns - narrow));
  }
  for (int r = 0; r < b.rows; ++r)
    if (rowHairpin[size_t(r)] > 0.0) {
      const double cut = zs[size_t(r) + 1] - zs[size_t(r)] - 2 * rowHairpin[size_t(r)] - kHairpinSlack;
      for (size_t k = size_t(r) + 1; k < zs.size(); ++k) zs[k] -= cut;
    }
  std::vector<LayoutCorner> out;
  for (size_t k = 0; k < n; ++k) {
    const size_t at = (start + k) % n;
    const Vertex& v = loop[corners[at]];
    const double drawn = random.range(sizes.radiusMin, sizes.radiusMax);
    out.push_back({xs[size_t(v.first)], zs[size_t(v.second)], radius[at] > 0.0 ? radius[at] : drawn, 0.0});
  }
  // Any other corner keeps to half its shorter side (a narrowed cell's side
  // is short); and two corners of the same hand that are not one hairpin keep
  // a straight of kTurnApart between them, so that every 180 is a hairpin.
  for (size_t k = 0; k < n; ++k) {
    const LayoutCorner &before = out[(k + n - 1) % n], &after = out[(k + 1) % n];
    const double side = std::min(std::hypot(out[k].x - before.x, out[k].z - before.z),
                                 std::hypot(out[k].x - after.x, out[k].z - after.z));
    if (radius[(start + k) % n] == 0.0) out[k].radius = std::min(out[k].radius, side / 2 - 0.05);
  }
  for (size_t k = 0; k < n; ++k) {
    const size_t at = (start + k) % n, next = (at + 1) % n;
    const bool hairpin =
        radius[at] > 0.0 && radius[next] > 0.0 && (corners[next] + loop.size() - corners[at]) % loop.size() == 1;
    if (turnAt(loop, corners[at]) != turnAt(loop, corners[next]) || hairpin) continue;
    const LayoutCorner &a = out[k], &c = out[(k + 1) % n];
    if (std::hypot(c.x - a.x, c.z - a.z) - a.radius - c.radius < kTurnApart) return {};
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
  // A hairpin's radius keeps its legs a hairpin's clearance apart (layout.h): 22-24 m.
  return carvedBlock({4, 5, 3, 5, 200, 212, 41, 53, 212, 2, 4, 3, 9, 12, 11.1, 12}, random);
}

}  // namespace tracks
