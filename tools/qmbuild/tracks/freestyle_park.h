// A freestyle park's jumps (every park is grown from its seed). Its big
// kicker, the computer riders' unmarked jump: an 8 m kicker whose face
// curves up to a 40 degree lip, with no table behind it: the ground falls
// away from the lip as a landing knoll, over a rounded knuckle that leaves
// the lip falling at kKnollTopDegrees (level) and steepens evenly over
// kKnollCurve to a landing that falls at kKnollLanding to kKnollDepth below
// the park's ground, round a bottom curve, and the track climbs back to the
// ground at kKnollClimb. Riders come down from 2-4 s of air falling at 50-65
// degrees, and take off from it at 5-28 m/s (the slow ones held up on its
// face): one thrown from the lip at the park's racing speed stays up 2.35 s
// and comes down 36 m past the lip, where the ground falls at 22 degrees,
// one 15 % faster 2.9 s, 50 m past it, where it falls at 30; the fastest,
// their speed capped in the air, stay up the park's "stay in the air for 3
// seconds" award and come down on the landing some 70 m past the lip. Their
// speed into the ground along its normal is some 12-15 m/s, where a knoll
// that eased from 40 to 24 degrees (and ended 64 m past the lip) took them
// at 20-25 m/s and more and sank a wheel. Then its kicker line, two or three table tops in a row on
// one straight (its first two the computer riders' marked jumps), and its
// spine, a face and a far face (its landing) over a short crest; placeJumps
// (jump_rules.cpp) lays them, the plan keeping the attempts whose line keeps
// its tables whole.
//
// The knoll, the kicker's sides and the climb out are steeper than the 20 in
// 100 the rest of the ground keeps (never steeper than kKnollSteepest); the
// park's height range is raised (kParkScaleY) so that its ground lies far
// enough above the range's floor for the pit. The kicker's straight runs
// some 225 m with its margins and the line's up to 220 m: a park takes a
// bigger world (kParkTiles) and a longer lap (kParkLapMin-kParkLapMax) than
// the kind's rules give. Every other track keeps its jumps as they were.
//
// Its drop-in: the start zone (flat from kWideBehind behind the grid to
// kWideAhead after it) stands on a deck kDeckHeight above the park's
// ground, its sides easing down over kDeckShoulder. The rider leaves the
// deck down a roll-in whose knuckle steepens evenly from level to
// kRollInSlope over kRollInKnuckle, and whose foot eases back to level over
// kRollInFoot, its foot at the start straight's narrowing's end; the
// start straight's jumps keep kJumpMargin from it (a rider thrown off the
// deck's edge at racing speed comes down 15-18 m past it). The lap comes
// back up onto the deck over the last kDeckClimb behind the start zone, on
// the start straight (a park's runs that far behind the grid: layout.cpp),
// a climb no steeper than the 20 in 100 of the park's ground, so that a
// rider finishing a lap is not thrown off it.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kKickerHeight = 800;       // the lip above the ground
constexpr double kKickerLipDegrees = 40.0;  // the face's angle at the lip
constexpr double kKnollTopDegrees = 0.0;    // the knoll's slope right behind the lip: its knuckle
constexpr double kKnollCurve = 6000;        // over which the knuckle steepens to the landing's slope
constexpr double kKnollLanding = 0.7;       // the landing's slope
constexpr double kKnollDepth = 2800;        // the bottom below the park's ground
constexpr double kKnollBottom = 3000;       // the curve from the landing's slope to the climb's
constexpr double kKnollClimb = 0.4;         // the track's climb back to the ground
constexpr double kKnollClimbTop = 1500;     // over which the climb eases to level ground
constexpr double kKnollShoulder = 3600;     // the kicker's and its pit's sides ease to the ground over this
constexpr double kKnollRunWide = 1200;      // the room beyond the pit's sides for a rider running wide off another part
constexpr double kKnollSteepest = 1.2;      // no ground of the kicker and its knoll is steeper (the pit's sides)
constexpr float kParkScaleY = 150.0f;       // a grown park's height range: 150 m, its ground 30 m above the floor
constexpr double kParkLapMin = 72000;       // a grown park's shortest lap: its legs hold the kicker and its line
constexpr double kParkLapMax = 95000;       // a grown park's longest lap
constexpr int kParkTiles = 4;               // a grown park's world: tiles a side

