// CAIStuntDM: the third module. On a jump taken from ground marked for
// stunts (a jump face, or the pre-load stretch with the bike's pre-load
// window open), or on any jump whose air is long (kLongAirTicks to landing,
// kSkilledLongAirTicks at level 3, with a wider margin),
// once the bike is high enough for the bike controller to walk the stunt tree,
// it picks a stunt that fits the time to landing (stuntNeed), a bigger one the
// higher the level and the longer the air (chooseStunt), and where the air
// holds a chain of them (chainLinks), one that leaves room for the rest;
// fetches its direction list from the stunt tree and feeds it to the bike
// control one direction per decision with the stunt buttons held (onto a
// steep landing only once the bike is pitched near square to it, with the
// least margin: a stunt leaves the pitch as it is to touchdown). The
// buttons stay down until the bike shows the stunt started (the rider view
// may be blending another motion in when it is first asked for), and once
// the stunt's motion nears its end a further stunt is picked while the air
// left allows one. A link with more to follow is not held, so that its
// motion plays on to the next. On the ground it now and then asks
// for a wheelie. Every call writes the rider's heading and full speed into
// the working packet, so the modules after it start from them.
#pragma once

#include <cstdint>

#include "game/ai/decision_maker.h"
#include "game/records/stunt_tree.h"

// What a stunt needs and what it does once picked.
struct StuntNeed {
  bool performed;     // the time to landing exceeds the stunt's need
  bool hold;          // hold the last direction until the stunt time runs out
  int32_t stuntTime;  // physics ticks the stunt runs for (airTime and topAirTime)
};
// `margin`: stuntMargin, 18 at levels 1 (22 on a stadium) and 3 and 16 at level 2 (32 at least off
// a jump no mark names, 18 at most onto a steep landing); `ticks`: ticks to landing.
// A held stunt is held for at most 75 ticks, so that long air leaves room for another.
StuntNeed stuntNeed(stuntName stunt, int32_t margin, int32_t ticks);
int32_t stuntMargin(int level, bool stadium = false);
// The stunts a rider of `difficulty` plans to chain into `ticks` of air, the
// first picked now, with `done` of the jump's chain already played: at level
// 3, as many of the quickest as fit (each but the last played whole, the last
// to where it may land) where the chain comes to three or more; else one, its
// later stunts coming only where the air left after it allows; 0 when none
// fits.
int32_t chainLinks(int difficulty, int32_t margin, int32_t ticks, int32_t done = 0);
// Ticks a stunt played whole as a link takes of a chain's air, from its pick
// to the next link's start: its motion, its entry and the view's blends into
// it and back to riding, less the five frames before its end at which the
// next link is picked; 0 for no stunt. The quickest stunt's.
int32_t stuntLinkTicks(stuntName stunt);
int32_t quickestLinkTicks();
// The stunt a rider of `difficulty` picks with `ticks` to landing: of the
// stunts that fit (stuntNeed), and that leave room for the rest of the chain
// it plans (chainLinks), ranked by their points, `draw` chooses among the top
// third at level 3, the top two thirds at level 2, all at level 1;
// STUNT_INVALID when none fits. So the longer the air, the bigger the stunts,
// and a skilled rider chains them where the air allows. At level 3 a stunt
// ranks by what it scores now: `repeats` (by stuntName, when given) counts
// the rider's earlier plays of each, and the racers' statistics score a
// repeat 100 points less each time (100 at least).
stuntName chooseStunt(int difficulty, int32_t margin, int32_t ticks, uint32_t draw, int32_t done = 0,
                      const uint8_t* repeats = nullptr);

// Whether the bike may start a stunt as it is pitched: true unless it flies onto a steep landing
// (CAIPreCalc::landing) with its nose more than 30 degrees off the landing's slope.
bool squareToLanding(CAIPreCalc& pre);

class CAIStuntDM : public CAIDecisionModule {
 public:
  static constexpr uint32_t kNeutralInserted = 0x1;
  static constexpr uint32_t kHoldLast = 0x4;
  static constexpr uint32_t kMarkedWindow = 30;  // decisions a marked ground counts after the rider left it
  static constexpr int32_t kMaxStuntsAJump = 8;  // as many as the racers' statistics keep for a jump

  float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override;

  int32_t wheelieTime = 0;
  int32_t wheelieCheck = 0;
  int32_t airTime = -1;  // ticks of stunt left; -1 on the ground, 0 no stunt running
  int32_t topAirTime = 0;
  uint32_t caughtALoad = kMarkedWindow + 1;
  uint32_t caughtADouble = kMarkedWindow + 1;
  stuntName airType = STUNT_INVALID;
  uint32_t stuntIndex = 0;
  stuntDir stuntInstructions[kStuntInstructionEntries] = {DIR_NUM_DIRS};
  stuntType stuntI2 = STUNT_TYPE_A;
  uint32_t stuntFlags = 0;
  // Whether a picked stunt still feeds its list: a stunt without hold
  // finishes its list even when its time runs out first (at a stride of 2 or
  // more its ten ticks last fewer decisions than the list has entries), and
  // any stunt keeps its buttons until the bike shows it.
  bool sequenceRunning = false;
  // The jump's pick, for tests and logs: the ticks to landing it was weighed
  // with (a later stunt of the jump's less the view's blend back from the one
  // before), the margin, and whether the stunt was performed.
  int32_t pickTicks = 0;
  // The time to land itself at the pick, as the landing estimate gave it for
  // the flight that follows (with the stunt when it is performed, else ridden
  // on by the rider's pitch rule): what a flight's real time is measured
  // against.
  int32_t pickLandTicks = 0;
  int32_t pickMargin = 0;
  bool pickPerformed = false;
  uint32_t picks = 0;  // stunts picked (performed or refused) since construction
  int32_t stuntsThisJump = 0;  // stunts performed in this jump
  int32_t showWait = 0;        // ticks the buttons have waited, the directions in, for the stunt to show
  bool shown = false;          // the bike has shown the stunt running
  bool chaining = false;       // another stunt may follow in this jump
  bool unmarked = false;       // this jump was taken off ground no mark names
  bool squaring = false;       // a stunt waits for the bike to pitch square to a steep landing
  // Stunts performed this race, by stuntName (saturating): a skilled rider's chooser weighs its repeats.
  uint8_t repeats[STUNT_NUM_STUNTS] = {};

 private:
  void pick(CAIPreCalc& pre);
};
