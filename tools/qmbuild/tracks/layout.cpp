#include "tools/qmbuild/tracks/layout.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/baja_country.h"
#include "tools/qmbuild/tracks/cameras.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/stadium_sections.h"
#include "tools/qmbuild/tracks/supercross_floor.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// What a kind's grown layouts draw from.
struct Growth {
  int fewest, most;             // corners besides the start straight's two (a park: its dents)
  double radiusMin, radiusMax;  // metres
  double bankMin, bankMax;      // cross grade through a turn
  double offCamber;             // the share of leaning turns that lean the wrong way
  double hillAmplitude;         // world units, the most of each wave
  double hillWaveMin;           // metres: the shortest wave
};

Growth growthOf(TrackType type) {
  switch (type) {
    case TRACKTYPE_BAJA: return {6, 10, 30, 55, 0.03, 0.045, 0.3, 90, 350};  // its own loop (baja_country.h)
    case TRACKTYPE_INDOOR: return {4, 6, 11.5, 13, 0.0, 0.0, 0.0, 0, 0};  // unused: a floor (supercross_floor.h)
    case TRACKTYPE_OUTDOOR: return {7, 11, 14, 30, 0.03, 0.045, 0.35, 80, 350};
    default: return {1, 2, 13, 15, 0.0, 0.0, 0.0, 100, 350};  // a park's dents (where its top is wide enough)
  }
}

// Esses: two corners in a row turning opposite ways, each by at least this (degrees).
constexpr double kEssTurn = 20.0;

// The signed turn (degrees, left positive) at corner b, coming from a and leaving for c.
double turnAt(const LayoutCorner& a, const LayoutCorner& b, const LayoutCorner& c) {
  const double ax = b.x - a.x, az = b.z - a.z, bx = c.x - b.x, bz = c.z - b.z;
  return std::atan2(ax * bz - az * bx, ax * bx + az * bz) * 180.0 / kPi;
}

}  // namespace

Layout handLaidLayout(TrackType type) {
  struct Hand {
    std::vector<std::pair<double, double>> corners;
    double radius;
    double startAfter = 22;
  };
  // A Baja loop of long, open bends; a stadium rectangle with a notch (two
  // right-handers); an outdoor track with an S of right-handers; a freestyle
  // run of two long straights joined by tight turns, on a world the size of
  // a grown park's: the far straight holds the big kicker (freestyle_park.h),
  // 75 m from the start straight so that its pit's sides keep clear of it,
  // and the grid lies 38 m into the start straight, which puts a camera near
  // the kicker's pit (whose bottom is 28 m below the ground).
  static const Hand baja{{{60, 60}, {390, 60}, {460, 150}, {460, 350}, {280, 440}, {115, 370}, {60, 230}}, 30};
  static const Hand stadium{{{50, 50}, {210, 50}, {210, 190}, {140, 190}, {140, 150}, {100, 150}, {100, 190}, {50, 190}},
                            15};
  static const Hand outdoor{
      {{70, 70}, {330, 70}, {330, 200}, {250, 200}, {250, 280}, {350, 280}, {350, 380}, {70, 380}}, 20};
  static const Hand freestyle{{{159.22, 249.22}, {414.22, 249.22}, {414.22, 324.22}, {159.22, 324.22}}, 12, 38};
  const Hand& h = type == TRACKTYPE_BAJA     ? baja
                  : type == TRACKTYPE_INDOOR ? stadium
                  : type == TRACKTYPE_OUTDOOR ? outdoor
                                              : freestyle;
  Layout out;
  for (const auto& [x, z] : h.corners) out.corners.push_back({x, z, h.radius, 0.0});
  out.startAfter = h.startAfter;
  return out;
}

