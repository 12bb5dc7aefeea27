/*
 * Assembles a riding world in memory around one centre line: that line shapes the ground, picks
 * the track's codes and yields the splines, so all three agree on where a given s lies. Heights
 * are upward for the builder, and pointAt flips the sign for model space. The line and the ramp
 * shapes are built on first use and shared by later calls.
 */
#include "tools/qmbuild/world/loop_world.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/world/terrain_type.h"

namespace loop_world {

const TrackLine& line() {
  static const TrackLine l = ovalLine();
  return l;
}

TrackPaint paint() {
  TrackPaint p;
  p.surface = hardpack;
  p.border = offHardpack;
  p.halfWidth = kHalfWidth;
  p.borderWidth = kBorderWidth;
  p.stretches = {{oval::kHoleShot0, oval::kHoleShot1, holeShot, false},
                 {kTakeOff0, kTakeOff1, preload2, false},
                 {kLanding0, kLanding1, landing2, false},
                 {kCrash0, kCrashMid, crash_begin, false},
                 {kCrashMid, kCrash1, crash_end, false}};
  // Strip 0, for example, covers s 6500 to 6564 with code checkpoint0; the true flag carries it
  // across the border.
  for (int n = 0; n < 3; ++n)
    p.stretches.push_back({kStrips[n], kStrips[n] + kStripThickness, uint8_t(checkpoint0 + n), true});
  return p;
}

double height(double x, double z) {
  static const TrackPaint shape = paint();
  static const std::vector<RampShape> ramps = {{kTakeOff0, kTakeOff1, 0, kTakeOffRise},
                                               {kLanding0, kLanding1, kTakeOffRise, 0}};
  return kGroundHeight + rampHeight(line(), shape, ramps, x, z);
}

WorldBuilder builder() {
  WorldBuilder b(2, 64, 20.0f, 0);
  b.ground(height);
  const TrackPaint p = paint();
  // The last layer holds its own copy of the paint, because p ends with this function while the
  // builder is returned.
  b.fill(hardpack)
      .rectangle(kSand.x0, kSand.z0, kSand.x1, kSand.z1, sand)
      .rectangle(kOffHardpack.x0, kOffHardpack.z0, kOffHardpack.x1, kOffHardpack.z1, offHardpack)
      .codes([p](double x, double z) { return trackCode(line(), p, x, z); });
  b.bitmapColours([](double x, double z) { return kBlackPatch.holds(x, z) ? kBlack : kGroundColour; });
  std::vector<uint8_t> block;
  std::string error;
  if (!trackSplineBlock(line(), height, 2, true, 100.0f, 70.0f, 64.0f, 4, block, &error))
    std::fprintf(stderr, "loop world: %s\n", error.c_str());
  b.splines(block);
  return b;
}

qmVector3d pointAt(double s, double offset) {
  double x, z;
  line().at(s, offset, x, z);
  return qmVector3d(float(x), float(-height(x, z)), float(z));
}

qmVector3d headingAt(double s) {
  double x0, z0, x1, z1;
  // The heading is the chord to a point one unit further on; on a 4000-radius arc that is only
  // 1/8000 radian off the tangent.
  line().at(s, 0.0, x0, z0);
  line().at(s + 1.0, 0.0, x1, z1);
  const double l = std::hypot(x1 - x0, z1 - z0);
  return qmVector3d(float((x1 - x0) / l), 0.0f, float((z1 - z0) / l));
}

}  // namespace loop_world
