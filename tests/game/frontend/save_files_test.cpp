// The save files as bytes: every field at its offset, little-endian; the
// sizes; round trips; and what the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/frontend/career_data.h"
#include "game/frontend/save_files.h"

namespace {

// A record with a value of its own in every field.
CareerData distinctRecord() {
  // Starts from a default record, since the counts of races for series 0 to 11 must stay as the
  // defaults hold them. Everything set on top stays within what the reader accepts, so the record
  // can be read back as well as written.
  CareerData r;
  r.used = 1;
  // Fifteen letters and the closing zero fill all 16 bytes of the field, so a name copied one byte
  // short or long shows.
  std::memcpy(r.savename, "ABCDEFGHIJKLMNO", 16);
  r.currentseries = 7;
  r.Jumping = 2;
  r.Cornering = 3;
  r.Stability = 4;
  r.Stunt = 5;
  // Above 127 on purpose: it reads back as 201 only if the byte is treated as unsigned.
  r.abilitypoints = 201;
  r.ridernum = 6;
  r.bikenum = 8;
  r.TopSpeed = 91;
  r.PowerBand = 92;
  r.Suspension = 93;
  r.Traction = 94;
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    // Runs -1, 0, 1 over and over, the whole range a status may have.
    r.status[s] = static_cast<int8_t>(s % 3 - 1);
    // Only entries from 12 on get a number of their own. The reader refuses a used record whose
    // first twelve differ from the table, as the case "numraces[5] 9" shows.
    if (s >= kCareerSeries) r.numraces[s] = static_cast<int8_t>(40 + s);
    // The first twelve stay between 1 and that series' number of races; the later ones run from 82
    // to 99, which still fits a signed byte.
    r.currentrace[s] = static_cast<int8_t>(s < kCareerSeries ? 1 + s % r.numraces[s] : 70 + s);
  }
  for (int i = 0; i < kCareerEntries; ++i) {
    std::snprintf(r.player[i].name, sizeof r.player[i].name, "player %d", i);
    std::snprintf(r.playersorted[i].name, sizeof r.playersorted[i].name, "sorted %d", i);
    for (int s = 0; s < kCareerSeriesSlots; ++s) {
      // The high byte tells the list and the entry, the low byte the series. Entry 3, series 5
      // gives 0x1305 here and 0x2305 in the sorted list, so a mixed-up entry, list or byte order
      // cannot pass.
      r.player[i].points[s] = static_cast<uint16_t>(0x0100 * i + s + 0x1000);
      r.playersorted[i].points[s] = static_cast<uint16_t>(0x0100 * i + s + 0x2000);
    }
  }
  return r;
}

std::vector<uint8_t> recordBytes(const CareerData& r) {
  std::vector<uint8_t> out(kCareerRecordBytes);
  careerRecordToBytes(r, out.data());
  return out;
}

// Takes a pointer to a whole array of kCareerSlots records, as the writer goes through every slot.
std::vector<uint8_t> fileBytes(const CareerData* records) {
  std::vector<uint8_t> out(kCareerFileBytes);
  careerFileToBytes(records, out.data());
  return out;
}

