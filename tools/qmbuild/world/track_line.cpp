/*
 * Builds a closed line piece by piece, each piece storing its own start, heading and curvature, so
 * any later query works from that one piece alone. Positions come from finding the piece that
 * holds s and evaluating it; the reverse, from a world point to s and offset, tries each candidate
 * piece and keeps the nearest. The painted codes and ramp heights rest on that reverse lookup, and
 * the spline lines on the forward one. All pieces must be added before any query, because wrapping
 * s depends on the total length.
 */
#include "tools/qmbuild/world/track_line.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// The heading is brought to unit length, as later code uses it directly as a direction and its
// turned form as the left vector; it must not be (0, 0), which would divide by zero.
TrackLine::TrackLine(double x, double z, double headingX, double headingZ) : x_(x), z_(z) {
  const double n = std::hypot(headingX, headingZ);
  hx_ = headingX / n;
  hz_ = headingZ / n;
}

TrackLine& TrackLine::straight(double length) {
  // The piece copies the current end of the line before pieceAt below moves that end to the
  // piece's far side, and its s0 is the length so far, so length_ may grow only afterwards.
  pieces_.push_back(Piece{length_, length, 0.0, x_, z_, hx_, hz_, 0, 0, 0, 0});
  bound(pieces_.back());
  double hx, hz;
  pieceAt(pieces_.back(), length, 0.0, x_, z_, hx, hz);
  length_ += length;
  return *this;
}

TrackLine& TrackLine::arc(double radius, double degrees) {
  // The angle's size gives the length and its sign only the curvature: radius 1000 and -90 degrees
  // make a piece 1570.8 long with curvature -0.001. The radius must be above zero.
  const double length = radius * std::fabs(degrees) * kPi / 180.0;
  pieces_.push_back(Piece{length_, length, (degrees > 0 ? 1.0 : -1.0) / radius, x_, z_, hx_, hz_, 0, 0, 0, 0});
  bound(pieces_.back());
  pieceAt(pieces_.back(), length, 0.0, x_, z_, hx_, hz_);
  length_ += length;
  return *this;
}

// Along a piece: the heading turns by curvature x u towards the left, and an
// arc's point lies at the centre minus the turned left vector over the curvature.
void TrackLine::pieceAt(const Piece& p, double u, double offset, double& x, double& z, double& hx, double& hz) const {
  // The left vector of heading (hx, hz) is (-hz, hx). From (0, 0) heading (1, 0) with curvature
  // 0.001, the centre is (0, 1000); after a quarter turn the heading is (0, 1), left is (-1, 0)
  // and the point is (1000, 1000).
  const double lx0 = -p.hz, lz0 = p.hx;
  const double phi = p.curvature * u;
  hx = p.hx * std::cos(phi) + lx0 * std::sin(phi);
  hz = p.hz * std::cos(phi) + lz0 * std::sin(phi);
  const double lx = -hz, lz = hx;
  if (p.curvature == 0.0) {
    x = p.x + p.hx * u;
    z = p.z + p.hz * u;
  } else {
    const double cx = p.x + lx0 / p.curvature, cz = p.z + lz0 / p.curvature;
    x = cx - lx / p.curvature;
    z = cz - lz / p.curvature;
  }
  x += lx * offset;
  z += lz * offset;
}

// Wraps s in the caller's variable too, since callers go on to subtract the piece's s0 from it.
// With length 10000, s = -500 becomes 9500. The line needs at least one piece of nonzero length.
const TrackLine::Piece& TrackLine::pieceAt(double& s) const {
  s = std::fmod(s, length_);
  if (s < 0) s += length_;
  for (const Piece& p : pieces_)
    if (s < p.s0 + p.length) return p;
  // Reached when adding the length to a tiny negative s rounds to the length itself; the end of
  // the last piece is then the right place.
  return pieces_.back();
}