// Sections 40 m apart, centre to centre; but a grown stadium's floor, whose
// 180s are hairpins, keeps only what a rider could reach apart: each track
// and its border, and a row of tuff blocks between (its jumps keep their
// own clearance, and its other legs a cell apart).
double trackClearance(const TrackKind& track) {
  if (track.type == TRACKTYPE_INDOOR && track.seed != 0) return 2 * track.halfWidth + 2 * kBorderWidth + kTuffRow;
  return 4000;
}
double jumpClearance(const TrackKind& track) {
  return 2 * track.halfWidth + shoulderOf(track) + kBorderWidth + 300;
}

double targetLap(const TrackKind& track, int attempt) {
  LayoutRandom random(uint64_t(track.seed) * 7919u + 17u);
  // Twelve cameras (the most a world holds) cover no longer a lap.
  const double high = std::min(track.lapMax * 0.97, kLongestCameraLap * 0.99);
  // A freestyle park's straights must hold its jumps: its laps keep to the window's top.
  const double spread = track.type == TRACKTYPE_FREESTYLE ? 0.5 : 0.0;
  // A Baja world's hills cost its cameras reach (their 60 m is measured up and down too): its laps reach
  // lower in the window, where the cameras cover them, to spread as far.
  const double above = track.type == TRACKTYPE_BAJA ? 1.002 : 1.03;
  const double low = std::max(std::min(track.lapMin * above, track.lapMin + 0.3 * (high - track.lapMin)),
                              track.lapMin + spread * (track.lapMax - track.lapMin));
  const double aim = random.range(low, high);
  return std::max(low, aim - double(attempt) * (aim - low) / 40.0);
}

