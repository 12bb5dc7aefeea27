// How alike two tracks look from above: each track's ribbon (its centre line
// and the width about it) rasterised into a kLikenessGrid-square grid fitted
// to the ribbon's bounding square (centred in it, so that a long narrow
// track fills one way and not the other), and two ribbons compared by their
// intersection over union, the largest over the eight quarter turns and
// mirrors of one of them: 1 for the same shape turned, mirrored or scaled, 0
// for ribbons that never meet.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr int kLikenessGrid = 64;

// A point of a track's centre line with its half width there (any one unit throughout).
struct RibbonPoint {
  double x, z, halfWidth;
};

// kLikenessGrid x kLikenessGrid cells, row by row: 1 where the cell's centre lies on the ribbon.
using RibbonGrid = std::vector<uint8_t>;

// The ribbon through `points` (a closed line, sampled finely enough that
// neighbours lie closer than their half widths), fitted to its bounding
// square. Empty for no points.
RibbonGrid ribbonGrid(const std::vector<RibbonPoint>& points);
// The plan's line sampled every metre, with the track's width along it.
std::vector<RibbonPoint> planRibbon(const TrackPlan& plan);
// The largest intersection over union of `a` and the eight turns and mirrors of `b`; 0 where either is empty.
double ribbonLikeness(const RibbonGrid& a, const RibbonGrid& b);

}  // namespace tracks
