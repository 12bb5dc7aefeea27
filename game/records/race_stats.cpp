/*
 * Turns a racer's laps, jumps and stunts into times, scores, nitros and a race place. A jump runs
 * from jumpStart to one of the two landing calls; a good landing scores its stunts, and the new
 * total may then raise the advantage level. Closing a lap compares its time with the leader
 * tables, which the racers share along with the race order and the hole-shot flag. The order is as
 * fresh as the last updateRacePosition call, and getRacePosition just looks the racer up in it.
 */
#include "game/records/race_stats.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"
#include "game/records/game_options.h"
#include "game/records/racer_bike.h"
#include "game/world/terrain_type.h"

static_assert(kHoleShotTerrain == holeShot, "the hole shot is taken on the terrain map's hole-shot code");

// Must stay in rising order: updateStuntAdvantage stops at the first threshold not reached, and
// the percentage divides by the step between neighbours.
const int32_t stuntAdvantagePointsNecessary[kStuntAdvantageLevels] = {
    3000,  6000,  9000,  12000,  15000,  18000,  21000,  24000,  27000,  30000,
    40000, 50000, 75000, 100000, 125000, 150000, 200000, 250000, 300000, 500000};

CStats* CStats::racePositions[kMaxRacers];
float CStats::leaderTimes[kMaxLaps];
int32_t CStats::leaderIndex[kMaxLaps];
int32_t CStats::numLaps;
int32_t CStats::numCheckpoints;
float CStats::startTime;
int32_t CStats::racerCount;
int32_t CStats::leaderLapCount;
int32_t CStats::holeShotAwarded;
int32_t CStats::pickupsCount;