namespace {

// A big world's loop: the start straight across the bottom, then corners
// round the centre from its right end back to its left, each at its own
// distance; corners dipping towards the centre make the right-handers and esses.
// One corner, neither beside the start straight, then becomes a hairpin: its
// tip out towards the world's edge (turning the loop's way) or in towards the
// centre (against it), its two neighbours moved onto legs that leave the tip
// 32-54 degrees apart, so that the tip turns by 126-148 degrees.
std::vector<std::pair<double, double>> roundTheCentre(const Growth& g, LayoutRandom& random) {
  const double down = random.range(0.72, 0.92), left = random.range(0.5, 0.9), right = random.range(0.5, 0.9);
  std::vector<std::pair<double, double>> unit = {{-left, -down}, {right, -down}};
  const int n = random.between(g.fewest, g.most);
  const double a1 = std::atan2(-down, right), a0 = std::atan2(-down, -left) + 2 * kPi;
  for (int i = 1; i <= n; ++i) {
    const double a = a1 + (a0 - a1) * (double(i) + random.range(-0.3, 0.3)) / double(n + 1);
    const double reach = random.unit() < 0.4 ? random.range(0.3, 0.6) : random.range(0.75, 1.3);
    unit.push_back({std::clamp(reach * std::cos(a), -1.0, 1.0), std::clamp(reach * std::sin(a), -1.0, 1.0)});
  }
  const size_t tip = size_t(random.between(3, n));  // unit[2] and unit[n + 1] lie beside the start straight
  const double heading = std::atan2(unit[tip].second, unit[tip].first);
  const double ux = std::cos(heading), uz = std::sin(heading);  // out from the centre
  const double px = -uz, pz = ux;                               // along the loop, in race order
  const bool outwards = random.unit() < 0.5;
  const double reach = outwards ? random.range(0.9, 1.25) : random.range(0.15, 0.35);
  const double leg = outwards ? random.range(0.45, 0.65) : random.range(0.55, 0.8);
  const double half = random.range(16.0, 27.0) * kPi / 180.0;  // half the angle between the legs
  const double tx = std::clamp(reach * ux, -1.0, 1.0), tz = std::clamp(reach * uz, -1.0, 1.0);
  const double in = outwards ? -1.0 : 1.0;  // the legs run back towards the centre, or out from it
  unit[tip] = {tx, tz};
  unit[tip - 1] = {tx + leg * (in * ux * std::cos(half) - px * std::sin(half)),
                   tz + leg * (in * uz * std::cos(half) - pz * std::sin(half))};
  unit[tip + 1] = {tx + leg * (in * ux * std::cos(half) + px * std::sin(half)),
                   tz + leg * (in * uz * std::cos(half) + pz * std::sin(half))};
  // Esses: a left and a right in a row; a loop without them is refused (none: the next attempt is tried).
  const size_t count = unit.size();
  const auto turn = [&](size_t i) {
    const auto& [ax, az] = unit[(i + count - 1) % count];
    const auto& [bx, bz] = unit[i];
    const auto& [cx, cz] = unit[(i + 1) % count];
    return turnAt({ax, az, 0, 0}, {bx, bz, 0, 0}, {cx, cz, 0, 0});
  };
  for (size_t i = 0; i < count; ++i) {
    const double a = turn(i), b = turn((i + 1) % count);
    if (a * b < 0.0 && std::min(std::fabs(a), std::fabs(b)) >= kEssTurn) return unit;
  }
  return {};
}

// A freestyle park's loop: the start straight across the bottom, a long
// leg up from its right end (the big kicker's straight, the world's height
// long), the top back across with 1-2 dents pushed down into it where it is
// wide enough (square ones: two right-handers between two left-handers; or
// V-shaped, a hairpin at the foot), else mostly a kink (a shallow peak or
// dip), and a long leg down to the start (the kicker line's), each leg
// leaning in or out as the seed draws, the whole mirrored for a clockwise lap
// where it draws that. How wide, how much each leg leans, which dents and
// which way the lap runs come from the seed, so the parks' legs, turns and
// proportions differ; the plan keeps the attempts whose straights hold the
// big kicker, the kicker line and the spine (freestyle_park.h).
std::vector<std::pair<double, double>> parkLoop(const Growth& g, LayoutRandom& random) {
  const double down = random.range(0.9, 1.0), up = random.range(0.85, 1.0), upLeft = random.range(0.55, 1.0);
  const double left = random.range(0.3, 0.8), right = random.range(0.3, 0.8);
  const double rightTop = std::clamp(right + random.range(-0.3, 0.3), 0.1, 1.0);
  const double leftTop = std::clamp(left + random.range(-0.3, 0.3), 0.1, 1.0);
  std::vector<std::pair<double, double>> unit = {{-left, -down}, {right, -down}, {rightTop, up}};
  const double width = rightTop + leftTop;
  // A dent's every edge keeps a third of a unit: room for its corners' arcs.
  const int dents = std::min(random.between(g.fewest, g.most), int(width / 1.0));
  for (int k = 0; k < dents; ++k) {
    // Along the top from its right end, dent k of `dents`, pushed down.
    const double a = (double(k) + 0.3) / double(dents), b = (double(k) + 0.7) / double(dents);
    const auto at = [&](double f, double in) {
      return std::pair<double, double>{rightTop - width * f, up + (upLeft - up) * f - in};
    };
    const double depth = random.range(0.3, 0.7);
    if (random.unit() < 0.5) {
      unit.push_back(at(a, 0));
      unit.push_back(at(a, depth));
      unit.push_back(at(b, depth));
      unit.push_back(at(b, 0));
    } else {
      unit.push_back(at(a, 0));
      unit.push_back(at((a + b) / 2, depth));
      unit.push_back(at(b, 0));
    }
  }
  if (dents == 0 && random.unit() < 0.75) {
    // A narrow top: a kink, a shallow peak or dip part way across it.
    const double f = random.range(0.35, 0.65), rise = random.range(0.15, 0.4) * (random.unit() < 0.5 ? -1.0 : 1.0);
    unit.push_back({rightTop - width * f, std::min(1.0, up + (upLeft - up) * f + rise)});
  }
  unit.push_back({-leftTop, upLeft});
  if (random.unit() < 0.5)
    for (auto& [x, z] : unit) x = -x;
  return unit;
}

// The rolling ground: two waves, where the kind has any.
void addHills(const Growth& g, LayoutRandom& random, Layout& out) {
  if (g.hillAmplitude <= 0) return;
  for (int w = 0; w < 2; ++w) {
    const double wave = random.range(g.hillWaveMin, g.hillWaveMin * 1.5) * 100.0;
    const double heading = random.range(0.0, 2 * kPi);
    out.hills.push_back({random.range(0.6, 1.0) * g.hillAmplitude, std::cos(heading) * 2 * kPi / wave,
                         std::sin(heading) * 2 * kPi / wave, random.range(0.0, 2 * kPi)});
  }
}

}  // namespace

