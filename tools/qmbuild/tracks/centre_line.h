// A track as a plan: the closed centre line (its layout's polygon of
// straights with rounded corners, layout.h), the track's width along it, the
// jumps, the checkpoint strips, the hole shot and the turns' banking, all by
// arc length s along the line (0 at the grid, growing in the race direction,
// taken modulo the lap), and the rolling ground the layout draws.
//
// Layout rules every plan keeps (makeTrackPlan refuses one that breaks them):
// the start straight runs at least 20 m behind the grid and is 32 m wide and
// flat from 10 m behind the grid to 50 m after it (then narrowing over 10 m);
// jumps lie on straights with at least 20 m of straight before and after
// them and between two of them, each a pre-load zone, a face of the jump's
// skill, a plain table top and the matching landing; checkpoint strips lie
// in order after the lap point, off the start zone, the jumps and the 20 m
// after each landing; the hole shot covers the start of the first corner.
// The kind's AI-marked jumps carry the computer riders' codes, and 30 m of
// a straight other than the start straight, clear of jumps, strips and the
// hole shot, is nitroOK ground. A grown layout's line also stays within
// the world, keeps trackClearance from its other parts (jumpClearance beside
// a jump) and laps within the kind's window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qmbuild/tracks/layout.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/world/track_line.h"

namespace tracks {

constexpr double kWideHalfWidth = 1600;  // the start zone: 32 m across
constexpr double kWideBehind = 1000, kWideAhead = 5000;
constexpr double kNarrowing = 1000;      // from the wide start zone to the track's width
constexpr double kBorderWidth = 300;     // off-track border marked beside the track
constexpr double kJumpMargin = 2000;     // straight before, after and between jumps
constexpr double kStripThickness = 192;  // checkpoint strips: three grid cells
constexpr double kLandingClear = 2000;   // no checkpoint this far after a landing
constexpr double kReach = 5500;          // the farthest the track's paint or a jump's side lies from the line
constexpr double kNearCell = 512;
constexpr double kPreloadLength = 300, kFaceLength = 500, kTableLength = 500;
constexpr double kNitroLength = 3000;  // the stretch where computer riders may fire the nitro

// What lies between a jump's lip and its landing's top: a table top at the
// lip's height, or a gap down at the ground (a stadium's shapes,
// stadium_sections.h; every other track's jumps are table tops), or a
// park's big kicker, whose lip drops straight into a landing knoll, or its
// spine, whose lip meets the landing over a crest of 2 m (freestyle_park.h).
enum class JumpShape : uint8_t { tableTop, doubleGap, tripleGap, stepUp, stepDown, knoll, spine };

struct JumpPlan {
  int skill;                                           // 2, 3 or 4
  double height;                                       // of the face's lip and the table top above the ground
  double preload0, face0, table0, landing0, landing1;  // s of each stretch's start, and the landing's end
  // A drop: the landing falls on past the ground, `drop` below it at landing1,
  // and the plain track climbs back to the ground by `end` (landing1 without one).
  double drop = 0, end = 0;
  uint8_t preloadCode, faceCode, landingCode;
  bool aiMarked = false;  // one of the kind's aiJumps: its codes are the computer riders' marks
  JumpShape shape = JumpShape::tableTop;
  double landingTop = 0;  // the landing's top above the ground: `height` but on a step-up or a step-down
};

// A run of small mounds across a stadium's straight over [s0, s1)
// (stadium_sections.h): whoops, `count` rounded rollers `pitch` apart; or a
// rhythm section, `count` doubles, each a take-off mound and a landing mound
// whose tops lie `pitch` apart, their sides falling at kSectionSlope.
struct RollerRun {
  double s0, s1;
  int count;
  double height, pitch;
  bool whoops;
};

struct TrackPlan {
  const TrackKind* kind = nullptr;
  TrackLine line{0, 0, 1, 0};
  double length = 0;                              // the lap
  int points = 0;                                 // line 0's points before the two closing ones
  double spacing = 0;                             // between line points: length / points
  double startStraight0 = 0, startStraight1 = 0;  // the start straight, s0 < 0 < s1
  std::vector<JumpPlan> jumps;                    // in lap order
  std::vector<double> checkpoints;                // where strip n starts
  double holeShot0 = 0, holeShot1 = 0;            // empty for none
  double nitro0 = 0, nitro1 = 0;                  // the nitroOK stretch on a straight off the start straight
  // A turn whose ground leans: over [s0, s1) (an arc), the cross grade
  // (height per unit of offset, offset positive to the left) at its fullest.
  struct Turn {
    double s0, s1, cross;
  };
  std::vector<Turn> turns;
  std::vector<Layout::Wave> hills;  // the rolling ground (a grown Baja's or outdoor's country), none on the hand-laid tracks
  // A grown Baja or outdoor track's benches (open_hills.h): level across
  // within `reach` of the straight (x0, z0)-(x1, z1), at `level` at its
  // middle and rising `grade` per unit along it (a jump built into the
  // slope; 0 for a level bench); and the lift under its hills.
  struct Bench {
    double x0, z0, x1, z1, reach, level, grade = 0;
  };
  std::vector<Bench> benches;
  double hillLift = 0;
  std::vector<RollerRun> rollers;   // in lap order; none but on a stadium and a grown Baja
  // A grown Baja's sand washes (open_sections.h): a dip `depth` deep and
  // `width` long across the straight at s, its bed reaching `reach` either
  // side of the line.
  struct Wash {
    double s, width, depth, reach;
  };
  std::vector<Wash> washes;
  // A grown stadium's stretches (s0, s1) beside which another part of the
  // line runs nearer than a jump's clearance (its hairpins' legs): no jump
  // or its sides lies there. In lap order; none elsewhere.
  std::vector<std::pair<double, double>> crowded;
  double gridX = 0, gridZ = 0;      // where s 0 lies
  int attempt = -1;                 // a grown track's: the seed's attempt its layout is (-1 hand-laid)
  // Cells of kNearCell units a side, row by row over the world: whether the line comes within reach.
  std::vector<uint8_t> near;
  int nearSide = 0;

