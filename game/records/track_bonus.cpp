/*
 * Keeps a race's awards in one class-wide table and tests each racer's statistics against it.
 * addTrackBonusBlock passes the slots of a block to addTrackBonusAward, which appends them. In
 * update, a bike's CTrackBonus compares the table with that bike's statistics, stores the result
 * as one bit per award type and raises the bike's event flags. The table must be filled before the
 * first update, since an empty one counts as fully received and ends the testing.
 */
#include "game/records/track_bonus.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "game/records/race_stats.h"
#include "game/records/racer_bike.h"

_TrackBonusAward CTrackBonus::trackBonusAwards[kTrackBonusSlots];
int32_t CTrackBonus::numTrackBonuses = 0;

namespace {

constexpr int32_t kLastBonusType = JUMP_OVER;

bool knownType(int32_t type) { return type >= 0 && type <= kLastBonusType; }

// The value as an integer, truncated toward zero, when it has one; NaN and values past the range have none.
bool countOf(float value, int32_t* out) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. 2.9
  // gives 2.
  if (!(value > -2147483649.0f && value < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// A STUNT_SPECIFIC value names a stunt only as a whole number 0-25.
bool stuntOf(float value, int32_t* out) {
  if (!(value >= 0.0f && value <= static_cast<float>(kStuntKinds - 1))) return false;
  const int32_t s = static_cast<int32_t>(value);
  if (static_cast<float>(s) != value) return false;
  *out = s;
  return true;
}

// At most 99 characters of `text` (which need not be terminated within them), then a terminator.
void copyText(char (&to)[kTrackBonusTextBytes], const char* text) {
  std::memset(to, 0, sizeof to);
  // Copies at most 99 bytes, so the last zero from the memset stays as the terminator.
  if (text != nullptr) std::memcpy(to, text, strnlen(text, sizeof to - 1));
}

// Times must be strictly below the award's value, while air time and counts need only reach it.
// Counts are truncated first, so a STUNT_NUMBER value of 3.7 is met by 3 stunts.
bool received(const _TrackBonusAward& award, const CStats& s) {
  int32_t n = 0;
  switch (award.bonusType) {
    case STAT_HOLE_SHOT:
      return s.holeShot == 1;
    case STAT_FASTEST_LAP:
      return s.fastestLapTime < award.bonusValue;
    case STAT_FASTEST_RACE:
      return s.raceCompleted != 0 && s.raceTime < award.bonusValue;
    case STAT_BIGGEST_AIR:
      return s.biggestAirTime >= award.bonusValue;
    case STUNT_SPECIFIC:
      return stuntOf(award.bonusValue, &n) && s.stuntsPerformed[n] != 0;
    case STUNT_NUMBER:
      return countOf(award.bonusValue, &n) && s.numStuntsPerformed >= n;
    case STUNT_COMBO:
      return countOf(award.bonusValue, &n) && s.biggestStuntCombo >= n;
    case STUNT_SCORE:
      return countOf(award.bonusValue, &n) && s.stuntScore >= n;
    case PICKUP_ICON:
      return s.pickupsFound == CStats::pickupsCount;
    case JUMP_OVER:
      return s.targetJumpCompleted == 1;
    default:
      return false;
  }
}

}  // namespace

CTrackBonus::CTrackBonus() : currentBonusAwarded(-1), awardRecieved(0), allAwardsRecieved(0) {}

// One instance going away empties the table for the others too, so add a race's awards after the
// previous instances are destroyed.
CTrackBonus::~CTrackBonus() { numTrackBonuses = 0; }

void CTrackBonus::update(IRacerBike* bike) {
  if (allAwardsRecieved != 0 || bike == nullptr) return;
  const CStats& stats = bike->racerStats();
  const int32_t count = numTrackBonuses < kTrackBonusSlots ? numTrackBonuses : kTrackBonusSlots;
  int32_t already = 0;
  for (int32_t i = 0; i < count; ++i) {
    const _TrackBonusAward& award = trackBonusAwards[i];
    // Also keeps the shift below in range. Such an award is never added to already, so the
    // all-received flag cannot come while it is in the table.
    if (!knownType(award.bonusType)) continue;
    const uint32_t bit = 1u << award.bonusType;
    // The bit belongs to the type, so once one award is won a second of the same type counts as
    // received.
    if (awardRecieved & bit) {
      ++already;
      continue;
    }
    if (!received(award, stats)) continue;
    awardRecieved |= bit;
    // When one call wins several awards, the last in table order stays here.
    currentBonusAwarded = i;
    bike->racerFlags() |= bikeFlagBit(award.bonusType == STAT_HOLE_SHOT ? BIKE_HOLESHOT : BIKE_TRACK_BONUS_RECIEVED);
  }
  // Awards received during this call count from the next one, so the all-received flag comes a frame later.
  if (already == numTrackBonuses) {
    // With two awards both won in call 5, already is 0 there and reaches 2 in call 6.
    allAwardsRecieved = 1;
    bike->racerFlags() |= bikeFlagBit(BIKE_ALL_TRACK_BONUS_RECIEVED);
  }
}

int32_t CTrackBonus::addTrackBonusAward(TRACK_BONUS_TYPE type, float value, const char* text, const char* recText) {
  if (type == TRACK_BONUS_NONE || numTrackBonuses < 0 || numTrackBonuses >= kTrackBonusSlots) return -1;
  const int32_t index = numTrackBonuses;
  if (type == PICKUP_ICON) {
    int32_t pickups = 0;
    // A count that is no integer leaves no count a racer can match.
    CStats::pickupsCount = countOf(value, &pickups) ? pickups : -1;
  }
  int32_t stunt = 0;
  if (type == STUNT_SPECIFIC && !stuntOf(value, &stunt))
    x_printf("CTrackBonus: award %d names stunt %g, not one of 0-25; it is never received\n", index,
             static_cast<double>(value));
  _TrackBonusAward& award = trackBonusAwards[index];
  award.bonusType = type;
  award.bonusValue = value;
  copyText(award.bonusFlavorText, text);
  copyText(award.bonusFlavorRecText, recText);
  ++numTrackBonuses;
  return index;
}

int32_t CTrackBonus::addTrackBonusBlock(const void* block, int32_t length) {
  if (block == nullptr || length < kTrackBonusBlockBytes) {
    x_printf("CTrackBonus: a %d-byte bonus block is shorter than %d bytes; the track has no awards\n",
             block == nullptr ? 0 : length, kTrackBonusBlockBytes);
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(block);
  int32_t added = 0;
  // Slot 2 has its type at 8, value at 28, text at 240 and received text at 740; slot 4 ends the
  // block at 540 + 500 = 1040.
  for (int slot = 0; slot < kTrackBonusSlots; ++slot) {
    int32_t type;
    float value;
    std::memcpy(&type, bytes + 4 * slot, 4);
    std::memcpy(&value, bytes + kTrackBonusValueOffset + 4 * slot, 4);
    // Texts are read as 100 bytes each, never past the slot's own bytes.
    char text[kTrackBonusTextBytes + 1] = {}, recText[kTrackBonusTextBytes + 1] = {};
    std::memcpy(text, bytes + kTrackBonusTextOffset + kTrackBonusTextBytes * slot, kTrackBonusTextBytes);
    std::memcpy(recText, bytes + kTrackBonusRecTextOffset + kTrackBonusTextBytes * slot, kTrackBonusTextBytes);
    // Slots of type -1 are skipped and the rest close up: types 0, -1, 5 get indices 0 and 1 in an
    // empty table.
    if (addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(type), value, text, recText) >= 0) ++added;
  }
  return added;
}

int32_t CTrackBonus::getNumTrackBonusAwards() { return numTrackBonuses; }

TRACK_BONUS_TYPE CTrackBonus::getTrackBonusType(int i) {
  if (i < 0 || i >= numTrackBonuses || i >= kTrackBonusSlots) return TRACK_BONUS_NONE;
  return trackBonusAwards[i].bonusType;
}