namespace {

// One less than the array size, so that laps closed after the count has stopped still have slot 49
// to write to.
constexpr int32_t kMaxCountedLaps = kMaxLaps - 1;
constexpr float kMinAirTime = 0.5f;            // s: a shorter hop is no jump
constexpr float kHoldPointsPerUnit = 1.6667f;  // points per unit of stunt hold
constexpr int32_t kRepeatPenalty = 100;        // points off per earlier scoring of the same stunt
constexpr int32_t kMinStuntPoints = 100;
constexpr int32_t kMaxNitros = 5;

// Truncation toward zero that stays defined: NaN gives 0, values past the range its end.
int32_t truncated(float v) {
  if (!(v == v)) return 0;
  // The float constant rounds up to 2147483648, the first value an int32_t cannot hold, so the
  // test must include equality.
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The easier the difficulty, the fewer points a level needs.
float difficultyFactor() {
  // The factor multiplies the score, not the threshold: at difficulty 0, 1500 points count as 3000
  // and reach the first level when the bike's scale is 1.
  switch (gameOptions.difficulty) {
    case 0:
      return 2.0f;
    case 1:
      return 1.5f;
    default:
      return 1.0f;
  }
}

}  // namespace

CStats::CStats() {
  std::memset(_stuntsToHudStuntStrings, 0, sizeof _stuntsToHudStuntStrings);
  for (int i = 0; i < kHudStunts; ++i) _stuntsToHudStuntScores[i] = _stuntsToHudStuntRepeatScores[i] = 0;
  _stuntsToHudStuntMultiplier = _stuntsToHudNumStunts = _stuntsToHudTotalScoreThisJump = 0;
  _isStuntsToHudActive = 0;
  currentLapCount = 0;
  bikeId = -1;
  currentCheckpoint = 0;
  _currentLapTimeStamp = raceTime = _currentLapTime = _elapseTime = 0.0f;
  // Larger than a real lap time, so the first lap closed becomes the fastest.
  fastestLapTime = 1.0e8f;
  numStuntsThisJump = 0;
  stuntScore = currentStuntScore = 0;
  std::memset(stuntsPerformed, 0, sizeof stuntsPerformed);
  numStuntsPerformed = biggestStuntCombo = 0;
  biggestAirTime = 0.0f;
  holeShot = -1;
  inTargetJumpArea = inTargetLandArea = checkTargetJump = targetJumpInProgress = targetJumpCompleted = 0;
  pickupsFound = crashCount = 0;
  timeOffLeader = 0.0f;
  raceCompleted = 0;
  jumpStartTime = 0.0f;
  jumpInProgress = 0;
  longestJump = jumpDistance = jumpAirTime = 0.0f;
  jumpStartPos = qmVector3d(0.0f, 0.0f, 0.0f);
  finishTime = 1.0e8f;
  stuntAdvantageLevel = 0;

  // A ninth racer gets index 8 but no slot; its statistics still work, and getRacePosition answers
  // 1 for it.
  index = racerCount;
  if (racerCount < kMaxRacers) {
    racePositions[index] = this;
    ++racerCount;
  } else {
    x_printf("CStats: a race orders at most %d racers; racer %d is left out\n", kMaxRacers, index);
  }
}

CStats::~CStats() {
  // Destroying one racer empties the order and the leader tables for the others too, so the racers
  // of a race should go together.
  std::memset(racePositions, 0, sizeof racePositions);
  std::memset(leaderTimes, 0, sizeof leaderTimes);
  std::memset(leaderIndex, 0, sizeof leaderIndex);
  numLaps = numCheckpoints = 0;
  startTime = 0.0f;
  racerCount = leaderLapCount = holeShotAwarded = 0;
}

void CStats::setLapTime(float now) {
  // The count before this lap is the lap's index. With 48 laps done, slot 48 is written and the
  // count becomes 49; from then on slot 49 is overwritten and the count stays.
  const int32_t n = currentLapCount < 0 ? 0 : (currentLapCount > kMaxCountedLaps ? kMaxCountedLaps : currentLapCount);
  currentLapCount = n + 1 < kMaxCountedLaps ? n + 1 : kMaxCountedLaps;
  lapTimes[n] = _currentLapTime;
  if (_currentLapTime < fastestLapTime) fastestLapTime = _currentLapTime;
  // Positive when the racer got faster: 62.0 s followed by 60.5 s gives 1.5.
  _elapseTime = n > 0 ? lapTimes[n - 1] - _currentLapTime : _currentLapTime;
  // Laps beyond the options' duration leave the leader tables and the gap alone.
  if (n < gameOptions.duration) {
    const float sinceStart = now - startTime;
    if (n >= leaderLapCount) {
      // The first racer to close lap n. leaderLapCount never passes n, so the tables stay within 49.
      leaderTimes[leaderLapCount] = sinceStart;
      leaderIndex[leaderLapCount] = index;
      leaderLapCount = n + 1;
      timeOffLeader = 0.0f;
    } else {
      timeOffLeader = sinceStart - leaderTimes[n];
    }
  }
  if (currentLapCount == numLaps) raceCompleted = 1;
}

void CStats::jumpStart(qmVector3d& pos, float now) {
  jumpStartTime = now;
  jumpInProgress = 1;
  // Decided at take-off: entering the area while already in the air does not make this a target
  // jump.
  targetJumpInProgress = inTargetJumpArea == 1 ? 1 : 0;
  jumpStartPos = pos;
  numStuntsThisJump = 0;
}

void CStats::jumpLandSuccessful(qmVector3d& pos, float now) {
  // A landing with no jump open (the bike put back after a crash in the air
  // comes down) measures nothing: its air would be the race clock.
  if (jumpInProgress == 0) return;
  const float air = now - jumpStartTime;
  // A hop this short leaves the last jump's figures and the HUD summary as they were.
  if (air < kMinAirTime) return;
  // Must come before updateStuntAdvantage, which reads the total this call adds to.
  calculateStuntScore();
  if (numStuntsThisJump > biggestStuntCombo) biggestStuntCombo = numStuntsThisJump;
  updateStuntAdvantage();
  currentStuntScore = 0;
  jumpAirTime = air;
  if (air > biggestAirTime) biggestAirTime = air;
  targetJumpInProgress = 0;
  if (inTargetLandArea == 1) targetJumpCompleted = 1;
  jumpStartTime = 0.0f;
  jumpInProgress = 0;
  qmMath::qmMathVectorDistance(&jumpDistance, &jumpStartPos, &pos);
  if (jumpDistance > longestJump) longestJump = jumpDistance;
}

// Dropping the stunt count discards the stunts unscored, and closing the jump makes a later
// jumpLandSuccessful return at once. The HUD summary keeps the last scored jump.
void CStats::jumpLandFailed(float) {
  jumpStartTime = 0.0f;
  jumpInProgress = 0;
  jumpDistance = 0.0f;
  jumpAirTime = 0.0f;
  numStuntsThisJump = 0;
  if (longestJump < 0.0f) longestJump = 0.0f;
  if (biggestAirTime < 0.0f) biggestAirTime = 0.0f;
}

int32_t CStats::calculateStuntScore() {
  IRacerBike* bike = findRacerBike(bikeId);
  // The count comes from outside, so it is held to the eight slots the stunt arrays have.
  const int32_t count =
      numStuntsThisJump < 0 ? 0 : (numStuntsThisJump > kStuntsPerJump ? kStuntsPerJump : numStuntsThisJump);
  float sum = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = stuntsPerformedThisJump[i];
    // A kind outside 0-25 still scores, but has no repeat counter and so no penalty.
    const bool known = s >= 0 && s < kStuntKinds;
    // The counter rises inside this loop, so the same stunt done twice in one jump already costs
    // 100 points the second time.
    const int32_t k = known ? stuntsPerformed[s] : 0;
    int32_t points = stuntPointValue[i] - kRepeatPenalty * k;
    // The floor applies before the hold bonus: a 300-point stunt scored five times before would be
    // at -200 and gets 100, plus its hold points.
    if (points < kMinStuntPoints) points = kMinStuntPoints;
    const float value = static_cast<float>(points) + kHoldPointsPerUnit * stuntsHeldThisJump[i];
    sum += value;
    if (i < kHudStunts) {
      // The rider view's names are 80 bytes; the HUD's line holds 29 characters.
      const size_t length = strnlen(stuntName[i], sizeof _stuntsToHudStuntStrings[i] - 1);
      std::memcpy(_stuntsToHudStuntStrings[i], stuntName[i], length);
      _stuntsToHudStuntStrings[i][length] = '\0';
      _stuntsToHudStuntScores[i] = truncated(value);
      _stuntsToHudStuntRepeatScores[i] = kRepeatPenalty * k;
    }
    // Stops at 127; a wrap to a negative count would turn the penalty into a bonus.
    if (known && stuntsPerformed[s] < INT8_MAX) ++stuntsPerformed[s];
    ++numStuntsPerformed;
    if (bike != nullptr && !bike->racerIsCPU()) _isStuntsToHudActive = 1;
  }
  // One per stunt, plus one if the last was landed. A single 500-point stunt scored twice before
  // and held for 30 units is worth 500 - 200 + 50 = 350; landed, it is doubled to 700.
  const int32_t multiplier = count == 0 ? 0 : count + (stuntLanded[count - 1] ? 1 : 0);
  const int32_t total = truncated(sum * static_cast<float>(multiplier));
  _stuntsToHudStuntMultiplier = multiplier;
  _stuntsToHudTotalScoreThisJump = total;
  stuntScore += total;
  return total;
}

