#include "tools/qmbuild/tracks/centre_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "game/world/terrain_type.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/tracks/cameras.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/open_hills.h"
#include "tools/qmbuild/tracks/stadium_sections.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The signed turn (degrees, left positive) from heading a to heading b.
double turn(double ax, double az, double bx, double bz) {
  return std::atan2(ax * bz - az * bx, ax * bx + az * bz) * 180.0 / kPi;
}

bool buildLine(const Layout& shape, TrackLine& line, double& startBehind, double& startAhead,
               std::vector<TrackPlan::Turn>& turns, std::string* error) {
  const size_t n = shape.corners.size();
  if (n < 3) return qmbuild::fail(error, "the layout has fewer than three corners");
  std::vector<double> ex(n), ez(n), len(n), tangent(n), degrees(n), r(n);
  for (size_t i = 0; i < n; ++i) {
    const LayoutCorner& a = shape.corners[i];
    const LayoutCorner& b = shape.corners[(i + 1) % n];
    len[i] = std::hypot(b.x - a.x, b.z - a.z) * 100.0;
    ex[i] = (b.x - a.x) * 100.0 / len[i];
    ez[i] = (b.z - a.z) * 100.0 / len[i];
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t before = (i + n - 1) % n;
    r[i] = shape.corners[i].radius * 100.0;
    degrees[i] = turn(ex[before], ez[before], ex[i], ez[i]);
    tangent[i] = r[i] * std::tan(std::fabs(degrees[i]) * kPi / 360.0);
  }
  for (size_t i = 0; i < n; ++i) {
    if (len[i] - tangent[i] - tangent[(i + 1) % n] < 0.0)
      return qmbuild::fail(error, "edge " + std::to_string(i) + " is too short for its corners");
  }
  startBehind = shape.startAfter * 100.0;
  const double along = tangent[0] + startBehind;
  startAhead = len[0] - tangent[1] - along;
  if (startAhead <= 0.0) return qmbuild::fail(error, "the start straight is too short");
  const LayoutCorner& c0 = shape.corners[0];
  line = TrackLine(c0.x * 100.0 + ex[0] * along, c0.z * 100.0 + ez[0] * along, ex[0], ez[0]);
  line.straight(startAhead);
  turns.clear();
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = k % n;
    const double s0 = line.length();
    line.arc(r[i], degrees[i]);
    if (shape.corners[i].bank != 0.0)
      turns.push_back({s0, line.length(), shape.corners[i].bank * (degrees[i] > 0 ? -1.0 : 1.0)});
    if (i == 0) {
      line.straight(startBehind);
    } else {
      line.straight(len[i] - tangent[i] - tangent[(i + 1) % n]);
    }
  }
  return true;
}

uint8_t preloadCode(int skill) { return skill == 4 ? preload4 : skill == 3 ? preload3 : preload2; }
uint8_t faceCode(int skill) { return skill == 4 ? jump_skill4 : skill == 3 ? jump_skill3 : jump_skill2; }
uint8_t landingCode(int skill) { return skill == 4 ? landing4 : skill == 3 ? landing3 : landing2; }

// Where jumps may lie: the stretch of each straight that keeps the margins,
// in lap order, with the jumps given to it (their skills and table lengths).
struct Room {
  const TrackKind* kind;
  double s0, s1;
  std::vector<int> skills;
  std::vector<double> tables;
  std::vector<bool> reaching;  // whether the jump's landing reaches its throw (jumpLength)
  std::vector<bool> drops;     // whether the jump is a drop
  std::vector<bool> longs;     // whether its landing is a marked open-country jump's long one
  std::vector<bool> kickers;   // whether it is a grown park's big kicker (freestyle_park.h)
  double used() const {
    double u = 0;
    for (size_t k = 0; k < skills.size(); ++k)
      u += kickers[k] ? kickerLength() : jumpLength(*kind, skills[k], tables[k], reaching[k], drops[k], longs[k]);
    return u + kJumpMargin * double(skills.empty() ? 0 : skills.size() - 1);
  }
  // The longest table (up to `wanted`, at least kTableLength) a further jump of `skill` fits with; < 0 for none.
  // A jump's length never shrinks as its table grows, so the longest is found by halving.
  double fits(int skill, double wanted, bool reach, bool drop, bool longLanding) const {
    const double spare = s1 - s0 - used() - (skills.empty() ? 0.0 : kJumpMargin);
    if (jumpLength(*kind, skill, kTableLength, reach, drop, longLanding) > spare) return -1.0;
    if (jumpLength(*kind, skill, wanted, reach, drop, longLanding) <= spare) return wanted;
    double low = kTableLength, high = wanted;
    for (int k = 0; k < 40; ++k) {
      const double mid = (low + high) / 2;
      (jumpLength(*kind, skill, mid, reach, drop, longLanding) <= spare ? low : high) = mid;
    }
    return low;
  }
};

