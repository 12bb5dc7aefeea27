// The two save files on the memory card, as bytes: "./career.dat" (the
// eight career records) and "./trophy.dat" (the trophy record), both in the
// directory "/BASLUS66666-trlb2001" of card 0.
//
// Records are written field by field at fixed offsets, little-endian, never
// by copying the structures, so the files do not depend on the compiler's
// layout. Reading checks everything that later indexes a table: a file of
// another size is refused whole; a career record marked used whose values lie
// outside their tables is refused and its slot left empty; names are cut at
// their last byte, so an unterminated name is still a string.
// docs/formats.md has the offsets and rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/frontend/career_data.h"

constexpr int kCareerRecordBytes = 1592;
constexpr int kCareerFileBytes = kCareerRecordBytes * kCareerSlots;  // 12,736
constexpr int kTrophyFileBytes = 126;
constexpr int kTrophyRows = 5;
constexpr int kTrophyColumns = 25;

constexpr const char kSaveDirectory[] = "/BASLUS66666-trlb2001";
constexpr const char kCareerFileName[] = "./career.dat";
constexpr const char kTrophyFileName[] = "./trophy.dat";
// Where a career file the load could not read is kept before a save writes over it.
constexpr const char kCareerBackupName[] = "career.bak";
constexpr const char kCareerBackupFileName[] = "./career.bak";
// Free space the two files and their directory need on a card: 13 + 1 + 1 blocks of 1 KB.
constexpr int kSaveFilesBytesNeeded = 15 * 1024;
constexpr int kSaveDirectoryBytes = 1024;

// The trophy record: whether it holds data, and the track-bonus bytes (-1: none).
struct TrophyData {
  TrophyData();
  int8_t used;
  int8_t trackBonuses[kTrophyRows][kTrophyColumns];
};

// --- Writing ---
// One career record's 1,592 bytes at `out`.
void careerRecordToBytes(const CareerData& record, uint8_t* out);
// The career file: eight records, slot k at 1,592 x k.
void careerFileToBytes(const CareerData records[kCareerSlots], uint8_t out[kCareerFileBytes]);
void trophyFileToBytes(const TrophyData& trophy, uint8_t out[kTrophyFileBytes]);

// --- Reading ---
enum class RecordCheck { kEmpty, kUsed, kDamaged };
// Reads one record into `out` (names cut at their last byte) and says whether it is empty
// (`used` 0), used and valid, or damaged (`used` other than 0 and 1, or a used record with a
// value outside its table). `out` is filled in every case; only a kUsed record is to be kept.
RecordCheck careerRecordFromBytes(const uint8_t* in, CareerData* out);

// The result of reading a whole career file.
struct CareerFileCheck {
  bool readable = false;         // exactly 12,736 bytes
  bool damaged[kCareerSlots] = {};  // records refused
  int damagedCount = 0;
};
// Reads `size` bytes into `out`: when the size is right every slot is filled, a damaged or empty
// record as a fresh empty one; otherwise `out` is untouched and the file not readable.
CareerFileCheck careerFileFromBytes(const uint8_t* data, size_t size, CareerData out[kCareerSlots]);
// Reads a trophy file: exactly 126 bytes with `used` 0 or 1; false leaves `out` untouched.
bool trophyFileFromBytes(const uint8_t* data, size_t size, TrophyData* out);