void TrackLine::at(double s, double offset, double& x, double& z) const {
  const Piece& p = pieceAt(s);
  double hx, hz;
  pieceAt(p, s - p.s0, offset, x, z, hx, hz);
}

bool TrackLine::onArc(double s) const { return pieceAt(s).curvature != 0.0; }

std::vector<TrackLine::Span> TrackLine::spans() const {
  std::vector<Span> out;
  for (const Piece& p : pieces_) out.push_back({p.s0, p.length, p.curvature == 0.0});
  return out;
}

void TrackLine::bound(Piece& p) const {
  if (p.curvature == 0.0) {
    const double ex = p.x + p.hx * p.length, ez = p.z + p.hz * p.length;
    p.minX = std::min(p.x, ex);
    p.maxX = std::max(p.x, ex);
    p.minZ = std::min(p.z, ez);
    p.maxZ = std::max(p.z, ez);
    return;
  }
  // The whole circle can be larger than the arc needs, which costs projectNear some extra tests
  // but never makes it skip an arc that is in reach.
  const double r = 1.0 / std::fabs(p.curvature);
  const double cx = p.x - p.hz / p.curvature, cz = p.z + p.hx / p.curvature;
  p.minX = cx - r;
  p.maxX = cx + r;
  p.minZ = cz - r;
  p.maxZ = cz + r;
}

// Replaces best, s and offset only when this piece is strictly nearer, so callers can run it over
// many pieces in turn, and a tie at a joint stays with the earlier piece.
void TrackLine::projectOnto(const Piece& p, double x, double z, double& best, double& s, double& offset) const {
  double u;
  if (p.curvature == 0.0) {
    u = (x - p.x) * p.hx + (z - p.z) * p.hz;
  } else {
    const double lx0 = -p.hz, lz0 = p.hx;
    const double cx = p.x + lx0 / p.curvature, cz = p.z + lz0 / p.curvature;
    double dx = x - cx, dz = z - cz;
    const double r = std::hypot(dx, dz);
    // At the exact centre every direction is equally near and there is no unit vector to form, so
    // the piece is passed over.
    if (r == 0.0) return;
    const double sign = p.curvature > 0 ? -1.0 : 1.0;  // the turned left vector, seen from the centre
    dx = sign * dx / r;
    dz = sign * dz / r;
    // left(phi) = left0 cos(phi) - heading0 sin(phi)
    const double phi = std::atan2(-(dx * p.hx + dz * p.hz), dx * lx0 + dz * lz0);
    u = phi / p.curvature;
    // atan2 gives an angle within half a turn either way, so a place more than half a turn along
    // comes out negative and needs a full turn added in the arc's own direction: at curvature
    // 0.001, an angle of -90 degrees gives u = -1571, corrected to 4712.
    if (u < 0.0) u = (phi + (p.curvature > 0 ? 2.0 : -2.0) * kPi) / p.curvature;
  }
  u = std::clamp(u, 0.0, p.length);
  double px, pz, hx, hz;
  pieceAt(p, u, 0.0, px, pz, hx, hz);
  const double d = std::hypot(x - px, z - pz);
  if (d < best) {
    best = d;
    // The end of the last piece is the start of the line, so it is reported as s = 0.
    s = std::fmod(p.s0 + u, length_);
    offset = (x - px) * -hz + (z - pz) * hx;
  }
}

void TrackLine::project(double x, double z, double& s, double& offset) const {
  double best = 1e300;
  for (const Piece& p : pieces_) projectOnto(p, x, z, best, s, offset);
}

bool TrackLine::projectNear(double x, double z, double within, double& s, double& offset) const {
  // Starting at the limit instead of a huge number makes the limit exclusive: a point exactly
  // `within` away is not found.
  double best = within;
  bool found = false;
  for (const Piece& p : pieces_) {
    if (x < p.minX - within || x > p.maxX + within || z < p.minZ - within || z > p.maxZ + within) continue;
    const double before = best;
    projectOnto(p, x, z, best, s, offset);
    // projectOnto returns nothing, so a drop in best is the sign that it accepted this piece.
    found = found || best < before;
  }
  return found;
}

