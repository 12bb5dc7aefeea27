// A track's layout before it becomes a centre line: the corners of a closed
// polygon in race order (the start straight from corner 0 to corner 1), each
// rounded by its own radius, and how each corner's ground leans.
//
// Seed 0 gives the kind's hand-laid polygon; any other seed grows one: a
// loop round the world's centre whose corners wander in and out, so that
// left-handers, right-handers (esses where they alternate) and hairpins
// (turns of 120 degrees and more) follow each other, scaled to a lap length
// drawn from the kind's window; on Baja a loop of a few long legs
// (baja_country.h); in the stadium a supercross floor (supercross_floor.h);
// in the freestyle park a loop of two long legs, for its big kicker and its
// kicker line, joined by a dented or kinked top (layout.cpp). A grown layout
// may still fail the plan's
// checks (room for the jumps, the track clear of itself); makeTrackPlan then
// tries the seed's next attempt.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qmbuild/tracks/track_kinds.h"

namespace tracks {

// splitmix64: the same numbers for a seed on every host.
class LayoutRandom {
 public:
  explicit LayoutRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double range(double a, double b) { return a + (b - a) * unit(); }
  int below(int n) { return int(next() % uint64_t(n)); }
  int between(int a, int b) { return a + below(b - a + 1); }  // [a, b]

 private:
  uint64_t state_;
};

struct LayoutCorner {
  double x, z;    // metres
  double radius;  // metres, of the arc rounding it
  double bank;    // the ground's cross grade through the turn: > 0 banked (the outside high), < 0 off-camber
};

struct Layout {
  std::vector<LayoutCorner> corners;  // in race order; the start straight runs from corner 0 to corner 1
  double startAfter = 22;             // metres of straight between the last corner's arc and the grid
  // Rolling ground: the sum of two waves a side, each amplitude (world
  // units), wave number (per world unit) and phase; none on the hand-laid tracks.
  struct Wave {
    double amplitude, kx, kz, phase;
  };
  std::vector<Wave> hills;
};

// The hand-laid layout of a kind's first track.
Layout handLaidLayout(TrackType type);
// Attempt `attempt` of a track's grown layout, its corners scaled by `scale`
// (1 at first: makeTrackPlan rescales to reach the lap it draws).
Layout grownLayout(const TrackKind& track, int attempt, double scale);
// The lap (world units) attempt `attempt` aims for, within the kind's window.
double targetLap(const TrackKind& track, int attempt);
// The least distance (world units) two parts of the track's centre line keep
// apart, and the least beside a jump's shoulders. A grown stadium's plain
// parts keep only their tracks, borders and a row of tuff blocks (kTuffRow)
// apart: its hairpins' legs run that close.
constexpr double kTuffRow = 400;
double trackClearance(const TrackKind& track);
double jumpClearance(const TrackKind& track);

}  // namespace tracks
