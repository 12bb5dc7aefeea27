/*
 * Holds the award set of each track kind, packs a set into a fixed-size block and proves a block
 * by loading it through the game's own reader. Packing checks every award before it touches the
 * output, then writes column by column: types, values, descriptions, received texts. The read-back
 * works on static state of CTrackBonus and CStats, so it overwrites whatever award table was
 * loaded before.
 */
#include "tools/qmbuild/records/bonus_block_writer.h"

#include <cstring>

#include "game/records/race_stats.h"
#include "game/records/stunt_tree.h"
#include "tools/qmbuild/byte_writer.h"

namespace qmbuild {

// The sets are function statics built on the first call, so the returned reference stays valid
// until the program ends. A kind other than the three named cases gets the freestyle set.
const std::vector<TrackAward>& trackAwardSet(TrackType kind) {
  static const std::vector<TrackAward> baja = {
      {STAT_HOLE_SHOT, 0.0f, "Take the hole shot", "Hole shot taken!"},
      {STAT_FASTEST_LAP, 95.0f, "Ride a lap in under 1:35", "Lap record beaten!"},
      {STAT_BIGGEST_AIR, 2.0f, "Stay in the air for 2 seconds", "Big air!"},
  };
  static const std::vector<TrackAward> indoor = {
      {STAT_HOLE_SHOT, 0.0f, "Take the hole shot", "Hole shot taken!"},
      {STUNT_COMBO, 3.0f, "Land 3 stunts in one jump", "Triple combo!"},
      {STUNT_SPECIFIC, static_cast<float>(STUNT_BACKFLIP), "Land a Backflip", "Backflip landed!"},
  };
  static const std::vector<TrackAward> outdoor = {
      {STAT_HOLE_SHOT, 0.0f, "Take the hole shot", "Hole shot taken!"},
      {STAT_FASTEST_RACE, 300.0f, "Finish the race in under 5:00", "Race record beaten!"},
      {STAT_BIGGEST_AIR, 2.5f, "Stay in the air for 2.5 seconds", "Huge air!"},
  };
  static const std::vector<TrackAward> freestyle = {
      {STUNT_SCORE, 20000.0f, "Score 20000 stunt points", "Stunt score reached!"},
      {STUNT_NUMBER, 10.0f, "Land 10 stunts", "Ten stunts landed!"},
      {STUNT_SPECIFIC, static_cast<float>(STUNT_360), "Land a Kickin 360", "Kickin 360 landed!"},
      {STAT_BIGGEST_AIR, 3.0f, "Stay in the air for 3 seconds", "Monster air!"},
  };
  switch (kind) {
    case TRACKTYPE_BAJA:
      return baja;
    case TRACKTYPE_INDOOR:
      return indoor;
    case TRACKTYPE_OUTDOOR:
      return outdoor;
    default:
      return freestyle;
  }
}

namespace {

// True means a fault was found: fail gives false, so its negation reports the fault to the caller.
bool textFault(const std::string& text, size_t award, std::string* error) {
  // One byte of the field is kept for the closing zero, hence 99 characters in 100 bytes.
  if (text.size() > kTrackBonusTextBytes - 1)
    return !fail(error, "award " + std::to_string(award) + ": text \"" + text + "\" is longer than 99 characters");
  if (text.find('%') != std::string::npos)
    return !fail(error, "award " + std::to_string(award) + ": text \"" + text + "\" holds a '%'");
  // A zero inside the text would end it early for a reader of C strings, and the rest would be
  // lost.
  if (text.find('\0') != std::string::npos)
    return !fail(error, "award " + std::to_string(award) + ": a text holds a zero byte");
  return false;
}

bool awardFault(const TrackAward& a, size_t i, int32_t pickups, std::string* error) {
  const std::string which = "award " + std::to_string(i);
  if (a.type < STAT_HOLE_SHOT || a.type > JUMP_OVER)
    return !fail(error, which + ": type " + std::to_string(a.type) + " is not 0-9");
  if (a.type == STUNT_SPECIFIC) {
    const float v = a.value;
    // The negated range test also refuses NaN, and it runs first so that the cast to int only sees
    // values that fit. A value of 7.5 casts to 7, differs from itself and is refused.
    if (!(v >= 0.0f && v < static_cast<float>(STUNT_NUM_STUNTS)) || static_cast<float>(static_cast<int>(v)) != v)
      return !fail(error, which + ": STUNT_SPECIFIC value " + std::to_string(v) + " is not a stunt 0-25");
  }
  if (a.type == PICKUP_ICON && a.value != static_cast<float>(pickups))
    return !fail(error, which + ": PICKUP_ICON value " + std::to_string(a.value) + " but the track has " +
                            std::to_string(pickups) + " pickups");
  return textFault(a.text, i, error) || textFault(a.recText, i, error);
}

void putText(std::vector<uint8_t>& out, const std::string& text) {
  // Pads with zeros to the full field width, so the next text starts at a fixed offset. Longer
  // texts would be cut here without a closing zero, which is why textFault has to run first.
  for (size_t k = 0; k < kTrackBonusTextBytes; ++k) put8(out, k < text.size() ? static_cast<uint8_t>(text[k]) : 0);
}

}  // namespace

bool bonusBlockBytes(const std::vector<TrackAward>& awards, int32_t pickups, std::vector<uint8_t>& out,
                     std::string* error) {
  if (awards.empty()) return fail(error, "a track needs at least one award");
  if (awards.size() > kTrackBonusSlots) return fail(error, "more than 5 awards");
  for (size_t i = 0; i < awards.size(); ++i) {
    if (awardFault(awards[i], i, pickups, error)) return false;
  }
  static const TrackAward none = {TRACK_BONUS_NONE, 0.0f, "", ""};
  // Slots past the last award read as `none`: with three awards, slots 3 and 4 get type -1, value
  // 0 and empty texts.
  const auto slot = [&](size_t i) -> const TrackAward& { return i < awards.size() ? awards[i] : none; };
  out.clear();
  // Five slots give 5 x 4 bytes of types, 5 x 4 of values and twice 5 x 100 of text, 1,040 in all.
  for (size_t i = 0; i < kTrackBonusSlots; ++i) put32(out, static_cast<uint32_t>(slot(i).type));
  for (size_t i = 0; i < kTrackBonusSlots; ++i) putFloat(out, slot(i).value);
  for (size_t i = 0; i < kTrackBonusSlots; ++i) putText(out, slot(i).text);
  for (size_t i = 0; i < kTrackBonusSlots; ++i) putText(out, slot(i).recText);
  return true;
}

bool bonusBlockCheck(const std::vector<uint8_t>& block, const std::vector<TrackAward>& awards, std::string* error) {
  const int32_t savedPickups = CStats::pickupsCount;
  // The table must start empty, because the loop below expects the first award of the block at
  // index 0.
  CTrackBonus::numTrackBonuses = 0;
  const int32_t added = CTrackBonus::addTrackBonusBlock(block.data(), static_cast<int32_t>(block.size()));
  bool ok = added == static_cast<int32_t>(awards.size());
  std::string reason = "the reader took " + std::to_string(added) + " of " + std::to_string(awards.size()) + " awards";
  // A wrong count skips the loop, which keeps the index inside `awards` and leaves the count as
  // the reported reason.
  for (int32_t i = 0; ok && i < added; ++i) {
    const _TrackBonusAward& got = CTrackBonus::trackBonusAwards[i];
    const TrackAward& want = awards[static_cast<size_t>(i)];
    ok = got.bonusType == want.type && got.bonusValue == want.value && want.text == got.bonusFlavorText &&
         want.recText == got.bonusFlavorRecText;
    if (!ok) reason = "award " + std::to_string(i) + " reads back differently";
  }
  CTrackBonus::numTrackBonuses = 0;
  CStats::pickupsCount = savedPickups;
  return ok || fail(error, "bonus block: " + reason);
}

}  // namespace qmbuild
