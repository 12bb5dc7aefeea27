#include "game/race/race_time_text.h"

#include <cmath>
#include <cstdio>

RaceTimeParts splitRaceTime(float seconds) {
  const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  return {minutes, seconds - 60.0f * static_cast<float>(minutes)};
}

int raceTimeText(char* out, std::size_t size, RaceTimeForm form, float seconds) {
  if (out == nullptr || size == 0) return 0;
  const RaceTimeParts t = splitRaceTime(seconds);
  const double s = t.seconds;
  const bool padded = t.seconds < 10.0f;  // "1.05.32", not "1.5.32"
  switch (form) {
    case RaceTimeForm::kClock:
      return padded ? std::snprintf(out, size, "%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "%i.%2.2f", t.minutes, s);
    case RaceTimeForm::kLastLapBehind:
      return padded ? std::snprintf(out, size, "Last Lap -%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "Last Lap -%i.%2.2f", t.minutes, s);
    case RaceTimeForm::kLastLapAhead:
      return padded ? std::snprintf(out, size, "Last Lap +%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "Last Lap +%i.%2.2f", t.minutes, s);
    case RaceTimeForm::kTimeOffLeader:
      return padded ? std::snprintf(out, size, "Time Off Leader +%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "Time Off Leader +%i.%2.2f", t.minutes, s);
    case RaceTimeForm::kResult:
      return padded ? std::snprintf(out, size, "0%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "0%i.%2.2f", t.minutes, s);
    case RaceTimeForm::kResultGap:
      return padded ? std::snprintf(out, size, "/0%i.0%2.2f", t.minutes, s)
                    : std::snprintf(out, size, "/0%i.%2.2f", t.minutes, s);
  }
  out[0] = '\0';
  return 0;
}
