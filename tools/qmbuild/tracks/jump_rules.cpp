// The jump rules of a track's plan: how big each jump of a skill is on the
// kind's track (its height, face, table and landing, sized by the computer
// riders' measured speeds) and where the jumps go (placeJumps: the straights
// that hold them, with their margins, the big jump first). The rest of the
// plan (the line, the checkpoints, the nitro, the checks) is centre_line.cpp's.
#include "tools/qmbuild/tracks/jump_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/world/terrain_type.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/stadium_sections.h"

namespace tracks {

namespace {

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
  std::vector<bool> spines;    // whether it is a park's spine: a short crest, its landing the far face
  double used() const {
    double u = 0;
    for (size_t k = 0; k < skills.size(); ++k)
      u += kickers[k] ? kickerLength() : jumpLength(*kind, skills[k], tables[k], reaching[k], drops[k], longs[k]);
    return u + kJumpMargin * double(skills.empty() ? 0 : skills.size() - 1);
  }
  double spare() const { return s1 - s0 - used() - (skills.empty() ? 0.0 : kJumpMargin); }
  void add(int skill, double table, bool reach, bool drop, bool longLanding, bool kicker, bool spine) {
    skills.push_back(skill);
    tables.push_back(table);
    reaching.push_back(reach);
    drops.push_back(drop);
    longs.push_back(longLanding);
    kickers.push_back(kicker);
    spines.push_back(spine);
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

}  // namespace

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
    // After the start zone; on a grown park the straight after its roll-in's foot, as after a landing: a
    // rider thrown off the deck's edge at racing speed comes down 15-18 m past the foot.
    if (span.s0 == 0.0) s0 = kWideAhead + kNarrowing + (grownPark(kind) ? kJumpMargin : 0.0);
    // Off a grown stadium's crowded stretches (a hairpin's legs), the jump's sides with it.
    for (const auto& [c0, c1] : plan.crowded) {
      const double b0 = c0 - shoulderOf(kind) - 100.0, b1 = c1 + shoulderOf(kind) + 100.0;
      if (b1 <= s0 || b0 >= s1) continue;
      if (b0 > s0) rooms.push_back({&kind, s0, b0, {}, {}, {}, {}, {}, {}, {}});
      s0 = b1;
    }
    if (s1 > s0) rooms.push_back({&kind, s0, s1, {}, {}, {}, {}, {}, {}, {}});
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
      rooms[(cursor + r) % rooms.size()].add(skill, 0.0, false, false, false, true, false);
      cursor = (cursor + r + 1) % rooms.size();
      continue;
    }
    if (parkLine(kind, j)) {
      // A park's kicker line: all its jumps in a row on the straight from the cursor that gives them the
      // longest tables (their wanted ones where it can); placed with the first of them.
      if (j != 1) continue;
      size_t best = rooms.size();
      double bestTables = -1.0;
      std::vector<double> bestEach;
      for (size_t tried = 0; tried < rooms.size(); ++tried) {
        Room trial = rooms[(cursor + tried) % rooms.size()];
        std::vector<double> each;
        double sum = 0.0;
        for (int k = 1; k <= kind.kickerLine; ++k) {
          const int lineSkill = kind.jumpSkills[size_t(k) % kind.jumpSkills.size()];
          // Each the longest table, up to its wanted one, that the straight still holds after those before it.
          const double want = std::max(kTableLength, wantedTable(kind, lineSkill) * tableShare);
          const double t = trial.fits(lineSkill, want, true, false, false);
          if (t < 0.0) break;
          trial.add(lineSkill, t, true, false, false, false, false);
          each.push_back(t);
          sum += t;
        }
        if (int(each.size()) == kind.kickerLine && sum > bestTables + 1.0) {
          best = (cursor + tried) % rooms.size();
          bestTables = sum;
          bestEach = each;
        }
      }
      if (best == rooms.size()) return qmbuild::fail(error, "no straight has room for the park's kicker line");
      for (int k = 1; k <= kind.kickerLine; ++k)
        rooms[best].add(kind.jumpSkills[size_t(k) % kind.jumpSkills.size()], bestEach[size_t(k - 1)], true, false,
                        false, false, false);
      cursor = (best + 1) % rooms.size();
      continue;
    }
    if (parkSpine(kind, j)) {
      // A park's spine: its crest only kSpineCrest long (the ramp tables pair a take-off with a landing
      // across plain track), its landing reaching the throw; the first straight from the cursor with room.
      size_t r = 0;
      const double length = jumpLength(kind, skill, kSpineCrest, true);
      while (r < rooms.size() && rooms[(cursor + r) % rooms.size()].spare() < length) ++r;
      if (r == rooms.size()) return qmbuild::fail(error, "no straight has room for the park's spine");
      rooms[(cursor + r) % rooms.size()].add(skill, kSpineCrest, true, false, false, false, true);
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
    rooms[pick].add(skill, table, reaching, drop, longLanding, false, false);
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
      if (room.spines[k]) jp.shape = JumpShape::spine;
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

}  // namespace tracks