std::vector<std::array<float, 4>> TrackLine::splinePoints(double offset,
                                                          const std::function<double(double, double)>& height,
                                                          float straightW, float arcW, float gridSize,
                                                          int numTiles) const {
  std::vector<std::array<float, 4>> points;
  auto add = [&](double s) {
    double x, z;
    at(s, offset, x, z);
    points.push_back(qmbuild::toFileUnits(float(x), float(-height(x, z)), float(z), onArc(s) ? arcW : straightW,
                                          gridSize, numTiles));
  };
  // Every offset is sampled at the same s values, so point k of one line lies straight across from
  // point k of another. A length of 3500 gives points at 0, 1000, 2000 and 3000, then 1000 again.
  for (double s = 0.0; s < length_; s += 1000.0) add(s);
  add(1000.0);
  return points;
}

int trackCode(const TrackLine& line, const TrackPaint& paint, double x, double z) {
  double s, offset;
  if (!line.projectNear(x, z, paint.halfWidth + paint.borderWidth, s, offset)) return -1;
  const double across = std::fabs(offset);
  if (across >= paint.halfWidth + paint.borderWidth) return -1;
  const bool onTrack = across < paint.halfWidth;
  int code = onTrack ? paint.surface : paint.border;
  // There is no early exit, so where stretches overlap the last one listed wins. With the default
  // widths, an offset of 900 is border and takes a stretch's code only if that stretch has
  // acrossBorder set.
  for (const TrackPaint::Stretch& st : paint.stretches)
    if (s >= st.s0 && s < st.s1 && (onTrack || st.acrossBorder)) code = st.code;
  return code;
}

double rampHeight(const TrackLine& line, const TrackPaint& paint, const std::vector<RampShape>& ramps, double x,
                  double z) {
  double s, offset;
  if (!line.projectNear(x, z, paint.halfWidth + paint.borderWidth, s, offset)) return 0.0;
  const double across = std::fabs(offset);
  if (across >= paint.halfWidth + paint.borderWidth) return 0.0;
  double ease = 1.0;
  if (across > paint.halfWidth) {
    // A smooth step from 1 at the track's edge to 0 at the border's outer edge, level at both
    // ends: halfway across, f = 0.5 and ease = 0.5. A border width of 0 never reaches this
    // division, because the test above has already returned.
    const double f = (across - paint.halfWidth) / paint.borderWidth;
    ease = 1.0 - f * f * (3.0 - 2.0 * f);
  }
  // Unlike the paint stretches, the first ramp that holds s wins. From 0 to 100 over [1000, 1500),
  // s = 1250 gives 50, or 25 halfway across the border. As s restarts at 0, a ramp over the start
  // line takes two entries.
  for (const RampShape& r : ramps)
    if (s >= r.s0 && s < r.s1) return ease * (r.from + (r.to - r.from) * (s - r.s0) / (r.s1 - r.s0));
  return 0.0;
}

bool trackSplineBlock(const TrackLine& line, const std::function<double(double, double)>& height, int lapWayPoint,
                      bool startLapped, float straightW, float arcW, float gridSize, int numTiles,
                      std::vector<uint8_t>& out, std::string* error) {
  std::vector<qmbuild::SplineRecord> records(9);
  for (int s = 0; s < 9; ++s) {
    qmbuild::SplineRecord& r = records[s];
    r.present = true;
    r.loopConnect = 1;
    const double offset = qmbuild::trackLineOffset(s);
    r.points = line.splinePoints(offset, height, straightW, arcW, gridSize, numTiles);
  }
  records[0].lapWayPoint = lapWayPoint;
  records[0].startLapped = startLapped;
  return qmbuild::writeSplineBlock(records, gridSize, numTiles, out, error);
}
