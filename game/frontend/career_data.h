// The career: eight slots of CareerData (a player profile riding series of
// races against the seven computer riders), the twelve series with their
// races, the points scale, the standings and their sorts, and the end of a
// series with its ability point and unlocks. The career screens carry these
// rules out; nothing here draws or links screens.
//
// Every value that comes from a race or from a stored record is checked
// before it indexes a table: a place outside 1-8 scores nothing, a series
// outside 0-11 or a race outside its series is refused, point counts are
// bounded by the series' own field.
#pragma once

#include <cstdint>

class CGameOptions;

constexpr int kCareerSlots = 8;
constexpr int kCareerSeries = 12;  // series 0-11 are used of the 30 entries per table
constexpr int kCareerSeriesSlots = 30;
constexpr int kCareerMaxRaces = 8;
constexpr int kCareerEntries = 8;  // the human player (entry 0) and seven computer riders
constexpr int kCareerSkillMax = 5;
constexpr int kCareerNameChars = 15;  // a typed name, then its terminating zero

// One career record. The field order and sizes are the save file's record
// (1,592 bytes, a padding byte after `currentrace`).
class CareerData {
 public:
  struct players {
    char name[32];
    uint16_t points[kCareerSeriesSlots];  // one total per series
  };

  CareerData();
  ~CareerData();

  // Sort entries lo to hi (inclusive) of a standings list in place by the points of this record's
  // current series, ascending, or by name (byte-wise); only names and the current series' points
  // move. Nothing happens while no valid series is current (points) or for an empty range.
  void QuickSortPlayersByPoints(unsigned short lo, unsigned short hi, players* list);
  void QuickSortPlayersByName(unsigned short lo, unsigned short hi, players* list);

  int8_t used;
  char savename[16];
  int8_t currentseries;  // 0-11, -1 before the first choice
  uint8_t Jumping;
  uint8_t Cornering;
  uint8_t Stability;
  uint8_t Stunt;
  uint8_t abilitypoints;
  int8_t ridernum;
  int8_t bikenum;
  uint8_t TopSpeed;  // carried for the save file; no screen reads them
  uint8_t PowerBand;
  uint8_t Suspension;
  uint8_t Traction;
  int8_t status[kCareerSeriesSlots];  // -1 locked, 0 open, 1 won
  int8_t numraces[kCareerSeriesSlots];
  int8_t currentrace[kCareerSeriesSlots];  // from 1
  players player[kCareerEntries];
  players playersorted[kCareerEntries];
};
static_assert(sizeof(CareerData::players) == 92, "a standings entry is 92 bytes");
static_assert(sizeof(CareerData) == 1592, "a career record is 1,592 bytes");

enum CareerSeriesStatus : int8_t { SERIES_LOCKED = -1, SERIES_OPEN = 0, SERIES_WON = 1 };

// The slots, their staging copies for a load from the memory card, and the bike shown on the
// career bike screen (the slot in use, `cfc`, is with the menus' globals).
extern CareerData CareerFile[kCareerSlots];
extern CareerData CareerFileTemp[kCareerSlots];
extern int8_t careerbikechosen;

// Track codes of every series' races ("b01"); race r (from 1) of series s is [s][r - 1]; an empty
// entry is all zero.
extern const char racestrings[kCareerSeries][kCareerMaxRaces][4];
// The computer riders' names, entries 1 to 7 of a series' standings.
extern const char* const kCareerRiderNames[7];
extern const char kCareerHumanName[];

// Points for a finishing place: 14, 6, 3, 2, 1, 0, 0, 0 for places 1 to 8; 0 for any other
// (a racer without a place did not ride).
int careerPlacePoints(int place);
// Whether `series` is one of the twelve.
bool careerSeriesValid(int series);
// The computer riders a race of the series' track type has: 5 Baja, 7 indoor and outdoor,
// 0 freestyle (against the clock); 0 for an invalid series.
int careerSeriesRacers(int series);
// The track code of race `race` (from 1) of `series`, or null when there is none.
const char* careerTrackCode(int series, int race);
// The slot in use (`cfc`), or null when `cfc` names none.
CareerData* careerSlot();

// Starts `series`: it becomes current and the standings entries are named (the human player, then
// the seven riders); their points stay.
void careerStartSeries(CareerData& career, int series);
// Copies the standings into `playersorted` and sorts the series' field (entries 0 to its racer
// count) by name or by the current series' points. `from` (eight entries, may be null) receives
// the standings entry each sorted entry came from.
void careerSortStandings(CareerData& career, bool byName, int8_t* from = nullptr);
// Books a finished race of the current series: each racer's place scores its points (with the
// console line) and the standings are sorted. Only racers that rode score: the places of entries 0
// to the race's computer-rider count (`numCPURacers`, bounded by the series' own field; none but
// the human with computer riders off), and only places 1 to 8. False, nothing booked, when no
// valid series is current. `from` as for careerSortStandings.
bool careerBookPlaces(CareerData& career, const CGameOptions& options, int8_t* from = nullptr);
// Ends the current series: won when the human player's entry (`humanLast`) finished last of the
// sorted field: an ability point (stopping at 255), the series won and the next of its track type
// opened (with the console lines); lost: the line only. Either way the series starts again at race
// 1 with no points.
void careerEndSeries(CareerData& career, bool humanLast);
// Counts a booked race: the next race of the series, or, after its last, the end of the series.
// True when the series ended.
bool careerCountRace(CareerData& career, bool humanLast);

// Called once after every change a save must keep (a booking, a test item, a series start, a slot
// made or emptied, a rider, skill or bike choice). Does nothing until a hook is installed.
void careerChanged();
using CareerChangedHook = void (*)();
void careerSetChangedHook(CareerChangedHook hook);

// Puts every career record back to power-on (a new run).
void careerReset();