TEST(SaveFiles, EveryCareerFieldLandsAtItsOffsetLittleEndian) {
  const CareerData r = distinctRecord();
  const std::vector<uint8_t> b = recordBytes(r);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1]), 15), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(b[16], 0);
  // Offset 119 is the odd byte between the last currentrace, at 118, and the first player entry,
  // at 120; it is written as zero.
  const std::vector<std::pair<int, int>> bytes = {{17, 7}, {18, 2},   {19, 3},  {20, 4},  {21, 5},  {22, 201},
                                                  {23, 6}, {24, 8},   {25, 91}, {26, 92}, {27, 93}, {28, 94},
                                                  {119, 0}};
  for (const auto& [at, value] : bytes) EXPECT_EQ(b[at], value) << "offset " << at;
  // Three runs of 30 signed bytes one after the other: 29 to 58, 59 to 88 and 89 to 118. The cast
  // brings back the negative values.
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    EXPECT_EQ(static_cast<int8_t>(b[29 + s]), r.status[s]) << "status " << s;
    EXPECT_EQ(static_cast<int8_t>(b[59 + s]), r.numraces[s]) << "numraces " << s;
    EXPECT_EQ(static_cast<int8_t>(b[89 + s]), r.currentrace[s]) << "currentrace " << s;
  }
  for (int i = 0; i < kCareerEntries; ++i) {
    // Both lists have the same layout: eight entries of 92 bytes, each a 32-byte name and 30
    // two-byte points. So the second starts at 120 + 8 x 92 = 856, and the record ends at 1,592.
    for (const auto& [base, list, first] :
         {std::tuple{120, r.player, 0x1000}, std::tuple{856, r.playersorted, 0x2000}}) {
      const int at = base + 92 * i;
      EXPECT_STREQ(reinterpret_cast<const char*>(&b[at]), list[i].name);
      for (int s = 0; s < kCareerSeriesSlots; ++s) {
        const int value = first + 0x0100 * i + s;
        // For player entry 2, series 3 the value is 0x1203: the entry starts at 120 + 184 = 304,
        // so byte 342 holds 0x03 and byte 343 holds 0x12.
        EXPECT_EQ(b[at + 32 + 2 * s], value & 0xff) << "entry " << i << " points " << s << " low byte";
        EXPECT_EQ(b[at + 33 + 2 * s], value >> 8) << "entry " << i << " points " << s << " high byte";
      }
    }
  }
}

TEST(SaveFiles, TheCareerFileIsEightRecordsAndTheTrophyFileItsRows) {
  // Eight records of 1,592 bytes make 12,736, and eight checks of 4 bytes bring it to 12,768. The
  // trophy file is one used byte and 5 x 25 bonuses, 126 bytes, plus one check.
  static_assert(kCareerFileBytes == 12768 && kCareerFileUncheckedBytes == 12736);
  static_assert(kTrophyFileBytes == 130 && kTrophyFileUncheckedBytes == 126);
  CareerData records[kCareerSlots];
  for (int k = 0; k < kCareerSlots; ++k) {
    records[k] = distinctRecord();
    // The only difference between the slots; without it, records written in the wrong order would
    // look the same.
    records[k].abilitypoints = static_cast<uint8_t>(k + 10);
  }
  const std::vector<uint8_t> file = fileBytes(records);
  for (int k = 0; k < kCareerSlots; ++k) {
    const std::vector<uint8_t> one = recordBytes(records[k]);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), file.begin() + 1592 * k)) << "slot " << k << " at 1,592 x k";
    // Its check from 12,736 + 4 x k: CRC-32 of the record and the slot number, little-endian.
    std::vector<uint8_t> checked = one;
    checked.push_back(static_cast<uint8_t>(k));
    // Worked out bit by bit here, not with the game's own function, so an error in the writer's
    // check cannot hide by being on both sides.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : checked) {
      crc ^= b;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    const uint8_t* at = file.data() + 12736 + 4 * k;
    // The top byte is widened to unsigned before the shift, as a value of 128 or more would
    // otherwise reach the sign bit of an int.
    EXPECT_EQ(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24), crc) << "slot " << k;
  }
  TrophyData trophy;
  trophy.used = 1;
  // Values run from -60 in the first cell to 4 x 25 + 24 - 60 = 64 in the last, all different and
  // all within a signed byte.
  for (int row = 0; row < kTrophyRows; ++row)
    for (int col = 0; col < kTrophyColumns; ++col) trophy.trackBonuses[row][col] = static_cast<int8_t>(row * 25 + col - 60);
  uint8_t t[kTrophyFileBytes];
  trophyFileToBytes(trophy, t);
  EXPECT_EQ(t[0], 1);
  for (int i = 0; i < 125; ++i) EXPECT_EQ(static_cast<int8_t>(t[1 + i]), i - 60) << "row after row from byte 1";
  const TrophyData fresh;
  trophyFileToBytes(fresh, t);
  EXPECT_EQ(t[0], 0);
  for (int i = 1; i < 126; ++i) EXPECT_EQ(t[i], 0xff) << "no bonus is -1";
  // "123456789" gives cbf43926: the same CRC-32, over the record's 126 bytes, from byte 126.
  std::vector<uint8_t> record(t, t + 126);
  // No slot number is added this time: the trophy file holds a single record, so its check covers
  // the 126 bytes alone.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : record) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  EXPECT_EQ(t[126] | (t[127] << 8) | (t[128] << 16) | (static_cast<uint32_t>(t[129]) << 24), crc ^ 0xFFFFFFFFu);
}

