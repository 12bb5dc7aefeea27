// The supercross shapes of a stadium track, hand-laid (i04) or grown: what each jump is between
// its lip and its landing's top (a table top, a double or triple whose gap
// lies down at the ground, a step-up onto a landing higher than the lip, a
// step-down onto a lower one), and the runs of small mounds on the straights
// the jumps leave free (a rhythm section of close doubles, a row of whoops).
//
// Every slope these shapes add is at most kSectionSlope (a rider who falls
// short rolls up or down it), so only the jumps' faces are steep. The jump
// shapes keep each jump's stretches and codes (centre_line.h): only the
// ground between table0 and landing0 and the lip's height change. The mound
// runs carry no codes: they are the track's plain surface, raised.
//
// Lengths and heights are world units (centimetres); s is arc length along
// line 0. Called by the jump rules (jump_rules.cpp) and the ground (heights.cpp);
// the other kinds are left as they are. The hand-laid stadium keeps its
// layout and lap; its jumps are sized, shaped and marked as a grown one's.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kSectionSlope = 0.19;       // the steepest side of a gap, a mound or a whoop
constexpr double kStepUpRise = 50;           // a step-up's landing top above its lip
constexpr double kStepDownFall = 70;         // a step-down's landing top below its lip
constexpr double kTripleMound = 60;          // the small mound in a triple's gap
constexpr double kRhythmLandingSlope = 0.1;  // a rhythm double's landing mound's far side: gentler than the throw

// The big jump is sized for the speed computer riders leave its steep face at
// (measured on the racing line: 18-26 m/s, most near 21), not for the
// stadium's 26.5 m/s off its gentler faces: sized for that, most riders fell
// short into its gap. Its landing falls on into a pit kBigJumpPit below the
// floor, climbing back out at kClimbGrade, so that the faster riders, who
// fly past the landing's top, come down on a down slope and stay up longer
// (the floor lies 3 m above the world's lowest height; the pit's sides, eased
// over kShoulder, stay under 20 in 100).
constexpr double kBigJumpTakeOff = 2100;
constexpr double kBigJumpPit = 280;
// The way from the big jump's lip to its landing's foot: a computer rider
// weighs a stunt against the time it takes over it, so it stays as long as
// the jump sized for 26.5 m/s had it (its landing falling gentler than 19 in
// 100), with the pit or without it (where no straight has room for the pit).
constexpr double kBigJumpWay = 5440;

// A grown stadium's longest lap (its supercross floor, supercross_floor.h):
// an outline carved into legs and 180s runs longer than a box round the big
// jump's straight.
constexpr double kFloorLapMax = 95000;

// Whether the kind's track is a stadium, hand-laid or grown (the only tracks these shapes go on).
bool stadiumTrack(const TrackKind& kind);

// A stadium's skills: the kind's drawn skills with the first AI-marked
// jump made the skill-4 one, the others of skill 2 or 3; the computer
// riders' mark then moves to the big jump's place in lap order (the big
// jump is placed first, on the first straight with room for it).
void stadiumSkills(TrackKind& kind);
// Whether a jump of the skill is the kind's big jump (a stadium's
// skill-4 jump, the computer riders' marked one), which takes its straight's whole spare as a run-up.
bool bigJump(const TrackKind& kind, int skill);
// The big jump's place among the kind's jumps as they are placed (its first
// of skill 4); -1 off a stadium.
int bigJumpIndex(const TrackKind& kind);
// Whether the plan's first AI-marked jump (lap order) is its big one, where
// the computer riders, who pick stunts only on marked jumps, have the air for them.
bool bigJumpMarked(const TrackKind& kind, const TrackPlan& plan);

// Each jump's shape, drawn from the track's seed among those its table has
// room for: the big jump a triple where it fits, else a double, else a table
// top; where it is no triple, the first other jump with room for one a
// triple; at least one other double where one fits. Leaves the plan as it
// is off a stadium.
void shapeStadiumJumps(const TrackKind& kind, TrackPlan& plan);
// The ground's raise along a jump at s in [table0, landing0): the table top
// at the lip's height, or the gap's sides falling at kSectionSlope from the
// lip and to the landing's top, down to the ground (and a triple's mound).
double gapRaise(const JumpPlan& j, double s);

// The rhythm section and the whoops, on stretches of straights clear of the
// jumps, the checkpoint strips, the hole shot and the nitro stretch, sized by
// the stadium's take-off speed; none where no straight has room. On a grown
// floor the whoops come first: the rhythm section takes the longest stretch
// only where another still holds the whoops.
void placeStadiumRollers(const TrackKind& kind, TrackPlan& plan);
// The mounds' raise at (x, z), across the track and eased over their shoulders.
double rollerRaise(const TrackPlan& plan, double x, double z);
// Along a run at s (its centre line, no shoulder): the raise; 0 off every run.
double rollerRaiseAt(const TrackPlan& plan, double s);

// Whether the plan's big jump has its full table and its pit, alone on its
// straight (so with the straight's spare as its run-up): on short straights
// it gets neither, and riders overshoot its short landing; true off a
// stadium. makeTrackPlan looks on past the seed's first layout that keeps the
// rules for one where it holds, turning right where that first one does
// (hasRightHander), and takes the first where none does.
bool bigJumpFlies(const TrackPlan& plan);
// Whether a grown stadium's plan has all a floor asks: a row of whoops, and
// the nitro stretch on the big jump's straight, ending within 5 m of its
// pre-load zone (the boost still pushes at the lip).
bool floorComplete(const TrackPlan& plan);
// Whether the line turns right anywhere (more than 10 degrees): a stadium
// floor's right-handed hairpin.
bool hasRightHander(const TrackPlan& plan);

// How far a throw off a lip at angle `angle` (radians) and speed `speed`
// (units/s) carries over level ground back to the lip's height.
double throwReach(double speed, double angle);

}  // namespace tracks
