// The results file (`qmrace --results FILE`, docs/formats.md): one
// tab-separated block per race, appended before the race is torn down: the
// race's settings and clocks, a line per racer in the race order (its
// times, laps, stunt points, landed stunts, crashes), racer 0's
// awards, how the race ended (updateGame's result, the places the race end
// wrote, the track bonuses it showed as won) and a CRC-32 of every bike's
// final physical state. It reads only the
// race's statics (CQmGame::bike, numOfTotalRacers, CStats::racePositions,
// Framecounter, globalTime) and the options, so it needs no race object: two
// identical runs write the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "game/records/game_options.h"

// The block of the race that is running now, every line ended by '\n';
// `result` is updateGame's last result (0 when the run was stopped in the race).
std::string raceResultsText(const CGameOptions& options, uint32_t result);

// CRC-32 (polynomial 0xEDB88320, reflected, initial and final xor all ones)
// over every bike's chassis position, orientation, linear and angular
// velocity, as the stored floats, in racer order.
uint32_t raceStateCrc();

// Appends the block to `path`. False when the file cannot be opened or
// written whole (nothing is printed: the caller names the file).
bool writeRaceResults(const char* path, const CGameOptions& options, uint32_t result);