// `reach`: bit j set where jump j (in the order they are placed) may have a
// landing that reaches its throw; jump `dropJump` (none for -1) is a drop.
// `bigShare` (>= 0) cuts the big jump's table (stadium_sections.h) by its own
// share, and the big jump must then get its wanted table; it is placed
// first, so that it has the first straight that holds it (with its pit).
bool placeJumps(const TrackKind& kind, double tableShare, double bigShare, uint32_t reach, int dropJump,
                TrackPlan& plan, std::string* error) {
  std::vector<Room> rooms;
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (!span.straight) continue;
    if (span.s0 + span.length >= plan.length - 1.0) continue;  // the start straight's tail
    double s0 = span.s0 + kJumpMargin, s1 = span.s0 + span.length - kJumpMargin;
    if (span.s0 == 0.0) s0 = kWideAhead + kNarrowing;  // after the start zone
    if (s1 > s0) rooms.push_back({&kind, s0, s1, {}, {}, {}, {}, {}, {}});
  }
  std::vector<int> order;
  const int big = bigShare >= 0.0 ? bigJumpIndex(kind) : -1;
  if (big >= 0) order.push_back(big);
  for (int j = 0; j < kind.jumps; ++j)
    if (j != big) order.push_back(j);
  size_t cursor = 0;
  for (const int j : order) {
    const int skill = kind.jumpSkills[size_t(j) % kind.jumpSkills.size()];
    const bool ownShare = bigShare >= 0.0 && bigJump(kind, skill);
    const double wanted = std::max(kTableLength, wantedTable(kind, skill) * (ownShare ? bigShare : tableShare));
    // The room that gives the jump its wanted table, else the one that gives the longest, from the cursor on.
    // A landing that reaches the jump's throw where a straight has room for one, else the steepest landing.
    if (parkKicker(kind, j)) {
      // The park's big kicker: the first straight from the cursor with room for it.
      const auto spare = [&](const Room& room) {
        return room.s1 - room.s0 - room.used() - (room.skills.empty() ? 0.0 : kJumpMargin);
      };
      size_t r = 0;
      while (r < rooms.size() && spare(rooms[(cursor + r) % rooms.size()]) < kickerLength()) ++r;
      if (r == rooms.size()) return qmbuild::fail(error, "no straight has room for the park's kicker");
      Room& room = rooms[(cursor + r) % rooms.size()];
      room.skills.push_back(skill);
      room.tables.push_back(0.0);
      room.reaching.push_back(false);
      room.drops.push_back(false);
      room.longs.push_back(false);
      room.kickers.push_back(true);
      cursor = (cursor + r + 1) % rooms.size();
      continue;
    }
    size_t pick = rooms.size();
    double table = -1.0;
    const bool mayReach = ((reach >> j) & 1u) != 0, drop = j == dropJump;
    bool reaching = mayReach, longLanding = false;
    // A marked open-country jump takes its long landing only where that leaves its wanted table.
    for (const bool tryLong : {openCountryLongLanding(kind, j) && !drop, false}) {
      pick = rooms.size();
      table = -1.0;
      for (const bool tryReaching : {mayReach, false}) {
        if (drop && !tryReaching) break;  // a drop's landing always reaches its throw: past it the pit climbs out
        for (size_t tried = 0; tried < rooms.size(); ++tried) {
          const size_t r = (cursor + tried) % rooms.size();
          const double t = rooms[r].fits(skill, wanted, tryReaching, drop, tryLong);
          if (t > table + 1.0) {
            table = t;
            pick = r;
          }
          if (table >= wanted) break;
        }
        reaching = tryReaching;
        if (pick != rooms.size()) break;
      }
      longLanding = tryLong;
      if (!tryLong || (pick != rooms.size() && table >= wanted - 1.0)) break;
    }
    if (pick == rooms.size() || (ownShare && table < wanted - 1.0))
      return qmbuild::fail(error, "no straight has room for jump " + std::to_string(j));
    rooms[pick].skills.push_back(skill);
    rooms[pick].tables.push_back(table);
    rooms[pick].reaching.push_back(reaching);
    rooms[pick].drops.push_back(drop);
    rooms[pick].longs.push_back(longLanding);
    rooms[pick].kickers.push_back(false);
    cursor = (pick + 1) % rooms.size();
  }
  for (const Room& room : rooms) {
    if (room.skills.empty()) continue;
    const double spare = (room.s1 - room.s0 - room.used()) / double(room.skills.size() + 1);
    // A lone big jump gets the straight's whole spare as its run-up: riders reach it faster.
    const bool runUp = room.skills.size() == 1 && (bigJump(kind, room.skills[0]) || room.kickers[0]);
    double s = room.s0 + (runUp ? 2 * spare : spare);
    for (size_t k = 0; k < room.skills.size(); ++k) {
      const int skill = room.skills[k];
      JumpPlan jp;
      jp.skill = skill;
      if (room.kickers[k]) {
        layKicker(jp, s);
        jp.preloadCode = preloadCode(skill);
        jp.faceCode = faceCode(skill);
        jp.landingCode = landingCode(skill);
        plan.jumps.push_back(jp);
        s = jp.end + kJumpMargin + spare;
        continue;
      }
      jp.height = jumpHeight(skill);
      jp.preload0 = s;
      // A steeper face than the 5 m one starts later: the jump keeps its length.
      const double face = faceLength(kind, skill, room.tables[k]);
      jp.face0 = s + kPreloadLength + kFaceLength - face;
      jp.table0 = jp.face0 + face;
      jp.landing0 = jp.table0 + room.tables[k];
      jp.end = s + jumpLength(kind, skill, room.tables[k], room.reaching[k], room.drops[k], room.longs[k]);
      jp.drop = room.drops[k] ? dropDepth(kind) : 0.0;
      jp.landing1 = jp.end - jp.drop / kClimbGrade;
      jp.preloadCode = preloadCode(skill);
      jp.faceCode = faceCode(skill);
      jp.landingCode = landingCode(skill);
      plan.jumps.push_back(jp);
      s = jp.end + kJumpMargin + spare;
    }
  }
  std::sort(plan.jumps.begin(), plan.jumps.end(),
            [](const JumpPlan& a, const JumpPlan& b) { return a.preload0 < b.preload0; });
  for (int j : kind.aiJumps) {
    if (j < 0 || size_t(j) >= plan.jumps.size())
      return qmbuild::fail(error, "AI jump " + std::to_string(j) + " is not one of the track's jumps");
    JumpPlan& jp = plan.jumps[size_t(j)];
    jp.aiMarked = true;
    jp.preloadCode = aiPreLoad;
    jp.faceCode = jumpLand;
    jp.landingCode = landingStrip;
  }
  shapeStadiumJumps(kind, plan);
  if (!bigJumpMarked(kind, plan)) return qmbuild::fail(error, "the big jump is not the computer riders' marked jump");
  return true;
}

