// Track bonus blocks (label 0, sub-file 2 of a world file, 1040 bytes): the
// award set authored for each kind of track and the block writer, on the
// layout CTrackBonus reads (docs/formats.md). The world files put a set into
// their blocks; bonusBlockCheck reads a block back through the game's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/records/game_options.h"
#include "game/records/track_bonus.h"

namespace qmbuild {

struct TrackAward {
  TRACK_BONUS_TYPE type;
  float value;          // threshold, time (s), count or stuntName, by type
  std::string text;     // the award's description
  std::string recText;  // shown when it is received
};

// The awards of a track kind: one to five, none of them PICKUP_ICON (no track has pickups yet).
const std::vector<TrackAward>& trackAwardSet(TrackType kind);

// The block for `awards` on a track with `pickups` pickups. False with a
// reason unless: one to five awards of types 0-9; texts of at most 99
// characters without '%' (the HUD formats them); a STUNT_SPECIFIC value a
// whole number 0-25; a PICKUP_ICON value equal to `pickups`. Unused slots hold type -1.
bool bonusBlockBytes(const std::vector<TrackAward>& awards, int32_t pickups, std::vector<uint8_t>& out,
                     std::string* error);

// Reads the block through CTrackBonus::addTrackBonusBlock into an empty table
// (left empty again) and compares every award with `awards`.
bool bonusBlockCheck(const std::vector<uint8_t>& block, const std::vector<TrackAward>& awards, std::string* error);

}  // namespace qmbuild