// Every byte of a checked file belongs to one record or its check: changed, it costs that record
// alone. The unchecked layout of older cards reads as before.
TEST(SaveFiles, AChangedByteCostsOnlyTheRecordItLiesIn) {
  CareerData written[kCareerSlots];
  for (int k = 0; k < kCareerSlots; ++k) {
    written[k] = distinctRecord();
    written[k].abilitypoints = static_cast<uint8_t>(k);
  }
  const std::vector<uint8_t> file = fileBytes(written);
  // A step of 7 tries 1,824 positions. Among the checks it lands on 12740, 12747, 12754 and 12761,
  // which belong to slots 1, 2, 4 and 6.
  for (size_t at = 0; at < file.size(); at += 7) {
    std::vector<uint8_t> changed = file;
    // Flips a single bit, which a CRC-32 is certain to notice.
    changed[at] ^= 0x10;
    // Position 3185 is in record 3185 / 1592 = 2; position 12747 is in the check (12747 - 12736) /
    // 4 = 2.
    const int slot = at < 12736 ? static_cast<int>(at / 1592) : static_cast<int>((at - 12736) / 4);
    CareerData read[kCareerSlots];
    const CareerFileCheck check = careerFileFromBytes(changed.data(), changed.size(), read);
    ASSERT_TRUE(check.readable && check.checked) << at;
    ASSERT_EQ(check.damagedCount, 1) << at;
    EXPECT_TRUE(check.damaged[slot]) << at;
    for (int k = 0; k < kCareerSlots; ++k)
      EXPECT_EQ(recordBytes(read[k]), recordBytes(k == slot ? CareerData() : written[k])) << at << " slot " << k;
  }
  // A record moved to another slot fails there.
  std::vector<uint8_t> swapped = file;
  // Records 0 and 1 trade places and take their checks along. Each pair still belongs together, so
  // it is the slot number inside the check that gives both away.
  std::swap_ranges(swapped.begin(), swapped.begin() + 1592, swapped.begin() + 1592);
  std::swap_ranges(swapped.begin() + 12736, swapped.begin() + 12740, swapped.begin() + 12740);
  CareerData read[kCareerSlots];
  EXPECT_EQ(careerFileFromBytes(swapped.data(), swapped.size(), read).damagedCount, 2);
  // The unchecked layout: the records alone, read with the tables' checks only.
  const CareerFileCheck old = careerFileFromBytes(file.data(), 12736, read);
  EXPECT_TRUE(old.readable);
  EXPECT_FALSE(old.checked);
  EXPECT_EQ(old.damagedCount, 0);
  for (int k = 0; k < kCareerSlots; ++k) EXPECT_EQ(recordBytes(read[k]), recordBytes(written[k]));
  TrophyData trophy;
  trophy.used = 1;
  uint8_t t[kTrophyFileBytes];
  trophyFileToBytes(trophy, t);
  TrophyData back;
  EXPECT_TRUE(trophyFileFromBytes(t, 126, &back)) << "the unchecked trophy file";
  // Covers the 126 record bytes and the four check bytes alike; a change in either refuses the
  // whole file, as there is no other record to keep.
  for (int at = 0; at < kTrophyFileBytes; ++at) {
    uint8_t changed[kTrophyFileBytes];
    std::memcpy(changed, t, sizeof t);
    changed[at] ^= 0x04;
    EXPECT_FALSE(trophyFileFromBytes(changed, sizeof changed, &back)) << at;
  }
}

