// What the object model and the track world read of the race: whether it is
// paused, whether the pause screen lets the first camera run on, the pause
// object, the camera update, the bikes (human racers first), how many are
// human, and the race's feature switch bits. The race fills this record;
// until it does, the race is never paused, there is no camera to update and
// no bike.
#pragma once

#include <cstdint>

class CDynamicObject;
class CModelObject;

struct CRaceHooks {
  int32_t pauseSwitch = 0;                     // 1 while the race is paused
  uint8_t pauseDraw = 0;                       // paused and 0: the first camera keeps updating
  CModelObject* selfPauseObject = nullptr;     // the one object updated while paused
  void (*updateCamera)(float time) = nullptr;  // updates the first player's camera
  CDynamicObject* bike[8] = {};                // the racers' bikes, human racers first; not owned
  int32_t numOfHumanRacers = 0;
  int32_t gameOptions = 0;  // the race options' feature switch bits; bit 0: static track objects near human riders
  const uint32_t* gameStarted = nullptr;  // the start sequence's flag, 0 before the start; null reads as started
};

extern CRaceHooks raceHooks;
