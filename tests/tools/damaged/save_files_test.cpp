// Damaged copies of the two save files through their reader: each copy is
// refused whole (any other size) or read into records that are either empty
// or hold only values their tables can take, with every name terminated.
// Each copy is handed over in a block of exactly its size, so a read past it
// is caught; nothing is left on the engine heap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/frontend/save_files.h"
#include "tests/engine/engine_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"

namespace {

using DamagedSaveFileTest = EngineTest;

// Eight slots: five careers at different points, three empty. Two in three corruptions land in
// the first record's checked fields (bytes 0-119).
std::vector<uint8_t> goodCareerFile() {
  CareerData records[kCareerSlots];
  for (int k : {0, 1, 3, 4, 7}) {
    CareerData& c = records[k];
    c.used = 1;
    std::snprintf(c.savename, sizeof c.savename, "Career %d", k);
    careerStartSeries(c, k % kCareerSeries);
    c.currentrace[k % kCareerSeries] = static_cast<int8_t>(1 + k % 2);
    c.ridernum = static_cast<int8_t>(k);
    c.bikenum = static_cast<int8_t>(9 - k);
    c.Jumping = static_cast<uint8_t>(1 + k % 5);
    for (int i = 0; i < kCareerEntries; ++i) c.player[i].points[k] = static_cast<uint16_t>(14 * i + k);
    careerSortStandings(c, false);
  }
  std::vector<uint8_t> out(kCareerFileBytes);
  careerFileToBytes(records, out.data());
  return out;
}

// Whether a record read from a file could be used: empty, or within every table.
void expectSound(const CareerData& c, const std::string& where) {
  EXPECT_LT(std::strlen(c.savename), sizeof c.savename) << where;
  for (const CareerData::players* list : {c.player, c.playersorted})
    for (int i = 0; i < kCareerEntries; ++i) EXPECT_LT(strnlen(list[i].name, 32), 32u) << where;
  if (c.used == 0) return;
  ASSERT_EQ(c.used, 1) << where;
  std::vector<uint8_t> bytes(kCareerRecordBytes);
  careerRecordToBytes(c, bytes.data());
  CareerData again;
  EXPECT_EQ(careerRecordFromBytes(bytes.data(), &again), RecordCheck::kUsed) << where;
  EXPECT_GE(c.currentseries, -1) << where;
  EXPECT_LE(c.currentseries, kCareerSeries - 1) << where;
  EXPECT_LE(c.ridernum, 8) << where;
  EXPECT_LE(c.bikenum, 9) << where;
}

TEST_F(DamagedSaveFileTest, TheCareerFileIsRefusedOrReadIntoSoundRecords) {
  const std::vector<uint8_t> good = goodCareerFile();
  int read = 0, damagedSlots = 0;
  damage::forEachDamagedCopy(good, 4701, 120, 400, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    const int size = static_cast<int>(c.bytes.size());
    auto* exact = static_cast<uint8_t*>(x_fn_malloc(size > 0 ? size : 1, "damaged career file", 0));
    if (size > 0) std::memcpy(exact, c.bytes.data(), c.bytes.size());
    CareerData records[kCareerSlots];
    records[0].abilitypoints = 77;
    const CareerFileCheck check = careerFileFromBytes(exact, c.bytes.size(), records);
    x_free(exact);
    if (!check.readable) {
      EXPECT_NE(c.bytes.size(), static_cast<size_t>(kCareerFileBytes));
      EXPECT_EQ(records[0].abilitypoints, 77) << "a refused file changes nothing";
      return;
    }
    ++read;
    damagedSlots += check.damagedCount;
    for (int k = 0; k < kCareerSlots; ++k) {
      expectSound(records[k], "slot " + std::to_string(k));
      if (check.damaged[k]) {
        EXPECT_EQ(records[k].used, 0) << "a refused slot is left empty";
      }
    }
  });
  EXPECT_GT(read, 100) << "the corruptions keep the size";
  EXPECT_GT(damagedSlots, 10) << "some corruptions hit a checked field";
}

TEST_F(DamagedSaveFileTest, TheTrophyFileIsRefusedOrReadWhole) {
  TrophyData trophy;
  trophy.used = 1;
  for (int row = 0; row < kTrophyRows; ++row) trophy.trackBonuses[row][row * 3] = static_cast<int8_t>(row);
  std::vector<uint8_t> good(kTrophyFileBytes);
  trophyFileToBytes(trophy, good.data());
  int read = 0, refused = 0;
  damage::forEachDamagedCopy(good, 4702, kTrophyFileBytes, 200, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    const int size = static_cast<int>(c.bytes.size());
    auto* exact = static_cast<uint8_t*>(x_fn_malloc(size > 0 ? size : 1, "damaged trophy file", 0));
    if (size > 0) std::memcpy(exact, c.bytes.data(), c.bytes.size());
    TrophyData out;
    const bool ok = trophyFileFromBytes(exact, c.bytes.size(), &out);
    x_free(exact);
    if (!ok) {
      EXPECT_EQ(out.used, 0) << "a refused file changes nothing";
      ++refused;
      return;
    }
    ++read;
    // Read only whole: the checked layout with its check passing (the bytes written), or the
    // unchecked layout's 126 bytes.
    if (c.bytes.size() == static_cast<size_t>(kTrophyFileBytes))
      EXPECT_EQ(c.bytes, good) << "a changed byte fails the record's check";
    else
      EXPECT_EQ(c.bytes.size(), static_cast<size_t>(kTrophyFileUncheckedBytes));
    EXPECT_TRUE(out.used == 0 || out.used == 1);
    EXPECT_EQ(std::memcmp(out.trackBonuses, c.bytes.data() + 1, 125), 0);
  });
  EXPECT_GT(refused, 100) << "the corruptions are refused";
}

}  // namespace