  // The track's half width at s.
  double halfWidthAt(double s) const;
  // s taken into [0, length).
  double wrap(double s) const;
  // Whether s lies in [a, b) along the loop (a may be negative: before the lap's end).
  bool within(double s, double a, double b) const;
  // Whether (x, z) may lie within kReach of the line: false only where it surely does not.
  bool nearLine(double x, double z) const;
  // The jump whose stretches (pre-load to its end) hold s; null for none.
  const JumpPlan* jumpAt(double s) const;
};

// A jump of a skill: its height, and on the kind's track its length from the
// pre-load zone's start to the landing's end with a table top `table` long.
// A landing, where `reaching`, runs on past where the face's throw comes
// down; else it falls at 19 in 100.
double jumpHeight(int skill);
// `longLanding`: a marked open-country jump's landing, as long as its drop's
// would be (open_country.h), falling to the ground only.
double jumpLength(const TrackKind& kind, int skill, double table, bool reaching, bool drop = false,
                  bool longLanding = false);
// How far below the ground a track's drop lands its riders: 4 m on Baja and
// outdoor (their wide jump sides keep the pit's sides gentle), the big jump's
// pit in a stadium (stadium_sections.h), none elsewhere; and the grade
// the track climbs back out at.
double dropDepth(const TrackKind& kind);
constexpr double kClimbGrade = 0.15;
// The table top a jump of the kind's track is given where its straight has
// room (a shorter one, down to kTableLength, where the straight is short).
double wantedTable(const TrackKind& kind, int skill);
// The face's length (its run to the lip) for a jump with a table `table` long.
double faceLength(const TrackKind& kind, int skill, double table);
// A face curves up from the ground over its first kFaceCurve (a sharp foot
// threw riders off at speed) and rises straight at the face angle from there
// to the lip.
constexpr double kFaceCurve = 0.5;
// The face's raise `u` of the way (0-1) from its foot to its lip, of a jump `height` high.
double faceRaise(double height, double u);

bool makeTrackPlan(const TrackKind& kind, TrackPlan& plan, std::string* error);
// The kind's plan, made once (an empty plan, after printing why, should it fail).
const TrackPlan& trackPlan(const TrackKind& kind);

// The stretches of straight (s0, s1), in lap order, a run of mounds or a dip
// may take: past the start zone and off the grid, `clear` from the corners and
// the jumps, and kClearOfMarks from the checkpoint strips, the hole shot and
// the nitro stretch.
constexpr double kClearOfMarks = 200;
std::vector<std::pair<double, double>> freeStretches(const TrackPlan& plan, double clear);

}  // namespace tracks
