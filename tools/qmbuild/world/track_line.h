// TrackLine: a closed centre line of straights and arcs for qmbuild's
// tracks, addressed by arc length s (0 at the start, growing in the race
// direction) and lateral offset (positive to the left, left being the
// heading turned as the spline manager turns it: (-dz, dx)). The pieces must
// close the loop; the line does not check that.
//
// From it come the spline block's lines (points every 1000 of s), the
// painted terrain codes and the ramp heights, all in world units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/qmbuild/world/spline_block.h"

class TrackLine {
 public:
  TrackLine(double x, double z, double headingX, double headingZ);

  TrackLine& straight(double length);
  // Turning by `degrees`, positive to the left.
  TrackLine& arc(double radius, double degrees);

  double length() const { return length_; }
  // The world (x, z) at s (taken modulo the length) and offset.
  void at(double s, double offset, double& x, double& z) const;
  // The nearest place on the line to (x, z): its s in [0, length) and the offset.
  void project(double x, double z, double& s, double& offset) const;
  // The same, over only the pieces whose bounds come within `within` of (x,
  // z); false, s and offset untouched, when the line stays farther than that.
  bool projectNear(double x, double z, double within, double& s, double& offset) const;
  bool onArc(double s) const;
  // The pieces in order: where each starts along the line, its length, and whether it is straight.
  struct Span {
    double s0, length;
    bool straight;
  };
  std::vector<Span> spans() const;

  // Points every 1000 of s from s 0, closing with a last point on point 1,
  // at `offset`; y = -height(x, z), w = straightW or arcW by the piece.
  std::vector<std::array<float, 4>> splinePoints(double offset, const std::function<double(double, double)>& height,
                                                 float straightW, float arcW, float gridSize, int numTiles) const;

 private:
  struct Piece {
    double s0, length, curvature;   // curvature 1/radius, positive turning left; 0 on a straight
    double x, z, hx, hz;            // start and heading
    double minX, minZ, maxX, maxZ;  // bounds (an arc's whole circle)
  };
  void projectOnto(const Piece& p, double x, double z, double& best, double& s, double& offset) const;
  void bound(Piece& p) const;
  const Piece& pieceAt(double& s) const;
  void pieceAt(const Piece& p, double u, double offset, double& x, double& z, double& hx, double& hz) const;

  std::vector<Piece> pieces_;
  double x_, z_, hx_, hz_;  // where the next piece starts
  double length_ = 0.0;
};

// What is painted where along a track line.
struct TrackPaint {
  uint8_t surface = 2;  // within half the width
  uint8_t border = 61;  // beyond it, out to the border's width
  double halfWidth = 750.0;
  double borderWidth = 500.0;
  struct Stretch {
    double s0, s1;  // [s0, s1) along the line
    uint8_t code;
    bool acrossBorder;  // checkpoints span the border too
  };
  std::vector<Stretch> stretches;
};

// The code at (x, z), or -1 off the track and its border.
int trackCode(const TrackLine& line, const TrackPaint& paint, double x, double z);

// A ramp: over [s0, s1) the ground rises linearly from `from` to `to` above
// itself across the track, eased back to the ground across the border.
struct RampShape {
  double s0, s1, from, to;
};
double rampHeight(const TrackLine& line, const TrackPaint& paint, const std::vector<RampShape>& ramps, double x,
                  double z);

// The nine lines of a track on `line`: line 0 the way-point line with the
// lap way point and start-lapped flag; lines 1-8 beside it as
// qmbuild::trackLineOffset says (the levels' lines on it, 2, 4 and 6 150 to
// its right); loop connect 1, no tweaks. Weights: `straightW` on straights, `arcW` on arcs.
bool trackSplineBlock(const TrackLine& line, const std::function<double(double, double)>& height, int lapWayPoint,
                      bool startLapped, float straightW, float arcW, float gridSize, int numTiles,
                      std::vector<uint8_t>& out, std::string* error);