// Whether the plan is a grown stadium's (a supercross floor: layout.h).
bool grownFloor(const TrackPlan& plan) {
  return plan.kind != nullptr && plan.kind->seed != 0 && stadiumTrack(*plan.kind);
}

// Whether a strip from s would meet the start zone, a jump, the clear stretch after a landing or the hole shot.
bool stripBlocked(const TrackPlan& plan, double s) {
  const double s1 = s + kStripThickness;
  if (s < kWideAhead + kNarrowing || s1 > plan.length - kWideBehind - kNarrowing) return true;
  for (const JumpPlan& j : plan.jumps)
    if (s1 > j.preload0 - 200.0 && s < j.end + kLandingClear) return true;
  if (s1 > plan.holeShot0 - 200.0 && s < plan.holeShot1 + 200.0) return true;
  if (grownFloor(plan)) {
    // A grown stadium's strip reaches past the border (19 m either side): across a hairpin's arc, whose
    // centre lies about as near, its inner end would narrow to nothing. It stays on the straights, and
    // off the big jump's run-up, which the nitro stretch takes.
    for (const TrackLine::Span& span : plan.line.spans())
      if (!span.straight && s1 > span.s0 - 100.0 && s < span.s0 + span.length + 100.0) return true;
    for (const JumpPlan& j : plan.jumps)
      if (bigJump(*plan.kind, j.skill) && s1 > j.preload0 - kNitroLength - 600.0 && s < j.preload0) return true;
  }
  return false;
}

