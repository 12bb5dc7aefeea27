/*
 * Keeps the career records and applies the rules that change them: naming the field, scoring
 * places, sorting standings, and advancing or ending a series. After a race, careerBookPlaces adds
 * points to `player` and rebuilds `playersorted`; the caller reads from the origins who came last
 * and passes that to careerCountRace, which steps to the next race or calls careerEndSeries.
 * Booking has to come first, because ending a series clears its points. The record's
 * `currentseries` selects the points column throughout, and an invalid one makes these steps do
 * nothing.
 */
#include "game/frontend/career_data.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/device_table.h"
#include "game/frontend/frontend_globals.h"
#include "game/records/game_options.h"

namespace {

// Each count equals the number of codes in the same row of `racestrings`, so every race up to the
// count has a track; change both together.
constexpr int8_t kDefaultRaces[kCareerSeries] = {3, 4, 5, 4, 6, 8, 5, 6, 7, 2, 3, 4};
constexpr size_t kNameBytes = sizeof(CareerData::players::name);

CareerChangedHook g_changedHook = nullptr;

// At most 31 characters are copied into the zeroed 32 bytes, so a stored name is always
// terminated.
void setName(CareerData::players& entry, const char* name) {
  std::memset(entry.name, 0, kNameBytes);
  std::strncpy(entry.name, name, kNameBytes - 1);
}

// Exchanges what the sorts move: the whole names and the points of `series` (when it is one of
// the table's), and the entries' origins when they are followed.
void swapEntries(CareerData::players* list, int a, int b, int series, int8_t* from) {
  char name[kNameBytes];
  std::memcpy(name, list[a].name, kNameBytes);
  std::memcpy(list[a].name, list[b].name, kNameBytes);
  std::memcpy(list[b].name, name, kNameBytes);
  // Points of the other series stay where they are, so after a sort only this column belongs to
  // the names beside it.
  if (series >= 0 && series < kCareerSeriesSlots) std::swap(list[a].points[series], list[b].points[series]);
  if (from != nullptr) std::swap(from[a], from[b]);
}

// Hoare's quicksort, the first entry's key as pivot: j comes down from one past the end while the
// pivot is less than entry j, i goes up from one before the start while entry i is less than the
// pivot; while i < j the two exchange. The pivot key is copied first, as entry lo can move.
void sortByPoints(int lo, int hi, CareerData::players* list, int series, int8_t* from) {
  if (lo >= hi) return;
  const uint16_t pivot = list[lo].points[series];
  int i = lo - 1, j = hi + 1;
  for (;;) {
    // The first scans need no bounds check: the pivot's own entry stops them, since neither
    // comparison is true for an equal key.
    do --j;
    while (pivot < list[j].points[series]);
    do ++i;
    while (list[i].points[series] < pivot);
    // As the pivot is entry lo, j ends below hi, so both parts are smaller than the range and the
    // recursion ends. Equal keys are exchanged too, so ties do not keep their order: two entries
    // with 14 points each swap places.
    if (i >= j) break;
    swapEntries(list, i, j, series, from);
  }
  // Entry j belongs to the lower part; the pivot need not have reached its final place.
  sortByPoints(lo, j, list, series, from);
  sortByPoints(j + 1, hi, list, series, from);
}

int compareNames(const char* a, const char* b) { return std::strncmp(a, b, kNameBytes); }

void sortByName(int lo, int hi, CareerData::players* list, int series, int8_t* from) {
  if (lo >= hi) return;
  char pivot[kNameBytes];
  // A copy, not a pointer, because the first exchange can overwrite entry lo's name.
  std::memcpy(pivot, list[lo].name, kNameBytes);
  int i = lo - 1, j = hi + 1;
  for (;;) {
    do --j;
    while (compareNames(pivot, list[j].name) < 0);
    do ++i;
    while (compareNames(list[i].name, pivot) < 0);
    if (i >= j) break;
    swapEntries(list, i, j, series, from);
  }
  sortByName(lo, j, list, series, from);
  sortByName(j + 1, hi, list, series, from);
}

// Sorted range of a list of eight: entries lo to hi, both within the list.
bool validRange(unsigned short lo, unsigned short hi) { return lo < hi && hi < kCareerEntries; }

}  // namespace

