// CStats: one racer's race statistics, owned by the racer's bike: laps and
// lap times, the leader gaps, jumps, the stunts of each jump and their
// scores, the stunt advantage levels that earn nitros, the hole shot and the
// race order. The bike feeds it (setLapTime, the jump calls,
// calculateHoleShot), the rider view records each stunt of a jump, the race
// frame sorts the order; the track bonuses, the heads-up display and the race
// end read it. Times in seconds of race time, positions in game units.
//
// Class-wide members are shared by the racers of the one race: the race order
// (at most 8 racers), the leader times per lap, the hole-shot flag. Each
// racer's destruction clears them, so the next race starts from zero. The
// owning bike is looked up by `bikeId` (racer_bike.h); a bike that is not
// served adds nothing that needs it (no nitros, no HUD flag, no hole shot).
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

constexpr int kMaxRacers = 8;
constexpr int kMaxLaps = 50;       // lap times kept; at most 49 laps are counted
constexpr int kStuntsPerJump = 8;  // stunts recorded per jump
constexpr int kHudStunts = 3;      // stunts of a jump the HUD summary shows
constexpr int kStuntAdvantageLevels = 20;
constexpr int kStuntKinds = 26;            // stuntName values 0-25
constexpr int32_t kHoleShotTerrain = 124;  // the terrain-type map's code of the hole-shot zone (`holeShot`)

// Stunt score a racer needs for each advantage level (times the bike's stunt advantage scale).
extern const int32_t stuntAdvantagePointsNecessary[kStuntAdvantageLevels];

class CStats {
 public:
  // Starts the racer's statistics and enters it in the race order at `index`
  // = the racers made so far (a racer past the eighth is left out of it).
  CStats();
  // Clears the class-wide members (not pickupsCount).
  ~CStats();
  CStats(const CStats&) = delete;
  CStats& operator=(const CStats&) = delete;

  // The bike closed a lap at race time `now` (the lap's time is in _currentLapTime).
  void setLapTime(float now);
  void jumpStart(qmVector3d& pos, float now);
  // A landing: scores the jump's stunts and closes it, unless the bike was in the air under 0.5 s or no
  // jump is open (a crash closed it).
  void jumpLandSuccessful(qmVector3d& pos, float now);
  // A crash on landing: the jump's stunts score nothing.
  void jumpLandFailed(float now);
  // Scores the jump's stunts into stuntScore and the HUD summary; returns the jump's total.
  int32_t calculateStuntScore();
  // Raises the advantage level while the stunt score reaches the next threshold, a nitro per level.
  void updateStuntAdvantage();
  // How far the stunt score is from the last threshold to the next, 0-100.
  int32_t getPercentOfNextStuntAdvantage();
  // The first racer on the hole-shot terrain (the terrain-type map under the
  // bike's x and z) takes the hole shot, once per race.
  void calculateHoleShot();
  // The hole-shot rule for the terrain code under the bike.
  void takeHoleShotOn(int32_t terrainCode);
  // 1 + this racer's place in the race order; 1 when it is not in it.
  int32_t getRacePosition();
  // Sorts the race order (compareRacePosition).
  static void updateRacePosition();

  // The summary of the last scored jump for the HUD's stunt list.
  char _stuntsToHudStuntStrings[kHudStunts][30];
  int32_t _stuntsToHudStuntScores[kHudStunts];
  int32_t _stuntsToHudStuntRepeatScores[kHudStunts];
  int32_t _stuntsToHudStuntMultiplier;
  int32_t _stuntsToHudNumStunts;
  int32_t _stuntsToHudTotalScoreThisJump;
  int32_t _isStuntsToHudActive;

  int32_t currentLapCount;  // laps completed, at most 49
  float lapTimes[kMaxLaps];
  int32_t bikeId;  // the owning bike's object index, set by the bike
  int32_t index;   // slot in racePositions, number in the leader tables
  int32_t currentCheckpoint;
  float _currentLapTimeStamp;  // race time at which the current lap began
  float raceTime;
  float _currentLapTime;  // kept by the bike
  float _elapseTime;      // last lap's split: the lap before minus this one (the first lap: its time)
  float fastestLapTime;

  // The jump in progress, written by the rider view.
  int32_t numStuntsThisJump;
  int32_t stuntsPerformedThisJump[kStuntsPerJump];  // stuntName values
  float stuntsHeldThisJump[kStuntsPerJump];         // hold amount
  int32_t stuntPointValue[kStuntsPerJump];
  char stuntName[kStuntsPerJump][80];
  uint8_t stuntLanded[kStuntsPerJump];

  int32_t stuntScore;  // the race's total
  int32_t currentStuntScore;
  int8_t stuntsPerformed[kStuntKinds];  // times each stunt was scored this race
  int32_t numStuntsPerformed;
  int32_t biggestStuntCombo;  // most stunts in one scored jump
  float biggestAirTime;
  int32_t holeShot;  // -1 not taken by this racer, 1 taken
  uint8_t inTargetJumpArea;
  uint8_t inTargetLandArea;
  uint8_t checkTargetJump;
  uint8_t targetJumpInProgress;
  uint8_t targetJumpCompleted;
  int32_t pickupsFound;
  int32_t crashCount;  // crashes this race: each start of a crash sequence, the world-edge throw too
  float timeOffLeader;  // s behind the leader's completion of the same lap
  uint8_t raceCompleted;
  float jumpStartTime;
  uint8_t jumpInProgress;
  float longestJump;  // game units
  qmVector3d jumpStartPos;
  float jumpDistance;
  float jumpAirTime;
  float finishTime;             // 1.0e8 until finished
  int32_t stuntAdvantageLevel;  // 0-20, only rises

  static CStats* racePositions[kMaxRacers];  // the race order
  static float leaderTimes[kMaxLaps];        // the first completion of each lap, from startTime
  static int32_t leaderIndex[kMaxLaps];      // that racer's index
  static int32_t numLaps;                    // the options' duration, set by the race
  static int32_t numCheckpoints;
  static float startTime;  // race time when the gate opened
  static int32_t racerCount;
  static int32_t leaderLapCount;  // laps that have a leader time
  static int32_t holeShotAwarded;
  static int32_t pickupsCount;  // pickups on the track, from its PICKUP_ICON award
};

// The race order of two racers (CStats pointers): finished first (earlier
// finish first), then more laps, then the later checkpoint (unsigned), then
// further along the track; 0 when all four are equal.
int compareRacePosition(const void* a, const void* b);
