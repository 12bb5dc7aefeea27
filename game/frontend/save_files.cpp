/*
 * Converts the career records and the trophy record to and from the bytes of their save files; it
 * works on buffers only and never touches the card. Writing lays out each career record, then
 * computes its check from the finished bytes and stores it behind the block of records. Reading
 * decodes a record first and judges its values afterwards, and a stored check that differs
 * overrules that judgement. Both directions share one set of offsets, so changing an offset
 * changes the format and misreads cards already written.
 */
#include "game/frontend/save_files.h"

#include <cstring>
#include <initializer_list>

namespace {

// Offsets in a career record.
constexpr int kUsedAt = 0;
// Each offset is the one before plus that field's width: the 16-byte name at 1 ends where the
// current series starts, at 17. The three per-series arrays take 30 bytes each, at 29, 59 and 89,
// which leads to the padding byte at 119.
constexpr int kSaveNameAt = 1;
constexpr int kCurrentSeriesAt = 17;
constexpr int kJumpingAt = 18;
constexpr int kCorneringAt = 19;
constexpr int kStabilityAt = 20;
constexpr int kStuntAt = 21;
constexpr int kAbilityPointsAt = 22;
constexpr int kRiderNumAt = 23;
constexpr int kBikeNumAt = 24;
constexpr int kTopSpeedAt = 25;
constexpr int kPowerBandAt = 26;
constexpr int kSuspensionAt = 27;
constexpr int kTractionAt = 28;
constexpr int kStatusAt = 29;
constexpr int kNumRacesAt = 59;
constexpr int kCurrentRaceAt = 89;
constexpr int kPaddingAt = 119;
constexpr int kPlayerAt = 120;
// Each entry list takes 736 bytes, or eight entries of 92: 120 + 736 = 856, and 856 + 736 = 1592,
// the record size.
constexpr int kPlayerSortedAt = 856;
// A 32-byte name followed by 30 two-byte point counts: 32 + 60 = 92.
constexpr int kEntryBytes = 92;
constexpr int kEntryPointsAt = 32;
constexpr int kEntryNameBytes = 32;
constexpr int kSaveNameBytes = 16;

constexpr int kRiders = 9;  // ridernum 0-8
constexpr int kBikes = 10;  // bikenum 0-9

// Low byte first whatever the machine's own order: 0x0102 is stored as 02 01.
void putU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v & 0xff);
  at[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t getU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* at) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

