#include "game/race/race_time_text.h"

#include <cmath>
#include <cstdio>

RaceTimeParts splitRaceTime(float seconds) {
  // A time shown is never below zero: a clock that has run out reads 0.00.00, and a time not
  // yet set (or a difference taken the wrong way round) must not read as "-1.53.85".
  if (!(seconds > 0.0f)) return {0, 0.0f};
  int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  float rest = seconds - 60.0f * static_cast<float>(minutes);
  // The seconds are printed to hundredths: 59.996 s would read "0.60.00", so carry into the minutes.
  if (std::lround(static_cast<double>(rest) * 100.0) >= 6000) {
    ++minutes;
    rest = 0.0f;
  }
  return {minutes, rest};
}

int raceTimeText(char* out, std::size_t size, RaceTimeForm form, float seconds) {
  if (out == nullptr || size == 0) return 0;
  const RaceTimeParts t = splitRaceTime(seconds);
  const double s = t.seconds;
  // "1.05.32", not "1.5.32"; decided on the printed hundredths, so 9.996 s reads "10.00", not "010.00".
  const bool padded = std::lround(s * 100.0) < 1000;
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
