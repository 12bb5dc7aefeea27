// CAIPreCalc: what every decision module of one decision reads, gathered once:
// the rider's bike, a snapshot of up to seven rivals, the ground type and
// height under the bike, and the near and far look-ahead on the rider's
// racing line. It also sets the rider's crash scale from the catch-up lead
// (setBikeStability) and measures race progress between bikes (relBikePos).
// It also reads how tight the line bends ahead: bendSpeed, the fastest the
// bike may go now and still slow, braking as a bike can, to what each bend
// within kBendLookAhead lets it through at. And it reads whether the
// bike's throw off the next jump's lip would carry it past that jump's short
// landing (kThrowPastLanding, jumpThrow; off Baja only under the take-off
// help's speed and off unmarked jumps). Before a jump it reads whether the flight a nitro fired now, or a
// pre-load, would give still comes down on the jump's landing (kNitroLands, kPreLoadLands): the riders fire
// and pre-load there of their own choice.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/world/spline_manager.h"

class CModel;
class PhysBike;
class CAIBikeIter;

class CAIPreCalc {
 public:
  struct basicBikeInfo {
    qmVector3d bikePos{0.0f, 0.0f, 0.0f};
    qmVector3d bikeVel{0.0f, 0.0f, 0.0f};  // speed units: linear velocity x 100
    qmVector3d bikeFor{0.0f, 0.0f, 0.0f};
    int32_t lapNum = 0;
  };
  // Line directions are not normalised: their length is the speed the line asks for there.
  struct splineReturnInfo {
    qmVector3d forwardNearPos{0.0f, 0.0f, 0.0f};
    qmVector3d forwardFarPos{0.0f, 0.0f, 0.0f};
    qmVector3d AtVel{0.0f, 0.0f, 0.0f};
    qmVector3d NearVel{0.0f, 0.0f, 0.0f};
    qmVector3d FarVel{0.0f, 0.0f, 0.0f};
  };

  static constexpr int kMaxRivals = 7;
  // preFlags
  static constexpr uint32_t kAltLine = 0x1;
  static constexpr uint32_t kPreLoadWindow = 0x2;
  static constexpr uint32_t kSlideBreakAway = 0x4;
  // On the ground, a jump's face lies ahead (within kFaceLookAhead, or kFaceLookAheadTime at the bike's speed) and
  // the bike is faster than the face's
  // take-off help starts at: the help would set it climbing the face at the help's speed.
  static constexpr uint32_t kFaceTooFast = 0x8;
  // On nitro ground, a jump's face lies within kNitroReachTime at the nitro's speed along the bike's velocity,
  // or within kNitroBurnTime along the rider's line (round a bend, where the look along the velocity misses
  // it): a nitro fired now would carry the bike into the face far over the take-off help's speed.
  static constexpr uint32_t kFaceInNitroReach = 0x20;
  static constexpr float kNitroReachTime = 4.0f;  // the nitro's push (2.5 s) and its brake back to top speed
  // The nitro's push and hold alone: a face farther along the line meets a bike the nitro has stopped
  // pushing, braking back to top speed, and the face rule takes it off the throttle. Looking along the line
  // the whole kNitroReachTime held back nitros that came down in time, and cost riders seconds a race.
  static constexpr float kNitroBurnTime = 2.5f;
  // With kFaceInNitroReach: a nitro fired now still lands the bike. Either it is spent by the lip, the bike
  // no more than kNitroSpentMargin over the take-off help's speed at the face's foot (the help takes the jump
  // as it takes any), or it burns at the lip, the bike no faster than kNitroFaceSpeed at the foot (a nitro
  // pushes on up the face: a bike on it at 27.5 m/s put its front wheel into the stadium's big face), and
  // the bike's own estimate of its flight off the lip without the help (PhysBike::foreseeFlight) comes down
  // on the jump's landing (kLandingReach). The nitro is then the rider's choice, whatever the face rules say.
  // Not on Baja.
  static constexpr uint32_t kNitroLands = 0x200;
  static constexpr float kNitroSpentMargin = 2.0f;  // m/s
  static constexpr float kNitroFaceSpeed = 25.0f;   // m/s at the face's foot
  static constexpr float kFaceLookAhead = 4000.0f;  // units along the bike's velocity, at least
  static constexpr float kFaceLookAheadTime = 2.5f;  // seconds at the bike's speed, where that is farther
  // The bike shows a stunt: its rider view has started the stunt asked for and
  // has not yet come near the motion's end (PhysBike::inStunt).
  static constexpr uint32_t kStuntShown = 0x10;
  // The bike is faster than the take-off help's threshold: only then does the help take a jump whose
  // pre-load succeeded and carry the pre-load's lift onto the jump's landing. Slower, the lift flies the
  // bike unguided, higher and longer than the jump was built for, down onto its landing hard enough to sink a
  // wheel into the ground.
  static constexpr uint32_t kLiftGuided = 0x40;
  // On ground marked for the pre-load, slower than kLiftGuided asks: the bike's own estimate of the flight a
  // pre-load would give (PhysBike::foreseeFlight: its push and lift, the help as the bike's speed has it, run
  // up square to the jump's lip) comes down on the jump's landing, between its top and its foot
  // (kLandingReach of it), not past it onto the flat. The pre-load is then the rider's choice: the long
  // flights it gives land (up to 3 s off an outdoor world's biggest jumps). Not on Baja (no help acts there).
  static constexpr uint32_t kPreLoadLands = 0x100;
  static constexpr float kLandingReach = 1.0f;  // of the landing, from its top
  // On the ground, a jump's face lies ahead (as for kFaceTooFast) and the bike's speed (a throttled rider
  // holds it up the face: the climb is not taken off it) throws it past two thirds of the jump's landing,
  // onto a landing whose foot a throw a little longer overshoots falling harder than kHardFall: flights off
  // one lip spread some 5 m, and the long ones come down on the flat ground past the foot, where so hard a
  // fall sinks a wheel into it. On Baja, where no take-off help acts, at any speed; elsewhere under the
  // help's threshold, off a jump no mark names, onto a short landing only (kShortLanding, units: a 2.5 m
  // table's landing falling at 19 in 100 is 13 m): the landings grown to reach the throw and the parks'
  // knolls hold the long flights.
  static constexpr uint32_t kThrowPastLanding = 0x80;
  static constexpr float kShortLanding = 1500.0f;
  static constexpr float kHardFall = 13.0f;  // m/s down onto the ground past a landing's foot