bool placeCheckpoints(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  const double first = kWideAhead + kNarrowing, last = plan.length - kWideBehind - kNarrowing;
  double previous = first - 1000.0;
  for (int k = 0; k < kind.checkpoints; ++k) {
    const double target = first + (double(k) + 0.5) * (last - first) / double(kind.checkpoints);
    double found = -1.0;
    for (double d = 0.0; d < last - first && found < 0.0; d += 50.0) {
      for (double s : {target + d, target - d}) {
        if (s > previous + 1000.0 && s < last && !stripBlocked(plan, s)) {
          found = s;
          break;
        }
      }
    }
    if (found < 0.0) return qmbuild::fail(error, "no room for checkpoint " + std::to_string(k));
    plan.checkpoints.push_back(found);
    previous = found;
  }
  return true;
}

// The nitro stretch: on the longest straight but the start straight (the
// start straight past its start zone where no other has room), the first
// kNitroLength clear of the jumps, the checkpoint strips and the hole shot,
// each with 2 m to spare.
bool placeNitro(TrackPlan& plan, std::string* error) {
  std::vector<TrackLine::Span> straights;
  for (const TrackLine::Span& span : plan.line.spans())
    if (span.straight && span.s0 != 0.0 && span.s0 + span.length < plan.length - 1.0) straights.push_back(span);
  std::stable_sort(straights.begin(), straights.end(),
                   [](const TrackLine::Span& a, const TrackLine::Span& b) { return a.length > b.length; });
  for (const TrackLine::Span& span : plan.line.spans())
    if (span.straight && span.s0 == 0.0)
      straights.push_back({kWideAhead + kNarrowing - 500.0, span.length - (kWideAhead + kNarrowing - 500.0), true});
  const auto clear = [&](double s0, double s1) {
    for (const JumpPlan& j : plan.jumps)
      if (s1 > j.preload0 - 200.0 && s0 < j.end + 200.0) return false;
    for (double c : plan.checkpoints)
      if (s1 > c - 200.0 && s0 < c + kStripThickness + 200.0) return false;
    return !(s1 > plan.holeShot0 - 200.0 && s0 < plan.holeShot1 + 200.0);
  };
  // On a grown stadium the last 30 m clear: on the big jump's straight, right before its take-off,
  // so that the boost still pushes at the lip.
  const bool late = grownFloor(plan);
  if (late)
    std::stable_partition(straights.begin(), straights.end(), [&](const TrackLine::Span& span) {
      return std::any_of(plan.jumps.begin(), plan.jumps.end(), [&](const JumpPlan& j) {
        return j.skill == 4 && j.face0 >= span.s0 && j.face0 < span.s0 + span.length;
      });
    });
  for (const TrackLine::Span& span : straights) {
    if (late) {
      for (double s = span.s0 + span.length - 500.0 - kNitroLength; s >= span.s0 + 500.0; s -= 50.0) {
        if (!clear(s, s + kNitroLength)) continue;
        plan.nitro0 = s;
        plan.nitro1 = s + kNitroLength;
        return true;
      }
      continue;
    }
    for (double s = span.s0 + 500.0; s + kNitroLength <= span.s0 + span.length - 500.0; s += 50.0) {
      if (!clear(s, s + kNitroLength)) continue;
      plan.nitro0 = s;
      plan.nitro1 = s + kNitroLength;
      return true;
    }
  }
  return qmbuild::fail(error, "no straight has 30 m clear for the nitro stretch");
}

}  // namespace

double jumpHeight(int skill) { return skill == 4 ? 250.0 : skill == 3 ? 200.0 : 150.0; }