// The park's racing speed off the big kicker (units/s) and the angle riders
// leave it at (below the lip's: the bike does not turn all the way up a face
// this short), measured on the bike rig (bench/knoll_jump) and in the park's races.
constexpr double kKickerSpeed = 2100.0;
constexpr double kKickerThrowDegrees = 44.0;

constexpr double kRollInSlope = 0.6;    // the roll-in's steepest
constexpr double kRollInKnuckle = 700;  // over which it steepens from the deck's level
constexpr double kRollInFoot = 300;     // over which it eases back to level at its foot
constexpr double kDeckHeight = kRollInSlope * (kRollInKnuckle + kRollInFoot) / 2.0;  // 3 m
constexpr double kDeckClimb = 3000;     // the lap's climb back up onto the deck
constexpr double kDeckShoulder = 3000;  // the deck's sides ease to the ground over this

// Whether the track is a grown freestyle park (every park is).
bool grownPark(const TrackKind& kind);
// The park `kind` laid round its big kicker (its first jump), with a kicker
// line of its next kind.jumps - 2 jumps in a row on one straight and a
// spine (its last jump, of skill kSpineSkill: a face up to a lip, a crest of
// kSpineCrest and the far face, its landing, which reaches the face's throw), the
// computer riders' marks on the kicker line's first two jumps in lap order, the
// higher height range, the bigger world and the longer lap; `kind` as it is
// where no layout of its seed has room for them.
constexpr int kSpineSkill = 4;
constexpr double kSpineCrest = 200;  // the spine's crest between its faces: plain track
TrackKind withBigKicker(const TrackKind& kind);
// Whether jump j (placement order) of the track is one of its kicker line's, or its spine.
bool parkLine(const TrackKind& kind, int j);
bool parkSpine(const TrackKind& kind, int j);
// Whether jump j (placement order) of the track is its big kicker (the first placed).
bool parkKicker(const TrackKind& kind, int j);
// The kicker's face (from its foot to the lip) and its whole length, from
// the pre-load zone's start to the climb's top.
double kickerFaceLength();
double kickerLength();
// Lays the kicker from `s` (the pre-load zone's start) into `jp`: its
// stretches, height and depth (the skill and codes are the caller's).
void layKicker(JumpPlan& jp, double s);
// The height (world units) of the kicker's throw at s, past its lip: where
// the computer riders' lines run over the knoll, so that a rider on the face
// steers for a point ahead along its own climb.
double kickerFlight(const TrackPlan& plan, const JumpPlan& jp, double s);
// Whether every jump of the plan but its big kicker and its spine has its full table.
bool kickerParkTablesWhole(const TrackPlan& plan);
// How far apart (centre to centre) the kicker's stretch and its shoulders
// keep from any other part of the line: the pit's sides end short of the
// other part's track, with kKnollRunWide besides for a rider who runs wide
// off it.
double kickerClearance(const TrackKind& kind);
// The kicker's raise above the ground at s along its straight, past its lip
// (negative in the knoll's pit).
double knollRaise(const JumpPlan& jp, double s);
// The drop-in's raise above the ground at `along` units from the grid along
// the start straight (negative behind it), on the track; and at (x, z),
// eased off the start zone's border. Both 0 but on a grown park, whose
// start straight runs far enough behind the grid to hold the climb.
double deckRaiseAlong(double along);
double deckRaise(const TrackPlan& plan, double x, double z);

}  // namespace tracks