  // The bends the line ahead is read for. A bend's speed is sqrt(grip x R), R the radius of the turn
  // the line makes over kBendWindow centred on a point (its length over the heading it turns through
  // there: a 180 of 12 m reads about 13 m, a square corner about 25 m) widened by what cutting it
  // across the track gains. Only a hairpin's turn (2 radians or more over the window) binds. The bike
  // may ride now at sqrt(v^2 + 2 x braking x d) for a bend d ahead at v.
  static constexpr float kBendStep = 250.0f;       // units along the line between samples
  static constexpr float kBendWindow = 4000.0f;    // units of line a bend's turn is measured over
  static constexpr float kBendLookAhead = 9000.0f;  // units ahead of the bike, the window's centre
  static constexpr float kNoBend = 1.0e9f;         // bendSpeed where the line ahead sets no bound

  CAIPreCalc() = default;

  // Fills the snapshot for the bike at object index `bikeID` (zeros when there is none).
  void setBike(int bikeID);
  bool firstBike(basicBikeInfo& info);
  bool nextBike(basicBikeInfo& info);
  // The other bike's lead over this rider, in laps (positive: it is ahead).
  float relBikePos(int otherBikeID);
  // Sets the rider's crash scale from the chase target's lead.
  void setBikeStability(float rel);
  // Ticks (60 a second) until the bike lands, the lean held now let go after this picture (as a stunt's buttons
  // take the stick); with `byPitchRule`, the rider riding on in the air leaning by its pitch rule. Without a bike
  // the stored ticksToLand.
  uint32_t getLandTime(bool byPitchRule = false);
  // Height above the ground beyond which the bike counts as in the air:
  // 5 + 100 x the radius of its second wheel.
  float airHeight() const;
  bool inAir() const { return aboveGround > airHeight(); }
  // In the air, the ground where the bike flying as it does now touches down: its direction along the
  // bike's heading (unit, y down, in the heading's upright plane), whether it falls more steeply than
  // kSteepLanding, and how far the bike's nose points above it (degrees, negative below). A bike that comes
  // down with its nose far off the ground's slope sinks a wheel into it or crashes on the landing's pitch.
  // Read once a decision (the flight is foreseen on the first call); `foreseen` false on the ground or
  // when no touchdown can be foreseen.
  struct Landing {
    bool foreseen = false;
    bool steep = false;
    qmVector3d dir{0.0f, 0.0f, 0.0f};
    float noseAbove = 0.0f;
  };
  const Landing& landing();
  static constexpr float kSteepLanding = 20.0f;  // degrees the landing falls, at least
  // The landing as read: landing() fills it on its first call (landRead); a pre-computation built by hand
  // gives its own by setting both.
  bool landRead = false;
  Landing land;

  int32_t myBikeID = -1;
  CModel* pModel = nullptr;
  PhysBike* pBike = nullptr;
  float curWayTime = 0.0f;
  int32_t terrTypeStorage = 0;
  int32_t curOtherBike = 0;
  int32_t otherBikeCount = 0;
  float aboveGround = 0.0f;
  basicBikeInfo bikeInfo;
  basicBikeInfo otherBikes[kMaxRivals];
  splineReturnInfo splineData;
  CAIBikeIter* bikeIter = nullptr;
  int32_t difficulty = 2;  // the level the rider rides at now: the catch-up moves it one up or down
  int32_t level = 2;       // the rider's own level, which its stunts keep whatever the catch-up does
  uint32_t preFlags = 0;
  uint32_t ticksToLand = 0;
  int32_t numFrames = 1;
  // Speed units: the fastest the bike may go now and still slow in time for every bend ahead;
  // kNoBend when the line ahead sets no bound (or cannot be read).
  float bendSpeed = kNoBend;

 private:
  void fillSplineData();
  void readBends(SplineType line);
};

// A jump's throw: a bike leaving a lip at `lipSpeed` m/s, rising at `lipGrade` (rise over run), under the
// world's gravity alone; it comes down to `drop` m below the lip `reach` m past it (measured flat), falling at
// `fall` m/s. Zeros when it never falls that far (a drop above the lip it cannot climb to).
struct JumpThrow {
  float reach = 0.0f;
  float fall = 0.0f;
};
JumpThrow jumpThrow(float lipSpeed, float lipGrade, float drop);

// The snapshot of one bike.
CAIPreCalc::basicBikeInfo aiBikeSnapshot(const PhysBike& bike);
// The PhysBike at a model object index, or null.
PhysBike* aiBikeAt(int bikeID);