namespace {

constexpr double kGravity = 1510.74;  // the physics world's, units/s^2

constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;

// A computer rider's speed (units/s) leaving a face on a grown track of the
// kind, measured on the racing line (bench/track_races prints it per jump):
// 26.5 m/s in the stadium, 26 outdoor, 25.5 on Baja, 23.5 in the freestyle park.
double kindSpeed(TrackType type) {
  switch (type) {
    case TRACKTYPE_INDOOR:
      return 2650.0;
    case TRACKTYPE_OUTDOOR:
      return 2600.0;
    case TRACKTYPE_BAJA:
      return 2550.0;
    default:
      return 2350.0;
  }
}

// A stadium's big jump is sized for its own (stadium_sections.h).
double takeOffSpeed(const TrackKind& kind, int skill) {
  return bigJump(kind, skill) ? kBigJumpTakeOff : kindSpeed(kind.type);
}

// The air (s) a jump of the skill is built for on a grown track: the time
// from the lip back down to its height, 2 v sin(angle) / g.
double wantedAir(TrackType type, int skill) {
  switch (type) {
    case TRACKTYPE_INDOOR:
      return skill == 2 ? 1.2 : skill == 3 ? 1.5 : 2.0;
    case TRACKTYPE_OUTDOOR:
      return skill == 2 ? 1.3 : skill == 3 ? 1.6 : 2.1;
    case TRACKTYPE_BAJA:
      return skill == 3 ? 1.5 : 2.0;
    default:
      return skill == 2 ? 1.5 : skill == 3 ? 2.0 : 2.4;
  }
}

constexpr double kSteepest = 36.0;      // degrees: the steepest face
constexpr double kSteepestOpen = 30.0;  // outdoor and freestyle: riders lose less speed up it
constexpr double kLandingSlope = 0.19;  // the steepest landing: 19 in 100
constexpr double kReachMargin = 1.25;   // a grown landing runs this far past the kind's throw

// How far past the landing's top a rider clearing the table comes down.
double intoLanding(int skill) { return jumpHeight(skill) / kLandingSlope / 3.0; }

// The steepest face a grown track of the kind takes: where the take-off help
// holds the rider's speed up the face, kSteepest in the stadium and
// kSteepestOpen outdoor and in the freestyle park (a 36 degree face there
// slowed riders to 17-19 m/s at the lip, and many cased the table); on Baja,
// where nothing does and a steeper face only slows the rider, the 5 m face.
double steepest(TrackType type, int skill) {
  if (type == TRACKTYPE_BAJA) return std::atan(jumpHeight(skill) / kFaceLength);
  return (type == TRACKTYPE_OUTDOOR || type == TRACKTYPE_FREESTYLE ? kSteepestOpen : kSteepest) * kRadPerDeg;
}

// The face angle whose throw at the kind's take-off speed carries the rider
// over the table and a third down the landing: no shallower than a 5 m
// face, no steeper than the kind's steepest.
double faceAngle(const TrackKind& kind, int skill, double table) {
  const double v = takeOffSpeed(kind, skill);
  const double twice = std::min(1.0, kGravity * (table + intoLanding(skill)) / (v * v));
  return std::clamp(std::asin(twice) / 2.0, std::atan(jumpHeight(skill) / kFaceLength), steepest(kind.type, skill));
}

// A landing's length: where `reaching`, at most kLandingSlope steep and
// reaching kReachMargin times the throw past the lip, so that a rider who
// clears a short table (a short straight's) or takes off faster than the
// kind's speed still comes down on its slope; else falling at kLandingSlope.
double landingLength(const TrackKind& kind, int skill, double table, bool reaching, bool drop, bool longLanding) {
  const double steep = (jumpHeight(skill) + (drop || longLanding ? dropDepth(kind) : 0.0)) / kLandingSlope;
  if (!reaching) return steep;
  const double v = takeOffSpeed(kind, skill);
  const double reach = v * v * std::sin(2.0 * faceAngle(kind, skill, table)) / kGravity;
  const double way = bigJump(kind, skill) ? kBigJumpWay - table : 0.0;  // stadium_sections.h
  return std::max({steep, kReachMargin * reach - table, way});
}

}  // namespace

double wantedTable(const TrackKind& kind, int skill) {
  const double v = takeOffSpeed(kind, skill);
  const double angle = std::clamp(std::asin(std::min(1.0, kGravity * wantedAir(kind.type, skill) / (2.0 * v))),
                                  std::atan(jumpHeight(skill) / kFaceLength), steepest(kind.type, skill));
  const double range = v * v * std::sin(2.0 * angle) / kGravity;
  return std::max(kTableLength, range - intoLanding(skill));
}

double faceLength(const TrackKind& kind, int skill, double table) {
  // The lip rises at the face angle, the curved foot (faceRaise) below it.
  return jumpHeight(skill) / std::tan(faceAngle(kind, skill, table)) / (1.0 - kFaceCurve / 2.0);
}