// CRC-32, the reflected 0xEDB88320 polynomial, continued from `crc` (start and end with ~0).
uint32_t crcUpdate(uint32_t crc, const uint8_t* data, size_t size) {
  static uint32_t table[256];
  static bool made = false;
  // The table is built on the first call and kept for the rest of the run.
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The check of one whole buffer, with the inversion at both ends done here. Zero bytes of input
// give 0.
uint32_t crcOf(const uint8_t* data, size_t size) { return crcUpdate(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu; }

// Signed values go through their unsigned byte, so -1 is stored as 0xFF and getS8 reads it back as
// -1.
void putS8(uint8_t* at, int8_t v) { *at = static_cast<uint8_t>(v); }
int8_t getS8(const uint8_t* at) { return static_cast<int8_t>(*at); }

void putEntries(const CareerData::players* list, uint8_t* out) {
  for (int i = 0; i < kCareerEntries; ++i) {
    uint8_t* e = out + kEntryBytes * i;
    std::memcpy(e, list[i].name, kEntryNameBytes);
    for (int s = 0; s < kCareerSeriesSlots; ++s) putU16(e + kEntryPointsAt + 2 * s, list[i].points[s]);
  }
}

void getEntries(const uint8_t* in, CareerData::players* list) {
  for (int i = 0; i < kCareerEntries; ++i) {
    const uint8_t* e = in + kEntryBytes * i;
    std::memcpy(list[i].name, e, kEntryNameBytes);
    // The last byte is overwritten even in a valid record, so a name keeps at most 31 characters
    // and can be used as a string.
    list[i].name[kEntryNameBytes - 1] = '\0';
    for (int s = 0; s < kCareerSeriesSlots; ++s) list[i].points[s] = getU16(e + kEntryPointsAt + 2 * s);
  }
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Whether a record marked used holds only values its tables can take.
bool usedRecordValid(const CareerData& r) {
  static const CareerData fresh;  // holds the series' race counts
  // -1 is accepted here, so code that indexes a table by currentseries has to test for it first.
  if (!inRange(r.currentseries, -1, kCareerSeries - 1)) return false;
  for (uint8_t skill : {r.Jumping, r.Cornering, r.Stability, r.Stunt})
    if (!inRange(skill, 1, kCareerSkillMax)) return false;
  if (!inRange(r.ridernum, 0, kRiders - 1) || !inRange(r.bikenum, 0, kBikes - 1)) return false;
  for (int s = 0; s < kCareerSeriesSlots; ++s)
    if (!inRange(r.status[s], SERIES_LOCKED, SERIES_WON)) return false;
  // The race count must equal that of a fresh record before it serves as the upper limit for the
  // current race, which counts from 1. Otherwise a damaged count could let a damaged race number
  // through.
  for (int s = 0; s < kCareerSeries; ++s) {
    if (r.numraces[s] != fresh.numraces[s]) return false;
    if (!inRange(r.currentrace[s], 1, r.numraces[s])) return false;
  }
  return true;
}

}  // namespace

// Filling with 0xff sets every signed byte to -1, the mark for no bonus.
TrophyData::TrophyData() : used(0) { std::memset(trackBonuses, 0xff, sizeof trackBonuses); }

void careerRecordToBytes(const CareerData& r, uint8_t* out) {
  // Clearing the whole record first gives each byte a defined value, so equal records give equal
  // bytes and equal checks.
  std::memset(out, 0, kCareerRecordBytes);
  putS8(out + kUsedAt, r.used);
  std::memcpy(out + kSaveNameAt, r.savename, kSaveNameBytes);
  putS8(out + kCurrentSeriesAt, r.currentseries);
  out[kJumpingAt] = r.Jumping;
  out[kCorneringAt] = r.Cornering;
  out[kStabilityAt] = r.Stability;
  out[kStuntAt] = r.Stunt;
  out[kAbilityPointsAt] = r.abilitypoints;
  putS8(out + kRiderNumAt, r.ridernum);
  putS8(out + kBikeNumAt, r.bikenum);
  out[kTopSpeedAt] = r.TopSpeed;
  out[kPowerBandAt] = r.PowerBand;
  out[kSuspensionAt] = r.Suspension;
  out[kTractionAt] = r.Traction;
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    putS8(out + kStatusAt + s, r.status[s]);
    putS8(out + kNumRacesAt + s, r.numraces[s]);
    putS8(out + kCurrentRaceAt + s, r.currentrace[s]);
  }
  out[kPaddingAt] = 0;
  putEntries(r.player, out + kPlayerAt);
  putEntries(r.playersorted, out + kPlayerSortedAt);
}

uint32_t careerRecordCheck(const uint8_t* record, int slot) {
  const uint8_t k = static_cast<uint8_t>(slot);
  // The slot number is hashed after the record, so a record copied into another slot fails its
  // check there.
  return crcUpdate(crcUpdate(0xFFFFFFFFu, record, kCareerRecordBytes), &k, 1) ^ 0xFFFFFFFFu;
}

void careerFileToBytes(const CareerData records[kCareerSlots], uint8_t out[kCareerFileBytes]) {
  for (int k = 0; k < kCareerSlots; ++k) {
    uint8_t* record = out + kCareerRecordBytes * k;
    careerRecordToBytes(records[k], record);
    // The checks follow all the records: slot 2's lies at 12,736 + 8 = 12,744. It is computed from
    // the bytes just written, so the record has to be laid out first.
    putU32(out + kCareerFileUncheckedBytes + kCareerCheckBytes * k, careerRecordCheck(record, k));
  }
}

void trophyFileToBytes(const TrophyData& trophy, uint8_t out[kTrophyFileBytes]) {
  putS8(out, trophy.used);
  for (int row = 0; row < kTrophyRows; ++row)
    for (int col = 0; col < kTrophyColumns; ++col)
      putS8(out + 1 + kTrophyColumns * row + col, trophy.trackBonuses[row][col]);
  // The check covers `used` and all bonus bytes, so it comes after they are in place.
  putU32(out + kTrophyRecordBytes, crcOf(out, kTrophyRecordBytes));
}

RecordCheck careerRecordFromBytes(const uint8_t* in, CareerData* out) {
  CareerData& r = *out;
  r.used = getS8(in + kUsedAt);
  std::memcpy(r.savename, in + kSaveNameAt, kSaveNameBytes);
  r.savename[kSaveNameBytes - 1] = '\0';
  r.currentseries = getS8(in + kCurrentSeriesAt);
  r.Jumping = in[kJumpingAt];
  r.Cornering = in[kCorneringAt];
  r.Stability = in[kStabilityAt];
  r.Stunt = in[kStuntAt];
  r.abilitypoints = in[kAbilityPointsAt];
  r.ridernum = getS8(in + kRiderNumAt);
  r.bikenum = getS8(in + kBikeNumAt);
  r.TopSpeed = in[kTopSpeedAt];
  r.PowerBand = in[kPowerBandAt];
  r.Suspension = in[kSuspensionAt];
  r.Traction = in[kTractionAt];
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    r.status[s] = getS8(in + kStatusAt + s);
    r.numraces[s] = getS8(in + kNumRacesAt + s);
    r.currentrace[s] = getS8(in + kCurrentRaceAt + s);
  }
  getEntries(in + kPlayerAt, r.player);
  getEntries(in + kPlayerSortedAt, r.playersorted);
  // An empty record returns before the range checks, so its other fields cannot make it count as
  // damaged.
  if (r.used == 0) return RecordCheck::kEmpty;
  if (r.used != 1) return RecordCheck::kDamaged;
  return usedRecordValid(r) ? RecordCheck::kUsed : RecordCheck::kDamaged;
}

