// The save files ("./career.dat", "./trophy.dat"): the card screen reads a
// file's bytes and validates them with careerFileFromBytes or
// trophyFileFromBytes. The input is given to both readers; each record they
// keep is then used as the career screens use it: its names printed, its
// series' track code looked up, its standings sorted and a race booked and
// counted, the trophy's bonus bytes read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"
#include "game/frontend/career_data.h"
#include "game/frontend/save_files.h"
#include "game/records/game_options.h"

namespace {

void rideCareer(CareerData& career) {
  char line[128];
  std::snprintf(line, sizeof line, "%s %s", career.savename, career.player[0].name);
  for (const CareerData::players& p : career.playersorted) std::snprintf(line, sizeof line, "%s", p.name);
  const int series = career.currentseries;
  if (!careerSeriesValid(series)) return;
  const char* code = careerTrackCode(series, career.currentrace[series]);
  if (code != nullptr) std::snprintf(line, sizeof line, "%s", code);
  int8_t from[kCareerEntries] = {};
  careerSortStandings(career, false, from);
  careerSortStandings(career, true, from);
  // A race finished in reverse order of the standings, every rider in it.
  static CGameOptions options;
  options.cpuRiders = 1;
  options.numCPURacers = kCareerEntries - 1;
  for (int i = 0; i < kCareerEntries; ++i) options.sInfo[i].riderPos = kCareerEntries - i;
  if (careerBookPlaces(career, options, from)) careerCountRace(career, from[careerSeriesRacers(series)] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("save files");
  // The card screen reads into a buffer of the file's own size.
  auto* bytes = static_cast<uint8_t*>(fuzz::heapCopy(data, size));
  {
    static CareerData records[kCareerSlots];
    for (CareerData& r : records) r = CareerData();
    const CareerFileCheck career = careerFileFromBytes(bytes, size, records);
    if (career.readable) {
      for (int k = 0; k < kCareerSlots; ++k) {
        if (career.damaged[k] && records[k].used != 0) fuzz::fail("a damaged career slot was kept");
        if (records[k].used == 1) rideCareer(records[k]);
      }
    }
    TrophyData trophy;
    if (trophyFileFromBytes(bytes, size, &trophy)) {
      int sum = 0;
      for (const auto& row : trophy.trackBonuses)
        for (int8_t bonus : row) sum += bonus;
      if (trophy.used != 0 && trophy.used != 1) fuzz::fail("a trophy record with a bad mark was kept");
      (void)sum;
    }
    // A valid record read alone is the same record as in a whole file.
    if (size >= static_cast<size_t>(kCareerRecordBytes)) {
      CareerData one;
      if (careerRecordFromBytes(bytes, &one) == RecordCheck::kUsed) rideCareer(one);
    }
  }
  x_free(bytes);
  return 0;
}