double faceRaise(double height, double u) {
  // The slope grows evenly from nothing over the first kFaceCurve of the
  // face, then holds to the lip: height = k (1 - kFaceCurve / 2).
  const double k = height / (1.0 - kFaceCurve / 2.0);
  return u < kFaceCurve ? k * u * u / (2.0 * kFaceCurve) : k * (u - kFaceCurve / 2.0);
}

double dropDepth(const TrackKind& kind) {
  if (stadiumTrack(kind)) return kBigJumpPit;
  return openCountry(kind) ? 400.0 : 0.0;
}

double jumpLength(const TrackKind& kind, int skill, double table, bool reaching, bool drop, bool longLanding) {
  const double climb = drop ? dropDepth(kind) / kClimbGrade : 0.0;
  return kPreloadLength + kFaceLength + table + landingLength(kind, skill, table, reaching, drop, longLanding) + climb;
}

double TrackPlan::wrap(double s) const {
  s = std::fmod(s, length);
  return s < 0.0 ? s + length : s;
}

bool TrackPlan::within(double s, double a, double b) const {
  s = wrap(s);
  if (a < 0.0) return s >= length + a || s < b;
  return s >= a && s < b;
}

double TrackPlan::halfWidthAt(double s) const {
  s = wrap(s);
  const double normal = kind != nullptr ? kind->halfWidth : 700.0;
  // Distance outside the wide zone [-kWideBehind, kWideAhead].
  const double behind = s > length / 2 ? length - s : -s;  // > 0 before the grid
  double outside = 0.0;
  if (behind > kWideBehind) outside = behind - kWideBehind;
  if (s < length / 2 && s > kWideAhead) outside = s - kWideAhead;
  if (outside >= kNarrowing) return normal;
  return kWideHalfWidth + (normal - kWideHalfWidth) * outside / kNarrowing;
}

bool TrackPlan::nearLine(double x, double z) const {
  const int cx = int(std::floor(x / kNearCell)), cz = int(std::floor(z / kNearCell));
  if (cx < 0 || cz < 0 || cx >= nearSide || cz >= nearSide) return true;
  return near[size_t(cz) * size_t(nearSide) + size_t(cx)] != 0;
}

const JumpPlan* TrackPlan::jumpAt(double s) const {
  s = wrap(s);
  for (const JumpPlan& j : jumps)
    if (s >= j.preload0 && s < j.end) return &j;
  return nullptr;
}