void CStats::updateStuntAdvantage() {
  if (stuntAdvantageLevel >= kStuntAdvantageLevels) return;
  IRacerBike* bike = findRacerBike(bikeId);
  if (bike == nullptr) return;
  const float f = difficultyFactor();
  const float scale = bike->racerStuntAdvantageScale();
  // A loop, because one jump can pass several thresholds: at difficulty 0 and scale 1, a score of
  // 3200 counts as 6400 and passes both 3000 and 6000.
  while (stuntAdvantageLevel < kStuntAdvantageLevels &&
         f * static_cast<float>(stuntScore) >=
             static_cast<float>(stuntAdvantagePointsNecessary[stuntAdvantageLevel]) * scale) {
    bike->racerFlags() |= bikeFlagBit(BIKE_NITRO_EARNED);
    int32_t& nitros = bike->racerNitrosAvailable();
    // With five nitros in hand the level still rises, so that level's nitro is not made up later.
    if (nitros < kMaxNitros) ++nitros;
    ++stuntAdvantageLevel;
  }
}

int32_t CStats::getPercentOfNextStuntAdvantage() {
  // On the last level there is no next threshold, so the answer is 0, not 100.
  if (stuntAdvantageLevel >= kStuntAdvantageLevels || stuntScore == 0) return 0;
  IRacerBike* bike = findRacerBike(bikeId);
  if (bike == nullptr) return 0;
  const float scale = bike->racerStuntAdvantageScale();
  // Level 0 measures from zero points. At factor and scale 1, a score of 7500 is on level 2,
  // between 6000 and 9000, and gives 50.
  const int32_t level = stuntAdvantageLevel < 0 ? 0 : stuntAdvantageLevel;
  const int32_t prev = level == 0 ? 0 : truncated(static_cast<float>(stuntAdvantagePointsNecessary[level - 1]) * scale);
  const int32_t next = truncated(static_cast<float>(stuntAdvantagePointsNecessary[level]) * scale);
  if (next == prev) return 0;  // equal thresholds (a scale of 0): no way to the next level to measure
  // 64 bits wide because the multiplication by 100 could overflow 32. The result relies on
  // updateStuntAdvantage having run since the last scoring; a level lagging behind would give more
  // than 100.
  const int64_t gained = truncated(difficultyFactor() * static_cast<float>(stuntScore) - static_cast<float>(prev));
  return static_cast<int32_t>(gained * 100 / (int64_t{next} - prev));
}

