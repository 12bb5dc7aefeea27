// The race's time texts, shared by the heads-up display and the race end:
// minutes m = floor(v / 60) and seconds s = v - 60·m, printed with a ".0"
// before the seconds when s < 10, so that 65.32 s reads "1.05.32" and 75.32 s
// "1.15.32". The race end pads the minutes with a leading 0 ("01.05.32") and
// writes gaps behind a slash ("/00.02.50"). A negative time reads as zero, and seconds that
// round to 60.00 carry into the minutes.
#pragma once

#include <cstddef>

enum class RaceTimeForm {
  kClock,          // "1.05.32"
  kLastLapBehind,  // "Last Lap -1.05.32", for |v| of a negative split
  kLastLapAhead,   // "Last Lap +1.05.32"
  kTimeOffLeader,  // "Time Off Leader +1.05.32"
  kResult,         // "01.05.32"
  kResultGap,      // "/00.02.50"
};

struct RaceTimeParts {
  int minutes;
  float seconds;
};

RaceTimeParts splitRaceTime(float seconds);

// Writes the text (terminated, cut to size); returns what snprintf returns.
int raceTimeText(char* out, std::size_t size, RaceTimeForm form, float seconds);
