// The two save files on the memory card, as bytes: "./career.dat" (the
// eight career records) and "./trophy.dat" (the trophy record), both in the
// directory "/BASLUS66666-trlb2001" of card 0.
//
// Records are written field by field at fixed offsets, little-endian, never
// by copying the structures, so the files do not depend on the compiler's
// layout. Each file is written in its checked layout: the career file's eight
// records are followed by a CRC-32 of each, the trophy record by its own, so
// that a byte changed on the card costs at most the record it lies in. The
// unchecked layout of older cards (the records alone) is still read. Reading
// checks everything that later indexes a table: a file of another size is
// refused whole; a career record marked used whose values lie outside their
// tables, or whose check fails, is refused and its slot left empty; names are
// cut at their last byte, so an unterminated name is still a string.
// docs/formats.md has the offsets and rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/frontend/career_data.h"

constexpr int kCareerRecordBytes = 1592;
// The records alone: the layout of cards written before the checks, still read.
constexpr int kCareerFileUncheckedBytes = kCareerRecordBytes * kCareerSlots;  // 12,736
constexpr int kCareerCheckBytes = 4;  // CRC-32 of one record
// The layout written: the records, then the check of each, slot 0 first.
constexpr int kCareerFileBytes = kCareerFileUncheckedBytes + kCareerCheckBytes * kCareerSlots;  // 12,768
constexpr int kTrophyRecordBytes = 126;
constexpr int kTrophyFileUncheckedBytes = kTrophyRecordBytes;
constexpr int kTrophyFileBytes = kTrophyRecordBytes + 4;  // the record and its CRC-32
constexpr int kTrophyRows = 5;
constexpr int kTrophyColumns = 25;

constexpr const char kSaveDirectory[] = "/BASLUS66666-trlb2001";
constexpr const char kCareerFileName[] = "./career.dat";
constexpr const char kTrophyFileName[] = "./trophy.dat";
// Where a file the load could not read whole is kept before a save writes over it.
constexpr const char kCareerBackupName[] = "career.bak";
constexpr const char kCareerBackupFileName[] = "./career.bak";
constexpr const char kTrophyBackupName[] = "trophy.bak";
constexpr const char kTrophyBackupFileName[] = "./trophy.bak";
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
// The career file: eight records, slot k at 1,592 x k, then their checks.
void careerFileToBytes(const CareerData records[kCareerSlots], uint8_t out[kCareerFileBytes]);
// The trophy file: the record, then its check.
void trophyFileToBytes(const TrophyData& trophy, uint8_t out[kTrophyFileBytes]);
// The check of slot `slot`'s record bytes (CRC-32 of the 1,592 bytes and the slot number).
uint32_t careerRecordCheck(const uint8_t* record, int slot);

// --- Reading ---
enum class RecordCheck { kEmpty, kUsed, kDamaged };
// Reads one record into `out` (names cut at their last byte) and says whether it is empty
// (`used` 0), used and valid, or damaged (`used` other than 0 and 1, or a used record with a
// value outside its table). `out` is filled in every case; only a kUsed record is to be kept.
RecordCheck careerRecordFromBytes(const uint8_t* in, CareerData* out);

// The result of reading a whole career file.
struct CareerFileCheck {
  bool readable = false;            // 12,768 bytes (checked) or 12,736 (unchecked)
  bool checked = false;             // the checked layout: every record was checked
  bool damaged[kCareerSlots] = {};  // records refused
  int damagedCount = 0;
};
// Reads `size` bytes into `out`: when the size is one of the two layouts every slot is filled, a
// damaged or empty record as a fresh empty one; otherwise `out` is untouched and the file not
// readable. In the checked layout a record whose check fails is damaged.
CareerFileCheck careerFileFromBytes(const uint8_t* data, size_t size, CareerData out[kCareerSlots]);
// Reads a trophy file: 130 bytes whose check passes, or the 126 of the unchecked layout, with
// `used` 0 or 1; false leaves `out` untouched.
bool trophyFileFromBytes(const uint8_t* data, size_t size, TrophyData* out);