CareerFileCheck careerFileFromBytes(const uint8_t* data, size_t size, CareerData out[kCareerSlots]) {
  CareerFileCheck check;
  if (data == nullptr) return check;
  // The size alone tells the two layouts apart; no other mark in the file is consulted.
  check.checked = size == static_cast<size_t>(kCareerFileBytes);
  if (!check.checked && size != static_cast<size_t>(kCareerFileUncheckedBytes)) return check;
  check.readable = true;
  for (int k = 0; k < kCareerSlots; ++k) {
    // Decoding goes into a local record, so refused values never reach the caller's slot.
    CareerData record;
    const uint8_t* bytes = data + kCareerRecordBytes * k;
    RecordCheck c = careerRecordFromBytes(bytes, &record);
    // A failed check overrules every verdict, even empty: a `used` byte changed to 0 is reported
    // as damage, not as a free slot.
    if (check.checked &&
        getU32(data + kCareerFileUncheckedBytes + kCareerCheckBytes * k) != careerRecordCheck(bytes, k))
      c = RecordCheck::kDamaged;
    if (c == RecordCheck::kUsed) {
      out[k] = record;
    } else {
      // Empty and damaged slots both become fresh records; only the damage flags let the caller
      // tell them apart.
      out[k] = CareerData();
      if (c == RecordCheck::kDamaged) {
        check.damaged[k] = true;
        ++check.damagedCount;
      }
    }
  }
  return check;
}

bool trophyFileFromBytes(const uint8_t* data, size_t size, TrophyData* out) {
  if (data == nullptr) return false;
  if (size == static_cast<size_t>(kTrophyFileBytes)) {
    if (getU32(data + kTrophyRecordBytes) != crcOf(data, kTrophyRecordBytes)) return false;
  } else if (size != static_cast<size_t>(kTrophyFileUncheckedBytes)) {
    return false;
  }
  // Tested before anything is stored, which is what leaves `out` untouched on refusal.
  const int8_t used = getS8(data);
  if (used != 0 && used != 1) return false;
  out->used = used;
  for (int row = 0; row < kTrophyRows; ++row)
    for (int col = 0; col < kTrophyColumns; ++col)
      out->trackBonuses[row][col] = getS8(data + 1 + kTrophyColumns * row + col);
  return true;
}