CareerData CareerFile[kCareerSlots];
CareerData CareerFileTemp[kCareerSlots];
// Reads a constructed record because CareerFile is defined earlier in the same file; keep that
// order.
int8_t careerbikechosen = CareerFile[0].bikenum;

// Entries not listed are zero-filled, and careerTrackCode takes a zero first character as no race.
const char racestrings[kCareerSeries][kCareerMaxRaces][4] = {
    {"b01", "b02", "b03"},
    {"b01", "b02", "b03", "b04"},
    {"b01", "b02", "b03", "b04", "b05"},
    {"i07", "i10", "i05", "i09"},
    {"i07", "i10", "i05", "i09", "i02", "i04"},
    // Eight races: the last two are the indoor tracks the series before it has and it lacks.
    {"i07", "i10", "i05", "i09", "i06", "i08", "i02", "i04"},
    {"o08", "o01", "o09", "o03", "o07"},
    {"o08", "o01", "o09", "o03", "o07", "o06"},
    {"o08", "o01", "o09", "o03", "o07", "o06", "o04"},
    {"f01", "f02"},
    {"f01", "f02", "f03"},
    {"f01", "f02", "f03", "f04"},
};

const char* const kCareerRiderNames[7] = {"Corwin Malsted", "Anselm Quarette", "Bram Tosk", "Maximilen Brandoli",
                                          "Ned Halse",      "Wyatt Keelborn",  "Cole Vance"};
const char kCareerHumanName[] = "Human Player";

CareerData::CareerData() {
  used = 0;
  std::memset(savename, 0, sizeof savename);
  currentseries = -1;
  Jumping = Cornering = Stability = Stunt = 1;
  abilitypoints = 0;
  ridernum = 0;
  bikenum = 0;
  TopSpeed = PowerBand = Suspension = Traction = 0;
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    // The first series of each track type (0, 3, 6, 9) starts open; the two after it are opened by
    // wins.
    status[s] = s % 3 == 0 ? SERIES_OPEN : SERIES_LOCKED;
    numraces[s] = s < kCareerSeries ? kDefaultRaces[s] : 0;
    currentrace[s] = 1;
  }
  for (players& p : player) {
    setName(p, "NotInitialized");
    std::memset(p.points, 0, sizeof p.points);
  }
  std::memcpy(playersorted, player, sizeof playersorted);
}

CareerData::~CareerData() = default;

void CareerData::QuickSortPlayersByPoints(unsigned short lo, unsigned short hi, players* list) {
  if (list == nullptr || !careerSeriesValid(currentseries) || !validRange(lo, hi)) return;
  sortByPoints(lo, hi, list, currentseries, nullptr);
}

void CareerData::QuickSortPlayersByName(unsigned short lo, unsigned short hi, players* list) {
  if (list == nullptr || !validRange(lo, hi)) return;
  // Unlike the points sort, this works without a valid series; -1 then moves names alone.
  sortByName(lo, hi, list, careerSeriesValid(currentseries) ? currentseries : -1, nullptr);
}

// Integer division makes the scale: place 3 gives 16 / 3 - 2 = 3, place 8 gives 0. The range check
// keeps out a division by zero and the negative result from place 9 on.
int careerPlacePoints(int place) { return place >= 1 && place <= 8 ? 16 / place - 2 : 0; }

bool careerSeriesValid(int series) { return series >= 0 && series < kCareerSeries; }

int careerSeriesRacers(int series) {
  if (!careerSeriesValid(series)) return 0;
  static const int kRacers[4] = {5, 7, 7, 0};  // Baja, indoor, outdoor, freestyle
  // Three series share a track type, so series 7 gives index 2 and 7 riders. As the human is entry
  // 0, the count is also the index of the field's last entry.
  return kRacers[series / 3];
}

const char* careerTrackCode(int series, int race) {
  if (!careerSeriesValid(series) || race < 1 || race > kCareerMaxRaces) return nullptr;
  const char* code = racestrings[series][race - 1];
  return code[0] != '\0' ? code : nullptr;
}

CareerData* careerSlot() { return cfc >= 0 && cfc < kCareerSlots ? &CareerFile[cfc] : nullptr; }