// Used and empty slots are mixed, so the empty ones must come back as defaults too. Writing the
// records read must then give the same file byte for byte, checks included.
TEST(SaveFiles, RoundTripsGiveBackTheDefaultsAndTheFixture) {
  CareerData written[kCareerSlots];
  written[2] = distinctRecord();
  written[7] = distinctRecord();
  written[7].currentseries = -1;
  const std::vector<uint8_t> file = fileBytes(written);
  CareerData read[kCareerSlots];
  // Marks the targets, so a slot the reader passed over would keep 99 and fail the comparison.
  for (CareerData& r : read) r.abilitypoints = 99;  // overwritten
  const CareerFileCheck check = careerFileFromBytes(file.data(), file.size(), read);
  ASSERT_TRUE(check.readable);
  EXPECT_EQ(check.damagedCount, 0);
  for (int k = 0; k < kCareerSlots; ++k) EXPECT_EQ(recordBytes(read[k]), recordBytes(written[k])) << "slot " << k;
  EXPECT_EQ(fileBytes(read), file);

  TrophyData trophy;
  trophy.used = 1;
  // The last cell of the table, byte 1 + 4 x 25 + 24 = 125 of the file, just before the check.
  trophy.trackBonuses[4][24] = 17;
  uint8_t t[kTrophyFileBytes];
  trophyFileToBytes(trophy, t);
  TrophyData back;
  ASSERT_TRUE(trophyFileFromBytes(t, sizeof t, &back));
  EXPECT_EQ(back.used, 1);
  EXPECT_EQ(std::memcmp(back.trackBonuses, trophy.trackBonuses, sizeof back.trackBonuses), 0);
}

TEST(SaveFiles, AFileOfAnotherSizeIsRefusedWhole) {
  CareerData records[kCareerSlots];
  records[0] = distinctRecord();
  std::vector<uint8_t> file = fileBytes(records);
  // One spare byte, so that the size of 12,769 below still lies within the buffer.
  file.push_back(0);
  // Nothing, a single byte, and the neighbours of the two accepted sizes, 12,736 and 12,768.
  for (size_t size : {size_t{0}, size_t{1}, size_t{12735}, size_t{12737}, size_t{12767}, size_t{12769}}) {
    CareerData read[kCareerSlots];
    read[0].abilitypoints = 42;
    const CareerFileCheck check = careerFileFromBytes(file.data(), size, read);
    EXPECT_FALSE(check.readable) << size;
    EXPECT_EQ(read[0].abilitypoints, 42) << "nothing read from a refused file";
  }
  uint8_t t[kTrophyFileBytes + 1] = {1};
  TrophyData trophy;
  for (size_t size : {size_t{0}, size_t{125}, size_t{127}, size_t{129}, size_t{131}})
    EXPECT_FALSE(trophyFileFromBytes(t, size, &trophy)) << size;
  // The size is now an accepted one and that layout has no check, so only the rule on the used
  // byte can refuse it.
  t[0] = 2;
  EXPECT_FALSE(trophyFileFromBytes(t, kTrophyFileUncheckedBytes, &trophy)) << "used is 0 or 1";
  EXPECT_EQ(trophy.used, 0);
}

