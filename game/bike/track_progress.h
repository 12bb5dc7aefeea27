// PhysBike's state that the track progress (track_progress.cpp) works on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

// The bike's progress round the track: way time, lap and checkpoint, the start and its boost, the wrong-way and
// off-track state and what it tells the HUD.
struct BikeProgress {
  float curWayTime = 0.0f;
  int32_t curLap = 0;
  uint32_t currentCheckPoint = 0;
  uint32_t canBoost = 1, startRace = 0;
  uint8_t isCPU = 0, flashWrong = 0, isOffTrack = 0;
  int32_t startBoostCounter = 0;
  qmVector3d startPosition{0, 0, 0};
  qmQuaternion startOrientation;
  qmVector3d startDir{0, 0, 1};
  uint32_t trackToHudWrongWay = 0, trackToHudOffTrack = 0, trackToHudMissedCheckPoint = 0;
};