void careerStartSeries(CareerData& career, int series) {
  // Refused before anything is written, so an invalid choice leaves the record as it was.
  if (!careerSeriesValid(series)) return;
  career.currentseries = static_cast<int8_t>(series);
  setName(career.player[0], kCareerHumanName);
  for (int i = 0; i < 7; ++i) setName(career.player[i + 1], kCareerRiderNames[i]);
}

void careerSortStandings(CareerData& career, bool byName, int8_t* from) {
  std::memcpy(career.playersorted, career.player, sizeof career.playersorted);
  // Starts as 0 to 7 and is exchanged along with the entries, so from[i] ends as the index in
  // `player`. With the ascending points sort, from[last] is the leader.
  if (from != nullptr)
    for (int i = 0; i < kCareerEntries; ++i) from[i] = static_cast<int8_t>(i);
  const int s = career.currentseries;
  // In a freestyle series this is 0, so nothing moves and the human is both first and last.
  const int last = careerSeriesRacers(s);
  if (byName)
    sortByName(0, last, career.playersorted, careerSeriesValid(s) ? s : -1, from);
  else if (careerSeriesValid(s))
    sortByPoints(0, last, career.playersorted, s, from);
}

bool careerBookPlaces(CareerData& career, const CGameOptions& options, int8_t* from) {
  const int s = career.currentseries;
  if (!careerSeriesValid(s)) return false;
  // Only the human rides without computer riders; otherwise the race's field, never past the
  // series' own.
  const int racers = options.cpuRiders != 0
                         ? static_cast<int>(std::min<uint32_t>(options.numCPURacers, uint32_t(careerSeriesRacers(s))))
                         : 0;
  // Index i means the same racer in `sInfo` and `player`; the bound is inclusive because entry 0
  // is the human.
  for (int i = 0; i <= racers; ++i) {
    const int place = options.sInfo[i].riderPos;
    if (place < 1 || place > 8) continue;
    const int points = careerPlacePoints(place);
    uint16_t& total = career.player[i].points[s];
    // The sum is made in int and then capped: 65530 + 14 gives 65535, where wrapping would drop
    // the leader to the bottom.
    total = static_cast<uint16_t>(std::min(65535, total + points));
    x_printf("Awarded -player %d-%d points for coming in place %d.\n", i, points, place);
  }
  careerSortStandings(career, false, from);
  return true;
}

void careerEndSeries(CareerData& career, bool humanLast) {
  const int s = career.currentseries;
  if (!careerSeriesValid(s)) return;
  if (!humanLast) {
    x_printf("You have failed to win this series.\n");
  } else {
    // Given for every win, including a series won before.
    if (career.abilitypoints < 255) ++career.abilitypoints;
    career.status[s] = SERIES_WON;
    // The third series of a type (2, 5, 8, 11) has no successor: s + 1 would be another track type
    // or past the twelve.
    if ((s + 1) % 3 == 0) {
      x_printf("Unlock all Pro Series for even more bonusage!.\n");
    } else if (career.status[s + 1] == SERIES_LOCKED) {
      // Only a locked series is opened, so one already won keeps its mark.
      career.status[s + 1] = SERIES_OPEN;
      x_printf("A new series has been unlocked!\n");
    }
  }
  career.currentrace[s] = 1;
  // `playersorted` keeps the old totals until the next careerSortStandings.
  for (int i = 0; i <= careerSeriesRacers(s); ++i) career.player[i].points[s] = 0;
}

bool careerCountRace(CareerData& career, bool humanLast) {
  const int s = career.currentseries;
  if (!careerSeriesValid(s)) return false;
  // `currentrace` is the race just ridden: in a series of three, the calls at 1 and 2 advance it
  // and the call at 3 ends the series.
  if (career.currentrace[s] < career.numraces[s]) {
    ++career.currentrace[s];
    return false;
  }
  careerEndSeries(career, humanLast);
  return true;
}

void careerChanged() {
  if (g_changedHook != nullptr) g_changedHook();
}

// There is one hook: a new one replaces the last, and null turns the notice off.
void careerSetChangedHook(CareerChangedHook hook) { g_changedHook = hook; }

void careerReset() {
  for (int k = 0; k < kCareerSlots; ++k) {
    CareerFile[k] = CareerData();
    CareerFileTemp[k] = CareerData();
  }
  // Has to follow the loop, so that it takes the bike of the fresh record. The hook is not called
  // for a reset.
  careerbikechosen = CareerFile[0].bikenum;
}
