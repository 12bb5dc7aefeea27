/*
 * Creates the shared timer on first request; deleting it clears the pointer, so a later request
 * makes another.
 */
#include "game/model/timer.h"

CTimer* CTimer::timerPtr = nullptr;

CTimer* CTimer::getTimerPtr() {
  if (timerPtr == nullptr) timerPtr = new CTimer();
  return timerPtr;
}

CTimer::~CTimer() {
  if (timerPtr == this) timerPtr = nullptr;
}
