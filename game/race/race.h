// Run-wide settings of the race that the program's options choose.
#pragma once

// The CPU time each picture reports to the detail levels: measured (a
// windowed run) or, headless, this constant so that a run repeats exactly.
extern bool raceCpuTimeMeasured;
extern float raceFixedCpuTime;
// The CPU seconds of the last picture as the race sees them.
float raceCpuTime();
// Every human slot is ridden by the computer (qmrace --ai-players): its bike
// is built as a computer rider's and the AI drives it, as in a demo race,
// while the race itself (heads-up display, race end) stays a player's race.
extern bool raceAiPlayers;
