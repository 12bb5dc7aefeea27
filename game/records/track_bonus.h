// Track bonuses: up to five awards a track offers (take the hole shot, beat a
// lap time, land a given stunt, find every pickup, clear the target jump...).
// The awards come from the track's world file (label 0, sub-file 2, the
// 1040-byte block of docs/formats.md) into one class-wide table; each bike
// owns a CTrackBonus that records which kinds of award its racer has won,
// tested once per bike update. A newly won award sets the bike's event flags
// for the heads-up display, which shows the award's texts.
//
// The block is world-file data and is not trusted: a short block adds no
// awards; the texts are cut to 99 characters and terminated; an award whose
// type lies outside 0-9, whose STUNT_SPECIFIC value is not a stunt (an integer
// 0-25), or whose value is no integer where one is needed, stays in the table
// but is never received.
#pragma once

#include <cstdint>

class IRacerBike;

enum TRACK_BONUS_TYPE : int32_t {
  TRACK_BONUS_NONE = -1,
  STAT_HOLE_SHOT = 0,
  STAT_FASTEST_LAP = 1,
  STAT_FASTEST_RACE = 2,
  STAT_BIGGEST_AIR = 3,
  STUNT_SPECIFIC = 4,
  STUNT_NUMBER = 5,
  STUNT_COMBO = 6,
  STUNT_SCORE = 7,
  PICKUP_ICON = 8,
  JUMP_OVER = 9
};

constexpr int kTrackBonusSlots = 5;
constexpr int kTrackBonusTextBytes = 100;
// The world file's block: five types (s32), five values (f32), five texts, five received texts.
constexpr int32_t kTrackBonusBlockBytes = 1040;
constexpr int32_t kTrackBonusValueOffset = 20;
constexpr int32_t kTrackBonusTextOffset = 40;
constexpr int32_t kTrackBonusRecTextOffset = 540;

struct _TrackBonusAward {
  TRACK_BONUS_TYPE bonusType;
  float bonusValue;                               // threshold, time (s), count or stuntName, by type
  char bonusFlavorText[kTrackBonusTextBytes];     // the award's description, terminated
  char bonusFlavorRecText[kTrackBonusTextBytes];  // shown when it is received, terminated
};

class CTrackBonus {
 public:
  CTrackBonus();
  // Empties the class-wide table for the next race.
  ~CTrackBonus();

  // The per-update test for the bike's racer (does nothing for null).
  void update(IRacerBike* bike);

  // Appends an award; returns its index, or -1 for TRACK_BONUS_NONE and when
  // the table is full. PICKUP_ICON also sets CStats::pickupsCount from the value.
  static int32_t addTrackBonusAward(TRACK_BONUS_TYPE type, float value, const char* text, const char* recText);
  // Reads a world file's bonus block of `length` bytes and adds its slots in
  // order; returns the number of awards added.
  static int32_t addTrackBonusBlock(const void* block, int32_t length);
  static int32_t getNumTrackBonusAwards();
  // The type of award i; TRACK_BONUS_NONE outside the table.
  static TRACK_BONUS_TYPE getTrackBonusType(int i);

  int32_t currentBonusAwarded;  // index of the award received last, -1 none
  uint32_t awardRecieved;       // bit 1 << bonusType once an award of that type is received
  uint32_t allAwardsRecieved;

  static _TrackBonusAward trackBonusAwards[kTrackBonusSlots];
  static int32_t numTrackBonuses;
};
