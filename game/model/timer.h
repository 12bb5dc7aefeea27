// CTimer: the race's profiling record (one timer slot), created on first use
// by the model's update and by the race, deleted by the race. Its fields are
// the race's to fill; construction sets none.
#pragma once

#include <cstdint>

class CTimer {
 public:
  CTimer() {}
  ~CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  static CTimer* getTimerPtr();
  static CTimer* timerPtr;

  char timerString[200];
  float totalTime, minTime, maxTime, timeLimit;
  int32_t numLimitsExceeded;
  float startTime, stopTime, pauseTime, time;
  int32_t numTimings;
  uint8_t timerOn, activeTimer;
};