// Slot 3 changed one way at a time: each change that would index past a table refuses the slot
// and only it.
TEST(SaveFiles, AUsedRecordOutsideItsTablesIsRefusedAndTheOthersKept) {
  struct Case {
    const char* what;
    std::function<void(CareerData&)> change;
  };
  const std::vector<Case> cases = {
      {"used 2", [](CareerData& r) { r.used = 2; }},
      {"used -1", [](CareerData& r) { r.used = -1; }},
      {"currentseries 12", [](CareerData& r) { r.currentseries = 12; }},
      {"currentseries -2", [](CareerData& r) { r.currentseries = -2; }},
      {"Jumping 0", [](CareerData& r) { r.Jumping = 0; }},
      {"Stunt 6", [](CareerData& r) { r.Stunt = 6; }},
      {"Cornering 0", [](CareerData& r) { r.Cornering = 0; }},
      {"Stability 6", [](CareerData& r) { r.Stability = 6; }},
      {"ridernum 9", [](CareerData& r) { r.ridernum = 9; }},
      {"ridernum -1", [](CareerData& r) { r.ridernum = -1; }},
      {"bikenum 10", [](CareerData& r) { r.bikenum = 10; }},
      {"bikenum -1", [](CareerData& r) { r.bikenum = -1; }},
      {"status[4] 2", [](CareerData& r) { r.status[4] = 2; }},
      {"status[29] -2", [](CareerData& r) { r.status[29] = -2; }},
      {"numraces[5] 9", [](CareerData& r) { r.numraces[5] = 9; }},
      {"numraces[0] 2", [](CareerData& r) { r.numraces[0] = 2; }},
      {"currentrace[2] 0", [](CareerData& r) { r.currentrace[2] = 0; }},
      {"currentrace[11] numraces+1", [](CareerData& r) { r.currentrace[11] = static_cast<int8_t>(r.numraces[11] + 1); }},
  };
  CareerData good[kCareerSlots];
  // Slot 3 is the one each case changes; slots 1 and 6, on either side of it, show that the others
  // still load.
  for (int k : {1, 3, 6}) {
    good[k] = distinctRecord();
    good[k].abilitypoints = static_cast<uint8_t>(k);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CareerData written[kCareerSlots];
    // A fresh copy for each case, so that changes do not add up.
    std::copy(std::begin(good), std::end(good), written);
    c.change(written[3]);
    // The file is written after the change, so its check matches the bad record. The refusal has
    // to come from the range tests and not from the CRC.
    const std::vector<uint8_t> file = fileBytes(written);
    CareerData read[kCareerSlots];
    const CareerFileCheck check = careerFileFromBytes(file.data(), file.size(), read);
    ASSERT_TRUE(check.readable);
    EXPECT_EQ(check.damagedCount, 1);
    EXPECT_TRUE(check.damaged[3]);
    EXPECT_EQ(recordBytes(read[3]), recordBytes(CareerData())) << "the slot is left empty";
    for (int k : {1, 6}) EXPECT_EQ(recordBytes(read[k]), recordBytes(good[k])) << "slot " << k << " loaded";
  }
  // What a used record may hold at its edges.
  const std::vector<Case> edges = {
      {"currentseries -1 and 11", [](CareerData& r) { r.currentseries = 11; }},
      {"skills 1 and 5", [](CareerData& r) { r.Jumping = 1, r.Stunt = 5; }},
      {"rider 8, bike 9", [](CareerData& r) { r.ridernum = 8, r.bikenum = 9; }},
      {"the last race of every series", [](CareerData& r) {
         // currentrace counts from 1, so a value equal to numraces is the last race and still
         // valid; one more is refused above.
         for (int s = 0; s < kCareerSeries; ++s) r.currentrace[s] = r.numraces[s];
       }},
      {"entries 12-29 as held", [](CareerData& r) { r.numraces[20] = 100, r.currentrace[29] = -100; }},
  };
  for (const Case& c : edges) {
    SCOPED_TRACE(c.what);
    CareerData r = distinctRecord();
    c.change(r);
    CareerData back;
    // Reads one record directly, with no file check involved; kUsed means it passed every range
    // test.
    EXPECT_EQ(careerRecordFromBytes(recordBytes(r).data(), &back), RecordCheck::kUsed);
  }
}

TEST(SaveFiles, AnUnterminatedNameIsKeptCutAtItsLastByte) {
  CareerData records[kCareerSlots];
  records[0] = distinctRecord();
  std::vector<uint8_t> file = fileBytes(records);
  std::memset(&file[1], 'S', 16);          // savename without its zero
  std::memset(&file[120], 'P', 32);        // player 0's name
  // Entry 7 starts at 856 + 644 = 1500, and its name takes the 32 bytes from there.
  std::memset(&file[856 + 92 * 7], 'Q', 32);  // the last sorted entry's
  // Without a new check the slot would count as damaged and the names would never be looked at.
  const uint32_t crc = careerRecordCheck(file.data(), 0);  // as a writer of such names would check it
  for (int i = 0; i < 4; ++i) file[12736 + i] = static_cast<uint8_t>(crc >> (8 * i));
  CareerData read[kCareerSlots];
  const CareerFileCheck check = careerFileFromBytes(file.data(), file.size(), read);
  ASSERT_TRUE(check.readable);
  EXPECT_EQ(check.damagedCount, 0);
  EXPECT_EQ(read[0].used, 1);
  // The reader gives up the last byte of each field for the closing zero: 16 bytes leave 15
  // letters, 32 leave 31.
  EXPECT_EQ(std::string(read[0].savename), std::string(15, 'S'));
  EXPECT_EQ(std::string(read[0].player[0].name), std::string(31, 'P'));
  EXPECT_EQ(std::string(read[0].playersorted[7].name), std::string(31, 'Q'));
}

}  // namespace