Layout grownLayout(const TrackKind& track, int attempt, double scale) {
  const Growth g = growthOf(track.type);
  LayoutRandom random((uint64_t(track.seed) << 16) ^ uint64_t(attempt) * 0x9e37u ^ 0xa5a5u);
  const double side = worldSide(track) / 100.0;  // metres
  const double half = side / 2.0 * scale;
  const double cx = side / 2.0, cz = side / 2.0;
  Layout out;
  // A park's start straight holds the lap's climb back onto its drop-in's deck behind the start zone
  // (freestyle_park.h): up a corner's arc the climb would steepen on the arc's inside.
  out.startAfter = track.type == TRACKTYPE_FREESTYLE ? (kWideBehind + kDeckClimb) / 100.0 + 2.0 : 22;
  if (track.type == TRACKTYPE_INDOOR) {
    // Centred on the world: the stadium's level floor has no rolling ground and no leaning turns.
    out.corners = supercrossFloor(track, random);
    if (out.corners.empty()) return out;
    double x0 = 1e30, z0 = 1e30, x1 = -1e30, z1 = -1e30;
    for (const LayoutCorner& k : out.corners) {
      x0 = std::min(x0, k.x), x1 = std::max(x1, k.x), z0 = std::min(z0, k.z), z1 = std::max(z1, k.z);
    }
    for (LayoutCorner& k : out.corners) {
      k.x += cx - (x0 + x1) / 2;
      k.z += cz - (z0 + z1) / 2;
    }
    return out;
  }
  const std::vector<std::pair<double, double>> unit =
      track.type == TRACKTYPE_BAJA        ? bajaLoop(random)
      : track.type == TRACKTYPE_FREESTYLE ? parkLoop(g, random)
                                          : roundTheCentre(g, random);
  for (const auto& [ux, uz] : unit) out.corners.push_back({cx + ux * half, cz + uz * half, 0.0, 0.0});
  const size_t count = out.corners.size();
  const double legs = trackClearance(track) / 200.0 + 1.0;  // a hairpin's legs keep the clearance apart
  for (size_t i = 0; i < count; ++i) {
    LayoutCorner& c = out.corners[i];
    const double turn = turnAt(out.corners[(i + count - 1) % count], c, out.corners[(i + 1) % count]);
    if (std::fabs(turn) > 150.0) return Layout();  // too sharp to round
    c.radius = random.range(g.radiusMin, g.radiusMax);
    if (std::fabs(turn) >= 100.0) c.radius = std::max(c.radius, legs);
    // A big world's hairpin keeps to a tight radius: a wide one would take its short legs whole.
    if (track.type != TRACKTYPE_FREESTYLE && std::fabs(turn) >= 120.0) c.radius = std::min(c.radius, legs + 5.0);
    const double lean = random.range(g.bankMin, g.bankMax);
    const double pick = random.unit();
    c.bank = pick < g.offCamber * 0.8 ? -lean : pick < 0.85 ? lean : 0.0;
    if (i <= 1 || std::fabs(turn) < 30.0) c.bank = 0.0;  // the turns either side of the start zone lie flat
    // A leaning turn's lean reaches twice the border's edge inwards: only a
    // wide turn keeps it clear of the arc's centre.
    if (c.radius < (track.halfWidth + kBorderWidth) / 50.0 + 1.0) c.bank = 0.0;
  }
  addHills(g, random, out);
  return out;
}

}  // namespace tracks