void CStats::calculateHoleShot() {
  // Leaves before the bike lookup and the terrain query once the hole shot is gone.
  if (holeShot != -1 || holeShotAwarded != 0) return;
  IRacerBike* bike = findRacerBike(bikeId);
  if (bike == nullptr) return;
  const qmVector3d& p = bike->racerPosition();
  takeHoleShotOn(CTerrainType::getInstance()->getTypeAtPoint(p.x, p.z));
}

void CStats::takeHoleShotOn(int32_t terrainCode) {
  // The checks are repeated because this can be called directly. The class-wide flag shuts out the
  // other racers after the first.
  if (holeShot != -1 || holeShotAwarded != 0 || terrainCode != kHoleShotTerrain) return;
  holeShot = 1;
  holeShotAwarded = 1;
}

int32_t CStats::getRacePosition() {
  // Searches by pointer because sorting moves racers between slots, while index keeps the slot
  // from construction.
  for (int32_t i = 0; i < racerCount && i < kMaxRacers; ++i) {
    if (racePositions[i] == this) return i + 1;
  }
  return 1;
}

void CStats::updateRacePosition() {
  const int32_t count = racerCount < kMaxRacers ? racerCount : kMaxRacers;
  if (count > 1) std::qsort(racePositions, static_cast<size_t>(count), sizeof racePositions[0], compareRacePosition);
}

int compareRacePosition(const void* a, const void* b) {
  // qsort passes the addresses of the array's slots, and each slot holds a CStats pointer, hence
  // the extra dereference.
  const CStats* sa = *static_cast<CStats* const*>(a);
  const CStats* sb = *static_cast<CStats* const*>(b);
  // Racers still riding share the start value 1.0e8, so they tie here and are ordered by progress,
  // behind those with a smaller finish time.
  if (sa->finishTime != sb->finishTime) return sa->finishTime < sb->finishTime ? -1 : 1;
  if (sa->currentLapCount != sb->currentLapCount) return sa->currentLapCount > sb->currentLapCount ? -1 : 1;
  // A bike that is not served counts as at the start of the track.
  IRacerBike* ba = findRacerBike(sa->bikeId);
  IRacerBike* bb = findRacerBike(sb->bikeId);
  const uint32_t ca = ba != nullptr ? ba->racerCurrentCheckPoint() : 0;
  const uint32_t cb = bb != nullptr ? bb->racerCurrentCheckPoint() : 0;
  if (ca != cb) return ca > cb ? -1 : 1;
  const float wa = ba != nullptr ? ba->racerCurWayTime() : 0.0f;
  const float wb = bb != nullptr ? bb->racerCurWayTime() : 0.0f;
  if (wa != wb) return wa > wb ? -1 : 1;
  // qsort does not keep the order of equal elements, so racers level on all four may swap places
  // between sorts.
  return 0;
}
