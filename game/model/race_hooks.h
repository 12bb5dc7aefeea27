// What the object model reads of the race: whether it is paused, whether the
// pause screen lets the first camera run on, the pause object, and the
// camera update. The race fills this record; until it does, the race is
// never paused and there is no camera to update.
#pragma once

#include <cstdint>

class CModelObject;

struct CRaceHooks {
  int32_t pauseSwitch = 0;                     // 1 while the race is paused
  uint8_t pauseDraw = 0;                       // paused and 0: the first camera keeps updating
  CModelObject* selfPauseObject = nullptr;     // the one object updated while paused
  void (*updateCamera)(float time) = nullptr;  // updates the first player's camera
};

extern CRaceHooks raceHooks;
