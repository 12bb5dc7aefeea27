// CGameOptions: the race settings record. The front end fills it before each
// race, the race completes it at the start (setGameOptions, the racer count)
// and writes back how the race ended, the career screens read the places.
// One instance, the global `gameOptions`, lives for the whole run; `main`
// stores its defaults, and the record's own constructor clears only the six
// fields it names, so those defaults survive whichever runs first. A plain
// record: nothing here checks what the menus put in it.
#pragma once

#include <cstdint>

enum TrackType : int32_t { TRACKTYPE_BAJA = 0, TRACKTYPE_INDOOR = 1, TRACKTYPE_OUTDOOR = 2, TRACKTYPE_FREESTYLE = 3 };

enum endGameState : int32_t { GAME_END_RACE_FINISHED = 0, GAME_END_RACE_QUIT = 1, GAME_END_RACE_RESTART = 2 };

// One racer of a career series.
struct _SeriesInfo {
  // Finishing place from 1, written by the race end for the racers that rode.
  // 0: did not race. setGameOptions clears all eight at each race start, so a
  // slot the race does not write never carries a place from an earlier race;
  // whoever scores places must skip 0.
  int32_t riderPos;
  char* name;  // the front end's, untouched by the race
  int32_t isHuman;
};

// The feature switches setGameOptions turns on (it clears none): 0x1 world
// view and model; 0x100, 0x200 world drawing; 0x400, 0x800, 0x1000 and
// 0x100000 reserved; 0x2000 animated models and riders; 0x4000 physics debug
// view; 0x8000 shadows; 0x10000 particles; 0x200000 and 0x400000 bike collisions.
constexpr int32_t kGameOptionFeatureBits = 0x71FF01;

class CGameOptions {
 public:
  // Clears gameOptions, soundVolume, musicVolume, demoMode, gameEndState and
  // numCPURacers; every other field keeps what the storage held.
  CGameOptions();

  int32_t rider[2];                // index into qmRiderAttributes, per human player
  int32_t bike[2];                 // index into qmBikeAttributes, per human player
  int32_t presetHumanControls[2];  // button configuration; the low byte goes to the race controller
  int32_t duration;                // laps in a lap race, seconds of race time in a time race
  int32_t difficulty;
  int32_t numHumanPlayers;  // 1 or 2
  TrackType trackType;
  int32_t cpuRiders;  // 0: only the human players race
  int32_t catchUp;    // the front end's; the race does not read it
  int32_t timeOrLap;  // 0 time race, 1 lap race
  float soundVolume;
  float musicVolume;
  float mainVolume;
  float engineVolume;
  int32_t audioType;
  int32_t isCareer;
  int32_t playlist[12];
  // A career race's rider skills in CareerRiderStat order (attributes.h), zeros in any other race.
  uint32_t careerRiderStats[5];
  uint32_t demoMode;    // 1 while the race is a demo race
  char WorldFile[24];   // world file name without folder, zero-terminated, e.g. "i04.bin"
  int32_t gameOptions;  // feature switch bits (kGameOptionFeatureBits)
  _SeriesInfo sInfo[8];
  int32_t trackBonusAwardsFinished[5];
  endGameState gameEndState;
  uint32_t numCPURacers;  // racers other than player 1, written by the race object
};

// The one record of the run; static storage starts it zeroed.
extern CGameOptions gameOptions;

// At every race start, restarts included: turns the feature switches on and
// clears the five track-bonus words and all eight places.
void setGameOptions(CGameOptions* options);