namespace {

bool planFromLayout(const TrackKind& kind, const Layout& layout, TrackPlan& plan, std::string* error) {
  plan = TrackPlan();
  plan.kind = &kind;
  double behind = 0, ahead = 0;
  if (!buildLine(layout, plan.line, behind, ahead, plan.turns, error)) return false;
  plan.hills = layout.hills;
  plan.line.at(0.0, 0.0, plan.gridX, plan.gridZ);
  plan.length = plan.line.length();
  plan.startStraight0 = -behind;
  plan.startStraight1 = ahead;
  if (behind < kWideBehind + kNarrowing || ahead < kWideAhead + kNarrowing)
    return qmbuild::fail(error, "the start straight does not hold the start zone");
  plan.points = int(std::lround(plan.length / 1000.0));
  plan.spacing = plan.length / plan.points;
  if (kind.holeShot) {
    for (const TrackLine::Span& span : plan.line.spans()) {
      if (span.straight) continue;
      plan.holeShot0 = span.s0;
      plan.holeShot1 = span.s0 + std::min(span.length, 1500.0);
      break;
    }
  }
  return true;
}

void markNear(TrackPlan& plan) {
  plan.nearSide = int(std::ceil(worldSide(*plan.kind) / kNearCell));
  plan.near.assign(size_t(plan.nearSide) * size_t(plan.nearSide), 0);
  for (int cz = 0; cz < plan.nearSide; ++cz) {
    for (int cx = 0; cx < plan.nearSide; ++cx) {
      double s, offset;
      plan.near[size_t(cz) * size_t(plan.nearSide) + size_t(cx)] =
          plan.line.projectNear((cx + 0.5) * kNearCell, (cz + 0.5) * kNearCell, kReach + kNearCell * 0.7072, s, offset);
    }
  }
}

// Whether a grown line keeps to the world and clear of itself: every
// sample at least `margin` inside the world's edges, and any two samples
// farther apart along the line than around a hairpin at least the track's
// clearance apart (the jump clearance where either lies on a jump or its
// shoulders). With `jumps`, the jumps' stretches count; before they are placed, not.
bool layoutClear(const TrackPlan& plan, bool jumps, std::string* error) {
  const TrackKind& kind = *plan.kind;
  constexpr double kStep = 400;
  const double side = worldSide(kind);
  const double margin = std::max(kind.halfWidth + shoulderOf(kind), kWideHalfWidth + kBorderWidth) + 800.0;
  struct Sample {
    double s, x, z, half;
    bool jump, kicker;
  };
  std::vector<Sample> samples;
  for (double s = 0; s < plan.length; s += kStep) {
    Sample p{s, 0, 0, plan.halfWidthAt(s), false, false};
    plan.line.at(s, 0.0, p.x, p.z);
    if (p.x < margin || p.z < margin || p.x > side - margin || p.z > side - margin)
      return qmbuild::fail(error, "the line leaves the world");
    if (jumps)
      for (const JumpPlan& j : plan.jumps)
        if (plan.within(s, j.face0 - shoulderOf(kind), j.end + shoulderOf(kind))) {
          p.jump = true;
          p.kicker = p.kicker || j.shape == JumpShape::knoll;
        }
    samples.push_back(p);
  }
  const double apart = trackClearance(kind) - 2 * kind.halfWidth, beside = jumpClearance(kind) - 2 * kind.halfWidth,
               pit = kickerClearance(kind) - 2 * kind.halfWidth;
  for (size_t i = 0; i < samples.size(); ++i) {
    for (size_t k = i + 1; k < samples.size(); ++k) {
      const Sample &a = samples[i], &b = samples[k];
      const double need = a.half + b.half + (a.kicker || b.kicker ? pit : a.jump || b.jump ? beside : apart);
      const double along = std::min(b.s - a.s, plan.length - (b.s - a.s));
      if (along <= need * kPi / 2) continue;
      if (std::hypot(a.x - b.x, a.z - b.z) < need) return qmbuild::fail(error, "the line comes too close to itself");
    }
  }
  return true;
}

// The jumps (those in `reach` with landings that may reach their throws),
// checkpoints and nitro stretch, kept where the plan keeps the rules and,
// since the jumps' wide sides and pits could reach another part of the line,
// the line's clearance.
bool tryJumps(const TrackKind& kind, double share, uint32_t reach, int dropJump, TrackPlan& plan, std::string* error,
              double bigShare = -1.0) {
  plan.jumps.clear();
  plan.checkpoints.clear();
  if (!placeJumps(kind, share, bigShare, reach, dropJump, plan, error) || !placeCheckpoints(kind, plan, error) ||
      !placeNitro(plan, error))
    return false;
  placeStadiumRollers(kind, plan);
  return layoutClear(plan, true, error);
}

// The jumps, checkpoints and nitro stretch; where long tables leave no room
// for a strip or the nitro stretch, or bring a jump too near another part of
// the line, shorter ones, down to the shortest (a stadium's big jump
// keeps its full table while the others are cut, where it can). In the
// stadium, where even those do, the steepest landings, then a landing that
// reaches its throw again for each jump in turn that keeps the rules with one
// (so that a dented stadium's short straights still hold its jumps; elsewhere
// the next attempt's layout has room for them).
bool finishPlan(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  constexpr double kShares[] = {1.0, 0.85, 0.7, 0.55, 0.4, 0.25, 0.0};
  const uint32_t all = ~0u;
  // The drop, where the kind has one: at the longest tables that keep the
  // rules, the first jump of the highest skill whose drop keeps them too,
  // else of the next skill down; else none (a drop never costs table).
  std::vector<int> drops;
  if (stadiumTrack(kind)) drops.push_back(bigJumpIndex(kind));  // the stadium's pit: under its big jump only
  if (dropDepth(kind) > 0.0 && !stadiumTrack(kind))
    for (int skill = 4; skill >= 2; --skill)
      for (int j = 0; j < kind.jumps; ++j)
        if (kind.jumpSkills[size_t(j) % kind.jumpSkills.size()] == skill) drops.push_back(j);
  drops.push_back(-1);
  drops = openCountryDrops(kind, drops);
  // A stadium's big jump keeps its full table first, the others cut as far as need be; with its
  // pit where the straights have room for it, else with its long landing alone.
  if (stadiumTrack(kind)) {
    for (const int pit : {bigJumpIndex(kind), -1}) {
      for (double share : kShares) {
        if (tryJumps(kind, share, all, pit, plan, error, 1.0)) {
          markNear(plan);
          return true;
        }
      }
    }
  }
  for (double share : kShares) {
    for (const int drop : drops) {
      if (tryJumps(kind, share, all, drop, plan, error)) {
        markNear(plan);
        return true;
      }
    }
  }
  if (!stadiumTrack(kind)) return false;
  for (const double big : {1.0, -1.0}) {
    for (double share : kShares) {
      if (!tryJumps(kind, share, 0, -1, plan, error, big)) continue;
      uint32_t reach = 0;
      for (int j = 0; j < kind.jumps && j < 32; ++j)
        if (tryJumps(kind, share, reach | (1u << j), -1, plan, nullptr, big)) reach |= 1u << j;
      if (!tryJumps(kind, share, reach, -1, plan, error, big)) return false;  // kept a moment ago: never happens
      markNear(plan);
      return true;
    }
  }
  return false;
}

// Attempt `attempt` of a grown track's layout, scaled to its lap: whether its plan keeps every rule (else why not).
bool grownAttempt(const TrackKind& kind, int attempt, TrackPlan& plan, std::string& why) {
  const double target = targetLap(kind, attempt);
  double scale = 0.7;
  for (int round = 0; round < 4; ++round) {
    const Layout layout = grownLayout(kind, attempt, scale);
    if (layout.corners.empty() || !planFromLayout(kind, layout, plan, &why)) return false;
    scale *= target / plan.length;
  }
  if (plan.length < kind.lapMin || plan.length > kind.lapMax) {
    why = "the lap misses the kind's window";
    return false;
  }
  if (!layoutClear(plan, false, &why)) return false;
  std::string placed;
  if (!finishPlan(kind, plan, &placed)) {
    why = placed;
    return false;
  }
  layOpenHills(plan);
  if (camerasCover(plan)) {
    plan.attempt = attempt;
    return true;
  }
  why = "the cameras do not cover the line";
  return false;
}

}  // namespace

bool makeTrackPlan(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  if (kind.seed == 0) {
    if (!planFromLayout(kind, handLaidLayout(kind.type), plan, error) || !finishPlan(kind, plan, error)) return false;
    layOpenHills(plan);
    return true;
  }
  // A grown track: the seed's attempts in turn until one keeps every rule. A grown stadium looks on for
  // one whose big jump flies, that has right-handers where that first one has, whoops and the nitro
  // stretch into the big jump, up to kMoundLook attempts past the first whose big jump flies (a floor's sides seldom
  // have the room), and takes that first one where none has; else the first (stadium_sections.h). A
  // park is laid round its big kicker, for one whose other jumps keep their full tables (freestyle_park.h);
  // a Baja or outdoor track, whose hairpin and esses cost straight, for one whose jumps all keep them
  // (open_country.h).
  constexpr int kAttempts = 400, kMoundLook = 120;
  std::string why = "no attempt";
  int first = -1, flies = -1;
  bool dented = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (flies >= 0 && attempt > flies + kMoundLook) break;
    if (!grownAttempt(kind, attempt, plan, why)) continue;
    if (!stadiumTrack(kind) && !kind.bigKicker && !openCountry(kind)) return true;
    if (first < 0) {
      first = attempt;
      dented = hasRightHander(plan);
    }
    if (kind.bigKicker || openCountry(kind)) {
      if (kind.bigKicker ? kickerParkTablesWhole(plan) : openCountryTablesWhole(plan)) return true;
      continue;
    }
    if (!bigJumpFlies(plan) || hasRightHander(plan) != dented) continue;
    if (floorComplete(plan)) return true;
    if (flies < 0) flies = attempt;
  }
  for (const int fallback : {flies, first})
    if (fallback >= 0 && grownAttempt(kind, fallback, plan, why)) return true;
  plan = TrackPlan();
  return qmbuild::fail(error, "no layout of " + std::to_string(kAttempts) + " keeps the rules (the last: " + why + ")");
}

const TrackPlan& trackPlan(const TrackKind& kind) {
  static std::map<const TrackKind*, TrackPlan> plans;
  auto it = plans.find(&kind);
  if (it == plans.end()) {
    TrackPlan plan;
    std::string error;
    if (!makeTrackPlan(kind, plan, &error)) std::fprintf(stderr, "qmbuild: track %s: %s\n", kind.code, error.c_str());
    it = plans.emplace(&kind, std::move(plan)).first;
  }
  return it->second;
}

}  // namespace tracks
